// Where one match of a term lies among a document's indexed characters, for
// the tests that look at matches one by one (leaving out matches inside a
// longer phrase, proximity). Both the index and a hit page describe their
// matches this way: the index by positions in the document, a hit page by
// the places of its keyed characters in scope, which are the same numbers.
#pragma once

#include <cstdint>

#include "index/query.h"

struct MatchSpan {
  uint64_t first = 0;  // position of the term's first keyed character
  uint64_t last = 0;   // position of its last keyed character
  uint32_t id = 0;     // the caller's number for the match
};

// The span of a match given as every character's alignedPosition.
inline MatchSpan SpanOfMatch(const QueryTerm& term, const uint64_t* aligned, uint32_t id) {
  const size_t M = term.characters.size();
  return MatchSpan{aligned[0] - term.Offset(0), aligned[M - 1] - term.Offset(M - 1), id};
}

// Where the term's place 0 (a leading '?' included) lies; before the
// document's start for a match of a term beginning with '?' at its start.
inline int64_t TermStart(const QueryTerm& term, const MatchSpan& span) {
  return static_cast<int64_t>(span.first) - static_cast<int64_t>(term.characters[0].termPosition);
}
