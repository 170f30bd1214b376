/*
 * Counts A*B matches by walking both ascending runs once, moving A or B as the gap rule says, and
 * returns once the run it must move is used up.
 */
#include "index/gapmatcher.h"

#include "index/query.h"

uint32_t CountGapMatches(PositionRun first, PositionRun second) {
  const uint64_t* nextA = first.values + 1;
  const uint64_t* const endA = first.values + first.count;
  const uint64_t* nextB = second.values + 1;
  const uint64_t* const endB = second.values + second.count;
  uint64_t a = first.values[0], b = second.values[0];
  uint32_t matches = 0;
  while (true) {
    if (b < a) {
      if (nextB == endB) return matches;
      b = *nextB++;
    } else if (b - a > kMaxGap) {
      if (nextA == endA) return matches;
      a = *nextA++;
    } else {
      ++matches;
      const bool together = b == a;
      if (nextA == endA) return matches;
      a = *nextA++;
      // B stays put after a match unless it shared A's position, so one B can close several
      // earlier A's.
      if (together) {
        if (nextB == endB) return matches;
        b = *nextB++;
      }
    }
  }
}
