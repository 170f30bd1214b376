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
