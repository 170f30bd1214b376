// Query: a keyword read once into everything the engine and its users need:
// whether it can be searched (and if not, why), its terms, each term's
// groups, '?' counts and characters with their index keys (variant group
// keys when variants are on), and the words a hit page marks.
//
// Keyword text. Code units below U+0100 other than space, '*' and '?' reject
// the whole text; a text without any term (only spaces and U+3000) is
// rejected as empty. A term is a maximal run of units other than the ASCII
// space: U+3000 separates words for counting and for hit pages but not terms
// of the evaluation (inside a term it has no key and is dropped), as the
// reader never hands one over (its keyword field turns U+3000 into spaces).
//
// A term is prepared by skipping leading '*', writing each run of '*' as one
// and ending it with one '*'. It may hold at most kMaxTermUnits code units
// before that final '*'; a longer term is refused and finds nothing.
// Characters without an index key are dropped; '?' and U+FF1F ('？') stand
// for any one character; every other character (a surrogate pair is one) is
// looked up under its key, or under its variant group's key when variants
// are on. The term splits at '*' into groups; a group's characters must stand
// next to each other (with their '?' between them), and between neighbouring
// groups lie 0 to kMaxGap characters. A group holding only '?' is left out of
// the group list, its '?' still shifting the termPositions of what follows.
//
// Positions rule (positions.h): a query of a collection built with the
// sections rule drops punctuation from its terms as the builder does (the
// full-width '？' stays a wildcard), so a phrase with or without commas
// finds the same pages; a keyword holding a term of punctuation only is
// refused (there is nothing to search for such a term). Under the specified
// rule punctuation with an index key (，：；！ …) is looked up like any
// character.
//
// Hit-page words: the keyword split at ASCII space and U+3000, up to its
// first NUL; with variants on, each word is replaced by its variant forms
// (expanded per word, so the bound on forms holds per word); duplicates are
// dropped, the first place kept. A refined query (below) marks no words: its
// hit page marks the matches it counts, one by one.
//
// Refinements (QueryRefinements), each text split into words like the
// keyword and each word prepared like a term:
// - excluded: a page holding a match of any excluded word is dropped; its
//   counts are not otherwise touched.
// - notPartOf: a match of a one-group term whose characters fall inside an
//   occurrence of a longer one-group phrase (the term fits the phrase at that
//   place: 舍利 inside 舍利弗, 直心 inside 正直心) is not counted and not
//   marked. Terms with '*' and phrases with '*' or no longer than the term
//   are left out of this test.
// - near: the third method beside "and" and "or": a match counts when, for
//   every other term, a match of that term lies within near characters of it
//   (at most near indexed characters between the two, either order, not
//   sharing a character). A page needs at least one counted match. A match
//   found by two terms (a term given twice) is one place, counted once.
// Refinement words that cannot be searched (refused units, too long, no keyed
// character) find nothing: an excluded one drops no page, a phrase removes no
// match. The reader and morvane-search check them before searching.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/positions.h"

class VariantTable;

// Code units a prepared term may hold before its final '*'.
inline constexpr size_t kMaxTermUnits = 298;
// The most characters a '*' stands for.
inline constexpr uint64_t kMaxGap = 300;

// Why a keyword cannot be searched.
enum class QueryRejection {
  none,
  unsearchable,  // a code unit below U+0100 other than space, '*' and '?'
  empty,         // no term at all
  punctuation,   // a term of punctuation only (sections rule)
};

// One keyed character of a prepared term.
struct QueryCharacter {
  char32_t codePoint = 0;
  uint32_t key = 0;           // the index key searched (the group's key with variants)
  uint32_t termPosition = 0;  // its place in the term, '?' counted, keyless ones not
};

struct QueryTerm {
  std::u16string text;                     // the term as typed (between ASCII spaces)
  bool tooLong = false;                    // refused: more than kMaxTermUnits units
  std::vector<QueryCharacter> characters;  // in term order; empty when refused
  // One past the last character of each group (indexes into characters).
  std::vector<uint32_t> groupEnd;
  uint32_t width = 0;  // P_total: characters and '?' of the prepared term

