// The query string of a request, read strictly, and the checked values of
// the server's parameters. Everything a request names reaches the engine
// only through these: numbers in their ranges, words from fixed lists and a
// keyword of bounded length in valid UTF-8.
//
//   query  = [pair *("&" pair)]
//   pair   = name "=" value        (an empty pair between two "&" is skipped)
//   name   = 1*16 ("a" .. "z")
//   value  = *(unreserved / "+" / "%" HEX HEX)   "+" stands for a space
//
// A name given twice, a malformed escape, a decoded value that is not UTF-8
// or holds a control character, more than kMaxParams pairs or a query longer
// than kMaxQueryBytes are refused with a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr size_t kMaxQueryBytes = 4096;
inline constexpr size_t kMaxParams = 16;
// Bytes of a keyword: well above any searchable keyword (a term can be 298
// characters long), far below what would cost a request much time.
inline constexpr size_t kMaxKeywordBytes = 1024;

class QueryParams {
 public:
  // Replaces the parameters with those of query (the part after '?');
  // false with a message.
  bool Parse(std::string_view query, std::string& error);
  // The decoded value, or null when the name is absent.
  const std::string* Find(std::string_view name) const;
  // False with a message naming the first parameter not in allowed.
  bool OnlyThese(std::initializer_list<std::string_view> allowed, std::string& error) const;
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

// The part of a request target before '?' and the part after it (empty
// without one); a '#' and what follows are dropped.
std::pair<std::string_view, std::string_view> SplitTarget(std::string_view target);

// An integer parameter: decimal digits only, at most 9 of them, inside
// lowest .. highest. nullopt without the parameter; false with a message
// when it is there but not such a number.
bool ReadNumber(const QueryParams& params, std::string_view name, int64_t lowest, int64_t highest,
                std::optional<int64_t>& value, std::string& error);

// The options of a search, as the reader's search panel sets them.
struct SearchParams {
  std::string keyword;  // UTF-8, as given (the engine joins and checks it)
  bool any = false;     // mode=or
  bool variants = false;
  int indexKind = 0;             // target: full 0, notes 1, main 2
  int scopeMode = 0;             // target: full 0, main 1, notes 2
  std::optional<int64_t> range;  // catalog record index; none: the whole collection
  std::string excluded;           // not: pages holding one of these words are dropped
  std::string notPartOf;          // notpartof: phrases a counted hit must not be part of
  std::optional<int64_t> near;    // mode=near: at most this many characters between terms
};

struct SearchRequest;
// The search a JSON answer runs for these options (morvane-search --json):
// keyword, method, variants, target and refinements; the caller adds the
// range.
SearchRequest JsonSearchRequest(const SearchParams& search);

// The display of a stored or hit page, as the reader's 表示 menu sets it.
struct PageLayers {
  bool vertical = false;     // vertical=1: 縦書き
  bool punctuation = true;   // punctuation=0: the editor's punctuation hidden
  bool annotations = true;   // annotations=0: the annotations hidden
};

// The parameter names ReadLayers reads.
inline constexpr std::string_view kLayerParamNames[] = {"vertical", "punctuation", "annotations"};

// vertical=0|1 (0), punctuation=0|1 (1), annotations=0|1 (1).
bool ReadLayers(const QueryParams& params, PageLayers& layers, std::string& error);

// The parameter names ReadSearch reads.
inline constexpr std::string_view kSearchParamNames[] = {
    "q", "mode", "target", "variants", "range", "not", "notpartof", "near"};

// q (required, 1 to kMaxKeywordBytes bytes), mode=and|or|near (and), near=
// 0..300 (10; with mode=near only), target=full|main|notes (full),
// variants=0|1 (0), range=1..9999 (none), not and notpartof (words
// separated by spaces, at most kMaxKeywordBytes bytes each).
bool ReadSearch(const QueryParams& params, SearchParams& search, std::string& error);

// The name of a target by its scopeMode ("full", "main", "notes").
const char* TargetName(int scopeMode);
