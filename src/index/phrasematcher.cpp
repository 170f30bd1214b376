#include "index/phrasematcher.h"

#include <utility>

size_t PhraseMatcher::Intersect(size_t kept, size_t count) {
  const uint64_t* a = common_.data();
  const uint64_t span = a[kept - 1] - a[0];
  if (kept + count < kBitmapMinimum || span >= kBitmapSpan) return IntersectByMerge(kept, count);
  return IntersectByBitmap(kept, count);
}

size_t PhraseMatcher::IntersectByMerge(size_t kept, size_t count) {
  uint64_t* a = common_.data();
  const uint64_t* b = next_.data();
  size_t i = 0, j = 0, k = 0;
  while (i < kept && j < count) {
    const uint64_t x = a[i], y = b[j];
    a[k] = x;
    k += x == y;
    i += x <= y;
    j += y <= x;
  }
  return k;
}

size_t PhraseMatcher::IntersectByBitmap(size_t kept, size_t count) {
  uint64_t* a = common_.data();
  const uint64_t low = a[0];
  const uint64_t span = a[kept - 1] - low;
  bits_.assign(static_cast<size_t>(span / 64) + 1, 0);
  uint64_t* bits = bits_.data();
  // One word at a time: or-ing each bit into memory would chain every store
  // to the next.
  size_t word = 0;
  uint64_t pending = 0;
  for (size_t i = 0; i < kept; ++i) {
    const uint64_t at = a[i] - low;
    const size_t w = static_cast<size_t>(at >> 6);
    if (w != word) {
      bits[word] |= pending;
      pending = 0;
      word = w;
    }
    pending |= uint64_t{1} << (at & 63);
  }
  bits[word] |= pending;
  // The values of next_ the bitmap holds, moved to its front in place, and
  // next_ becomes common_. Every value is stored, the next one over it when
  // it is not held; in place the store never passes the value being read,
  // whereas common_ may have no room beyond its kept values (next_ can end
  // with a value past them, and a damaged entry can repeat a value).
  uint64_t* b = next_.data();
  size_t found = 0;
  for (size_t j = 0; j < count; ++j) {
    const uint64_t v = b[j];
    const uint64_t at = v - low;  // wraps above span when v < low
    const bool inside = at <= span;
    const size_t w = inside ? static_cast<size_t>(at >> 6) : 0;
    const uint64_t bit = (bits[w] >> (at & 63)) & static_cast<uint64_t>(inside);
    b[found] = v;
    found += static_cast<size_t>(bit);
  }
  std::swap(common_, next_);
  return found;
}
