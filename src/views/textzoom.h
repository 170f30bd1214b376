// The reading view's text size: a zoom factor stepped along a fixed ladder
// of sizes, window-free.
#pragma once

inline constexpr double kDefaultTextZoom = 1.0;

// The next larger (direction > 0) or smaller (direction < 0) size of the
// ladder after current; the end of the ladder stays where it is. A current
// value between two sizes steps to the neighbour in that direction; a value
// that is not finite counts as the default size.
double StepTextZoom(double current, int direction);
// Limits factor to the ladder's range; the default size for a value that is
// not finite.
double ClampTextZoom(double factor);
