/*
 * Keeps the text zoom on a fixed ascending ladder: values are clamped to its ends and stepped to
 * the next rung past a small tolerance.
 */
#include "views/textzoom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {
constexpr double kLadder[] = {0.5, 0.67, 0.75, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Sizes closer than this are the same step.
constexpr double kSame = 0.005;
}  // namespace

double ClampTextZoom(double factor) {
  if (!std::isfinite(factor)) return kDefaultTextZoom;
  return std::clamp(factor, kLadder[0], kLadder[std::size(kLadder) - 1]);
}

// Because of kSame, 1.003 counts as 1.0, so stepping up gives 1.1 and stepping down gives 0.9;
// direction 0 returns the clamped value.
double StepTextZoom(double current, int direction) {
  current = ClampTextZoom(current);
  if (direction > 0) {
    for (double size : kLadder) {
      if (size > current + kSame) return size;
    }
    return kLadder[std::size(kLadder) - 1];
  }
  if (direction < 0) {
    for (auto it = std::rbegin(kLadder); it != std::rend(kLadder); ++it) {
      if (*it < current - kSame) return *it;
    }
    return kLadder[0];
  }
  return current;
}
