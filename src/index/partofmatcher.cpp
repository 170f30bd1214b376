/*
 * PartOfOffsets lines a one-group term up against a wider one-group phrase and returns each offset
 * where every keyed character of the term meets the same key. DropPartOf takes those offsets and
 * the phrase's occurrences in one document, and removes the term's matches that start at an
 * occurrence's start plus an offset. Offsets are computed once per term and phrase, then reused
 * for each document.
 */
#include "index/partofmatcher.h"

#include <algorithm>

std::vector<uint32_t> PartOfOffsets(const QueryTerm& term, const QueryTerm& phrase) {
  std::vector<uint32_t> offsets;
  if (!term.Searchable() || !phrase.Searchable() || term.GroupCount() != 1 ||
      phrase.GroupCount() != 1 || phrase.width <= term.width) {
    return offsets;
  }
  // The phrase's key at each place, or none for a '?'.
  constexpr uint32_t kAny = UINT32_MAX;
  std::vector<uint32_t> keyAt(phrase.width, kAny);
  for (const QueryCharacter& c : phrase.characters) keyAt[c.termPosition] = c.key;
  // For a term of width 2 in a phrase of width 3, k takes 0 and 1. 舍利 fits 舍利弗 only at 0.
  for (uint32_t k = 0; k + term.width <= phrase.width; ++k) {
    const bool fits =
        std::all_of(term.characters.begin(), term.characters.end(), [&](const QueryCharacter& c) {
          const uint32_t key = keyAt[k + c.termPosition];
          return key != kAny && key == c.key;
        });
    if (fits) offsets.push_back(k);
  }
  return offsets;
}

void DropPartOf(const QueryTerm& term, std::vector<MatchSpan>& spans, const QueryTerm& phrase,
                const std::vector<MatchSpan>& phraseSpans, const std::vector<uint32_t>& offsets) {
  if (offsets.empty() || phraseSpans.empty() || spans.empty()) return;
  // The places 0 of the term's matches that lie inside an occurrence.
  std::vector<int64_t> inside;
  inside.reserve(phraseSpans.size() * offsets.size());
  for (const MatchSpan& occurrence : phraseSpans) {
    const int64_t start = TermStart(phrase, occurrence);
    for (const uint32_t k : offsets) inside.push_back(start + k);
  }
  // binary_search needs ascending order; repeated starts are harmless.
  std::sort(inside.begin(), inside.end());
  std::erase_if(spans, [&](const MatchSpan& span) {
    return std::binary_search(inside.begin(), inside.end(), TermStart(term, span));
  });
}
