// The in-document test of A*B: two groups of one character each. Private to
// the index.
//
// The passes of the group matcher (groupmatcher.h) with two characters: the
// gap check decides everything. B behind A moves B; B more than kMaxGap after
// A moves A; otherwise a match, A moves, and B too when it stood at A.
#pragma once

#include <cstdint>

#include "index/positionrun.h"

// The number of matches; both runs hold at least one value.
uint32_t CountGapMatches(PositionRun first, PositionRun second);
