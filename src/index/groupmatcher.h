// The in-document test of a term of several groups (a term with '*'), pass by
// pass. Private to the index.
//
// Input: for each of the term's M characters, its alignedPositions in the
// document (position + width - 1 - termPosition, so that the characters of
// one group occurring as the term requires have equal alignedPositions), and
// one past each group's last character. Each pass: target = the largest
// alignedPosition of group 0; the in-group check (the first group whose
// characters differ fails, target = the largest alignedPosition over groups
// 0..g); when it passes, the gap check over neighbouring groups (the last
// character a of g, the first character b of g+1: b < a fails with target as
// before; b - a > kMaxGap fails with target = the largest alignedPosition of
// all characters); a passing pass counts one match and raises target by 1.
// Then every character behind target, from the first one (after a match or a
// gap failure) or from the failing group's first one, moves to its next
// position; a character without one ends the document. So a phrase counts
// every occurrence, overlapping ones included, and a term with '*' counts
// non-overlapping chains of its groups.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "index/positionrun.h"
#include "index/query.h"

class GroupMatcher {
 public:
  // The number of matches; onMatch(aligned) is called for each with every
  // character's alignedPosition of that match (M values). Every run must
  // hold at least one value.
  template <typename OnMatch>
  uint32_t Match(const PositionRun* runs, size_t M, const uint32_t* groupEnd, size_t G,
                 OnMatch&& onMatch) {
    aligned_.resize(M);
    next_.resize(M);
    end_.resize(M);
    uint64_t* aligned = aligned_.data();
    const uint64_t** next = next_.data();
    const uint64_t** end = end_.data();
    for (size_t m = 0; m < M; ++m) {
      aligned[m] = runs[m].values[0];
      next[m] = runs[m].values + 1;
      end[m] = runs[m].values + runs[m].count;
    }
    auto largestBefore = [&](size_t stop) {
      uint64_t largest = aligned[0];
      for (size_t m = 1; m < stop; ++m) largest = std::max(largest, aligned[m]);
      return largest;
    };
    uint32_t matches = 0;
    while (true) {
      uint64_t target = largestBefore(groupEnd[0]);
      bool ok = true;
      bool gapFailure = false;
      size_t failing = 0;
      size_t from = 0;
      for (size_t g = 0; g < G; ++g) {
        const uint64_t first = aligned[from];
        for (size_t m = from + 1; m < groupEnd[g]; ++m) {
          if (aligned[m] != first) {
            ok = false;
            break;
          }
        }
        if (!ok) {
          failing = g;
          target = largestBefore(groupEnd[g]);
          break;
        }
        from = groupEnd[g];
      }
      if (ok) {
        for (size_t g = 0; g + 1 < G; ++g) {
          const uint64_t a = aligned[groupEnd[g] - 1];
          const uint64_t b = aligned[groupEnd[g]];
          if (b < a) {
            ok = false;
            failing = g;
            target = largestBefore(groupEnd[g]);
            break;
          }
          if (b - a > kMaxGap) {
            ok = false;
            gapFailure = true;
            failing = g;
            target = largestBefore(M);
            break;
          }
        }
      }
      if (ok) {
        ++matches;
        onMatch(static_cast<const uint64_t*>(aligned));
        ++target;
      }
      const size_t advanceFrom = (ok || gapFailure || failing == 0) ? 0 : groupEnd[failing - 1];
      for (size_t m = advanceFrom; m < M; ++m) {
        if (aligned[m] >= target) continue;
        if (next[m] == end[m]) return matches;
        aligned[m] = *next[m]++;
      }
    }
  }

  uint32_t Count(const PositionRun* runs, size_t M, const uint32_t* groupEnd, size_t G) {
    return Match(runs, M, groupEnd, G, [](const uint64_t*) {});
  }

 private:
  std::vector<uint64_t> aligned_;
  std::vector<const uint64_t*> next_;
  std::vector<const uint64_t*> end_;
};
