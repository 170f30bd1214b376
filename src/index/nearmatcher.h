// Proximity: of each term's matches in one document, those that have a match
// of every other term close by. Private to the index.
//
// Two matches are within n characters when one ends before the other begins
// with at most n indexed characters between them, in either order; matches
// sharing a character are not near each other (so a term given twice needs
// two matches). Each match is tested against every other term's matches as
// found, not as left by this test. A query of one term keeps every match.
#pragma once

#include <cstdint>
#include <vector>

#include "index/matchspan.h"

// spans[t]: term t's matches in one document; on return only those kept.
void KeepNear(std::vector<std::vector<MatchSpan>>& spans, uint32_t near);

// A term of one group's matches in one document, each given by its
// characters' shared alignedPosition v, ascending: the match runs from
// v - toFirst to v - toLast (the term's Offset of its first and of its last
// character).
struct AlignedMatches {
  const uint64_t* values = nullptr;
  size_t count = 0;
  uint64_t toFirst = 0;
  uint64_t toLast = 0;
  // False for a term given a second time: its matches are an earlier term's
  // own, so each is tested as that term's are but counted only there (a
  // place is one match, however many terms find it).
  bool counted = true;
};

// The number of matches KeepNear keeps of T such terms, without changing
// them, each match of a term not counted left out. A search counts every
// listed page this way: the test of a page is one pass over each two terms'
// matches, on eight bytes a match.
uint64_t CountNear(const AlignedMatches* terms, size_t T, uint32_t near);
