/*
 * Converts saved search scopes between their settings text and a SearchScope. It resolves a
 * scope's record indexes to catalog tree nodes and turns those nodes into one DocumentRange. It
 * also builds the label shown for a scope and keeps a caller-owned list of scopes keyed by exact
 * name. A search goes through ParseScope, then ScopeNodes, then RangeOfNodes, and ScopeText writes
 * the form that ParseScope reads.
 */
#include "views/searchscope.h"

#include <algorithm>

#include "views/distribution.h"

// Yields one span per non-null node, in the nodes' order, and does no merging or sorting here; a
// null node adds nothing.
DocumentRange RangeOfNodes(const std::vector<const ContentsNodeTag*>& nodes) {
  std::vector<DocumentRange::Span> spans;
  for (const ContentsNodeTag* node : nodes) {
    if (node == nullptr) continue;
    uint64_t first = 0, end = 0;
    if (node->level == 0) {
      end = UINT64_MAX;  // the root: every document
    } else {
      NodeRecords(*node, first, end);
    }
    spans.emplace_back(first, end);
  }
  return DocumentRange(std::move(spans));
}

// Stops at the first record that has no scope node, stores that record in missing and clears
// nodes, so a caller never gets a partial set. On success missing is left untouched, and an empty
// records list gives true with no nodes.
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
    // Allowing at most four digits caps the value at 9999 before the range check, so the sum
    // cannot overflow. Leading zeros pass, so "0012" reads as 12, while an empty field from ",,"
    // or from a trailing comma fails.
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

// The result points into the vector, so it stays valid only until the vector is changed.
const SearchScope* FindScope(const std::vector<SearchScope>& scopes, std::u16string_view name) {
  for (const SearchScope& kept : scopes) {
    if (kept.name == name) return &kept;
  }
  return nullptr;
}
