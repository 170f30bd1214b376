// The spellings a variant search searched: every variant form of each term
// of a query with variants on, with the documents (of a given list) that hold
// that form itself. A variant search finds a term through whole groups; the
// spellings tell a reader which forms the pages really hold (経 → 經 3,193 ·
// 経 0 · 经 12) and let a result list be narrowed to one of them.
//
// A term's forms are ExpandVariants of its text (so at most the expansion's
// bound), searched each with variants off inside the given documents; only
// the first kMaxSpellingsPerTerm forms of a term are searched, the rest are
// counted in SpellingReport::notSearched. A term with a single form (no
// character of it in any group) gives no spellings. A query without variants
// gives none at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CIndex;
class Query;

inline constexpr size_t kMaxSpellingsPerTerm = 64;

struct Spelling {
  size_t term = 0;                  // the term's place in the query
  std::u16string text;              // the form, as searched
  std::vector<uint32_t> documents;  // ascending: the given documents holding it
  uint64_t hits = 0;                // its matches in them
};

struct SpellingReport {
  std::vector<Spelling> spellings;  // term after term, each term's in form order
  size_t notSearched = 0;           // forms beyond kMaxSpellingsPerTerm
};

// documents: the documents to count in (any order; usually the results of
// the query inside the search range).
SpellingReport SearchSpellings(CIndex& index, const Query& query,
                               const std::vector<uint32_t>& documents);
