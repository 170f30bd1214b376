// The tests of a refined query (query.h: CountsMatches) on one document's
// matches: first every match inside a longer phrase is left out
// (partofmatcher.h), then, with proximity, every match without the other
// terms close by (nearmatcher.h). The index counts with it and a hit page
// marks with it, so the two agree. Private to the index.
#pragma once

#include <cstdint>
#include <vector>

#include "index/matchspan.h"

class Query;

class MatchRefiner {
 public:
  explicit MatchRefiner(const Query& query);

  // Whether phrase p can leave out a match of some term (its occurrences
  // are needed).
  bool PhraseUsed(size_t p) const;
  // termSpans[t]: the matches of term t in one document, phraseSpans[p] the
  // occurrences of phrase p there; on return termSpans holds the matches
  // kept.
  void Refine(std::vector<std::vector<MatchSpan>>& termSpans,
              const std::vector<std::vector<MatchSpan>>& phraseSpans) const;

 private:
  const Query& query_;
  std::vector<std::vector<std::vector<uint32_t>>> offsets_;  // [term][phrase]: PartOfOffsets
  std::vector<bool> phraseUsed_;
};
