/*
 * Refines one document's matches for a query. The constructor computes each term's PartOfOffsets
 * against each phrase once, and Refine reuses them for every document. The query is held by
 * reference, so it must outlive the refiner.
 */
#include "index/matchrefiner.h"

#include "index/nearmatcher.h"
#include "index/partofmatcher.h"

MatchRefiner::MatchRefiner(const Query& query) : query_(query) {
  const std::vector<QueryTerm>& terms = query.Terms();
  const std::vector<QueryTerm>& phrases = query.PartOfPhrases();
  phraseUsed_.assign(phrases.size(), false);
  offsets_.resize(terms.size());
  for (size_t t = 0; t < terms.size(); ++t) {
    for (size_t p = 0; p < phrases.size(); ++p) {
      offsets_[t].push_back(PartOfOffsets(terms[t], phrases[p]));
      // A phrase with no offsets for any term can leave out nothing, so its occurrences need not
      // be found.
      if (!offsets_[t].back().empty()) phraseUsed_[p] = true;
    }
  }
}

bool MatchRefiner::PhraseUsed(size_t p) const { return p < phraseUsed_.size() && phraseUsed_[p]; }

void MatchRefiner::Refine(std::vector<std::vector<MatchSpan>>& termSpans,
                          const std::vector<std::vector<MatchSpan>>& phraseSpans) const {
  const std::vector<QueryTerm>& terms = query_.Terms();
  const std::vector<QueryTerm>& phrases = query_.PartOfPhrases();
  for (size_t t = 0; t < termSpans.size() && t < terms.size(); ++t) {
    for (size_t p = 0; p < phraseSpans.size() && p < phrases.size(); ++p) {
      DropPartOf(terms[t], termSpans[t], phrases[p], phraseSpans[p], offsets_[t][p]);
    }
  }
  // Proximity runs after the part-of drops, so a match that was left out cannot keep another term
  // near.
  if (const auto near = query_.Near()) KeepNear(termSpans, *near);
}