  // Whether the term can find anything at all (it has a keyed character and
  // is not refused).
  bool Searchable() const { return !tooLong && !characters.empty(); }
  size_t GroupCount() const { return groupEnd.size(); }
  // characters[m]'s alignedPosition offset: width - 1 - termPosition.
  uint64_t Offset(size_t m) const { return width - 1 - characters[m].termPosition; }
  // Whether characters m and m + 1 stand next to each other (no '?'
  // between) and are looked up under their own keys, so that a set's
  // character pairs hold them as one pair.
  bool PairsWithNext(size_t m) const;
};

// The most characters between matches that proximity allows.
inline constexpr uint32_t kMaxNear = 300;
// The reader's proximity when none is chosen.
inline constexpr uint32_t kDefaultNear = 10;

struct QueryRefinements {
  std::u16string excluded;       // 除外語: pages holding one of its words are dropped
  std::u16string notPartOf;      // phrases a counted match must not be part of
  std::optional<uint32_t> near;  // proximity (at most kMaxNear); none: "and" or "or"

  bool operator==(const QueryRefinements&) const = default;
};

class Query {
 public:
  Query() = default;
  // variants: the variant groups to search through; nullptr searches each
  // character under its own key.
  explicit Query(std::u16string_view keyword, const VariantTable* variants = nullptr,
                 PositionRule rule = PositionRule::specified);
  Query(std::u16string_view keyword, const VariantTable* variants,
        const QueryRefinements& refinements, PositionRule rule = PositionRule::specified);

  const std::u16string& Text() const { return text_; }
  bool VariantsOn() const { return variantsOn_; }
  PositionRule Rule() const { return rule_; }

  QueryRejection Rejection() const { return rejection_; }
  bool Accepted() const { return rejection_ == QueryRejection::none; }
  // The first refused unit and its position (for unsearchable; for
  // punctuation the term's first unit).
  char16_t RejectedUnit() const { return rejectedUnit_; }
  size_t RejectedAt() const { return rejectedAt_; }

  // Words separated by ASCII space or U+3000 (0 when rejected).
  int WordCount() const { return wordCount_; }
  // The evaluation's terms (empty when rejected).
  const std::vector<QueryTerm>& Terms() const { return terms_; }
  // The text as the evaluation leaves it: every ASCII space as U+3000.
  std::u16string SearchedText() const;
  // The words a hit page marks, as UTF-8 (see above).
  const std::vector<std::string>& MarkWords() const { return markWords_; }

  // Refinements (see above); the texts as given and their prepared words.
  const QueryRefinements& Refinements() const { return refinements_; }
  const std::vector<QueryTerm>& ExcludedTerms() const { return excludedTerms_; }
  const std::vector<QueryTerm>& PartOfPhrases() const { return partOfPhrases_; }
  std::optional<uint32_t> Near() const { return refinements_.near; }
  // Whether matches are counted one by one (a phrase to leave out, or
  // proximity), so that counts and hit-page marks come from the matches kept.
  bool CountsMatches() const { return !partOfPhrases_.empty() || refinements_.near.has_value(); }
  bool HasRefinements() const { return CountsMatches() || !excludedTerms_.empty(); }

 private:
  std::u16string text_;
  bool variantsOn_ = false;
  PositionRule rule_ = PositionRule::specified;
  QueryRejection rejection_ = QueryRejection::empty;
  char16_t rejectedUnit_ = 0;
  size_t rejectedAt_ = 0;
  int wordCount_ = 0;
  std::vector<QueryTerm> terms_;
  std::vector<std::string> markWords_;
  QueryRefinements refinements_;
  std::vector<QueryTerm> excludedTerms_;
  std::vector<QueryTerm> partOfPhrases_;
};

// The keyword as the reader and the tools search it: every U+3000 becomes a
// space.
std::u16string NormalizeKeyword(std::u16string_view fieldValue);

// Prepares one term (exposed for tests and for the reader's checks).
QueryTerm PrepareTerm(std::u16string_view term, const VariantTable* variants,
                      PositionRule rule = PositionRule::specified);
// Whether a term holds punctuation and no other character to search for
// ('?', '*' and keyless characters aside): refused under the sections rule.
bool IsPunctuationTerm(std::u16string_view term);
