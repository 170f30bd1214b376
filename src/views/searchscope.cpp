#include "views/searchscope.h"

#include <algorithm>

#include "views/distribution.h"

DocumentRange::DocumentRange(const std::vector<const ContentsNodeTag*>& nodes) {
  for (const ContentsNodeTag* node : nodes) {
    if (node == nullptr) continue;
    uint64_t first = 0, end = 0;
    if (node->level == 0) {
      end = UINT64_MAX;  // the root: every document
    } else {
      NodeRecords(*node, first, end);
    }
    if (first < end) spans_.emplace_back(first, end);
  }
  std::sort(spans_.begin(), spans_.end());
  // Nested and overlapping branches become one span.
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& span : spans_) {
    if (!merged.empty() && span.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, span.second);
    } else {
      merged.push_back(span);
    }
  }
  spans_ = std::move(merged);
}

bool DocumentRange::Holds(uint32_t recordIndex) const {
  // The last span starting at or before the document.
  const auto after = std::upper_bound(
      spans_.begin(), spans_.end(), uint64_t{recordIndex},
      [](uint64_t value, const std::pair<uint64_t, uint64_t>& span) { return value < span.first; });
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

bool ScopeNodes(const CCatalog& catalog, const std::vector<int>& records,
                std::vector<const ContentsNodeTag*>& nodes, int& missing) {
  nodes.clear();
  for (int record : records) {
    const ContentsNodeTag* node = catalog.ScopeNode(record);
    if (node == nullptr) {
      missing = record;
      nodes.clear();
      return false;
    }
    nodes.push_back(node);
  }
  return true;
}

std::u16string ScopeText(const SearchScope& scope) {
  std::u16string text = scope.name + u'\t';
  for (size_t i = 0; i < scope.records.size(); ++i) {
    if (i > 0) text += u',';
    for (char c : std::to_string(scope.records[i])) text += static_cast<char16_t>(c);
  }
  return text;
}

std::optional<SearchScope> ParseScope(std::u16string_view text) {
  const size_t tab = text.find(u'\t');
  if (tab == std::u16string_view::npos || tab == 0) return std::nullopt;
  SearchScope scope;
  scope.name = std::u16string(text.substr(0, tab));
  if (scope.name.find_first_of(u"\r\n") != std::u16string::npos) return std::nullopt;
  std::u16string_view rest = text.substr(tab + 1);
  while (true) {
    const size_t comma = rest.find(u',');
    const std::u16string_view number = rest.substr(0, comma);
    if (number.empty() || number.size() > 4) return std::nullopt;
    int record = 0;
    for (char16_t c : number) {
      if (c < u'0' || c > u'9') return std::nullopt;
      record = record * 10 + (c - u'0');
    }
    if (record < 1 || record > kMaxCatalogRecords) return std::nullopt;
    if (std::find(scope.records.begin(), scope.records.end(), record) != scope.records.end()) {
      return std::nullopt;
    }
    scope.records.push_back(record);
    if (comma == std::u16string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return scope;
}

std::u16string ScopeLabel(const SearchScope& scope, const CCatalog& catalog) {
  std::u16string label = scope.name + u"（";
  bool first = true;
  for (int record : scope.records) {
    const CatalogRecord* found = catalog.Record(record);
    if (found == nullptr) continue;
    if (!first) label += u"・";
    label += found->name;
    first = false;
  }
  return label + u"）";
}

void SaveScope(std::vector<SearchScope>& scopes, SearchScope scope) {
  for (SearchScope& kept : scopes) {
    if (kept.name == scope.name) {
      kept = std::move(scope);
      return;
    }
  }
  scopes.push_back(std::move(scope));
}

bool RemoveScope(std::vector<SearchScope>& scopes, std::u16string_view name) {
  return std::erase_if(scopes, [&](const SearchScope& kept) { return kept.name == name; }) > 0;
}

const SearchScope* FindScope(const std::vector<SearchScope>& scopes, std::u16string_view name) {
  for (const SearchScope& kept : scopes) {
    if (kept.name == name) return &kept;
  }
  return nullptr;
}
