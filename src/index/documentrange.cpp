/*
 * Builds and queries DocumentRange's sorted, disjoint spans: the constructor normalizes spans
 * given in any order, OfDocuments turns single documents into one-wide spans, and Holds, a binary
 * search over the spans, serves Keep, which filters a hit list and its counts in place.
 */
#include "index/documentrange.h"

#include <algorithm>
#include <iterator>

DocumentRange::DocumentRange(std::vector<Span> spans) {
  std::erase_if(spans, [](const Span& span) { return span.first >= span.second; });
  std::sort(spans.begin(), spans.end());
  for (const Span& span : spans) {
    // Sorted by start, a span that touches or overlaps the last kept one extends it: [2,5) then
    // [5,7) become [2,7).
    if (!spans_.empty() && span.first <= spans_.back().second) {
      spans_.back().second = std::max(spans_.back().second, span.second);
    } else {
      spans_.push_back(span);
    }
  }
}

DocumentRange DocumentRange::OfDocuments(std::vector<uint32_t> documents) {
  std::vector<Span> spans;
  spans.reserve(documents.size());
  // A uint64_t end keeps document UINT32_MAX from wrapping to an end of 0.
  for (const uint32_t document : documents) spans.emplace_back(document, uint64_t{document} + 1);
  return DocumentRange(std::move(spans));
}

bool DocumentRange::Holds(uint32_t recordIndex) const {
  // The last span starting at or before the document.
  const auto after =
      std::upper_bound(spans_.begin(), spans_.end(), uint64_t{recordIndex},
                       [](uint64_t value, const Span& span) { return value < span.first; });
  return after != spans_.begin() && recordIndex < std::prev(after)->second;
}

void DocumentRange::Keep(std::vector<uint32_t>& documents, std::vector<uint32_t>& counts) const {
  size_t kept = 0;
  for (size_t i = 0; i < documents.size(); ++i) {
    if (!Holds(documents[i])) continue;
    documents[kept] = documents[i];
    if (i < counts.size()) counts[kept] = counts[i];
    ++kept;
  }
  // Counts past the documents' end stay missing as they were.
  counts.resize(std::min(counts.size(), kept));
  documents.resize(kept);
}
