/*
 * StepTextZoom moves a zoom one rung along a ladder from 0.5 to 3.0, stopping at its ends, and
 * ClampTextZoom bounds a value to that range, NaN giving kDefaultTextZoom.
 */
#include "views/textzoom.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(TextZoom, StepsAlongTheLadderAndStopsAtItsEnds) {
  struct Case {
    double current;
    int direction;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Values off the ladder step to the next rung their way (1.05 up gives 1.1); out of range ones
  // clamp first, so 9.0 down gives 2.5.
  const Case cases[] = {
      {1.0, 1, 1.1},  {1.0, -1, 0.9},  {1.1, -1, 1.0},  {3.0, 1, 3.0},   {0.5, -1, 0.5},
      {1.05, 1, 1.1}, {1.05, -1, 1.0}, {1.004, 1, 1.1}, {9.0, -1, 2.5},  {0.1, 1, 0.67},
      {nan, 1, 1.1},  {inf, -1, 0.9},  {1.25, 0, 1.25}, {-2.0, -1, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(StepTextZoom(c.current, c.direction), c.expected)
        << c.current << " " << c.direction;
  }
}

TEST(TextZoom, ClampKeepsTheLadderRange) {
  EXPECT_DOUBLE_EQ(ClampTextZoom(0.1), 0.5);
  EXPECT_DOUBLE_EQ(ClampTextZoom(1.3), 1.3);
  EXPECT_DOUBLE_EQ(ClampTextZoom(40.0), 3.0);
  EXPECT_DOUBLE_EQ(ClampTextZoom(std::nan("")), kDefaultTextZoom);
}

}  // namespace
