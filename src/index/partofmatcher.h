// Leaving out matches that are part of a longer phrase (舍利 but not 舍利弗,
// 直心 but not 正直心). Private to the index.
//
// A term fits a phrase at offset k when every keyed character of the term
// has, k places further into the phrase, a keyed character under the same
// key (a '?' of the term fits anything; a '?' of the phrase fits only a '?').
// A match of the term whose place 0 lies k places after the place 0 of an
// occurrence of the phrase, for an offset k at which it fits, is inside that
// occurrence and is left out. Only terms and phrases of one group (no '*')
// take part, and only phrases wider than the term: a phrase as wide as the
// term would leave out every match.
#pragma once

#include <cstdint>
#include <vector>

#include "index/matchspan.h"

// The offsets at which term fits phrase, ascending; empty when the test
// does not apply.
std::vector<uint32_t> PartOfOffsets(const QueryTerm& term, const QueryTerm& phrase);

// Removes from spans (the term's matches in one document) each one inside an
// occurrence of the phrase (phraseSpans: its occurrences in the same
// document), offsets from PartOfOffsets.
void DropPartOf(const QueryTerm& term, std::vector<MatchSpan>& spans, const QueryTerm& phrase,
                const std::vector<MatchSpan>& phraseSpans, const std::vector<uint32_t>& offsets);
