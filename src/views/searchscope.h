// Saved scopes: a named set of catalog branches (categories, books, volumes,
// several at once) that a search covers together, and the document range
// they make. Window-free: the reader keeps scopes in its settings and
// chooses one as the search range, morvane-search takes the branches as
// repeated --range options; both search the same documents.
//
// Settings text of a scope (one string per scope, version 1):
//   "<name>\t<record>,<record>,..."
// name: any text without tab or line break, not empty; records: catalog
// record indexes 1 .. kMaxCatalogRecords in decimal, at least one, in the
// order chosen, no repeats. A text that breaks this is not a scope.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/catalog.h"
#include "index/documentrange.h"

// The search range value that stands for a saved scope (beside a catalog
// record and the whole collection).
inline constexpr int kSavedScopeRange = -2;

struct SearchScope {
  std::u16string name;
  std::vector<int> records;  // catalog record indexes, in the order chosen

  bool operator==(const SearchScope&) const = default;
};

// The documents a set of branches covers (the root: every document).
DocumentRange RangeOfNodes(const std::vector<const ContentsNodeTag*>& nodes);

// The tree nodes of a scope's records. False, with the first record that is
// no node of the catalog tree, when one is not.
bool ScopeNodes(const CCatalog& catalog, const std::vector<int>& records,
                std::vector<const ContentsNodeTag*>& nodes, int& missing);

// The settings text of a scope and back (see above).
std::u16string ScopeText(const SearchScope& scope);
std::optional<SearchScope> ParseScope(std::u16string_view text);

// The range label of a scope: its name, then the names of its branches
// between brackets, joined by "・": "唐詩（御定全唐詩・李太白文集）".
std::u16string ScopeLabel(const SearchScope& scope, const CCatalog& catalog);

// The scopes kept, in the order saved. Saving under a name that is kept
// replaces that scope in its place.
void SaveScope(std::vector<SearchScope>& scopes, SearchScope scope);
bool RemoveScope(std::vector<SearchScope>& scopes, std::u16string_view name);
const SearchScope* FindScope(const std::vector<SearchScope>& scopes, std::u16string_view name);
