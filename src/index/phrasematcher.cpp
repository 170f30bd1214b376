#include "index/phrasematcher.h"

void PhraseMatcher::SetBits(const std::vector<uint64_t>& values, uint64_t low,
                            std::vector<uint64_t>& bits) {
  size_t word = static_cast<size_t>((values.front() - low) >> 6);
  uint64_t pending = 0;
  for (const uint64_t v : values) {
    const size_t at = static_cast<size_t>((v - low) >> 6);
    if (at != word) {
      bits[word] |= pending;
      pending = 0;
      word = at;
    }
    pending |= uint64_t{1} << ((v - low) & 63);
  }
  bits[word] |= pending;
}

size_t PhraseMatcher::KeepMarked(uint64_t low, uint64_t span) {
  uint64_t* kept = next_.data();
  const uint64_t* bits = bits_.data();
  size_t found = 0;
  for (const uint64_t v : next_) {
    const uint64_t at = v - low;  // wraps above span when v < low
    const bool inside = at <= span;
    const size_t word = inside ? static_cast<size_t>(at >> 6) : 0;
    const uint64_t bit = (bits[word] >> (at & 63)) & static_cast<uint64_t>(inside);
    kept[found] = v;
    found += static_cast<size_t>(bit);
  }
  return found;
}

void PhraseMatcher::MergeCommon() {
  uint64_t* a = common_.data();
  const uint64_t* b = next_.data();
  const size_t na = common_.size(), nb = next_.size();
  size_t i = 0, j = 0, k = 0;
  while (i < na && j < nb) {
    const uint64_t x = a[i], y = b[j];
    a[k] = x;
    k += x == y;
    i += x <= y;
    j += y <= x;
  }
  common_.resize(k);
}
