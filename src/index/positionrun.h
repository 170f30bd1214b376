// The positions of one query character in one document, as alignedPositions
// (position + the character's offset in its term), ascending. Private to the
// index.
#pragma once

#include <cstddef>
#include <cstdint>

struct PositionRun {
  const uint64_t* values = nullptr;
  size_t count = 0;
};
