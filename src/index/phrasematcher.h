// The in-document test of a term of one group (a phrase, maybe with '?').
// Private to the index.
//
// The passes of the group matcher count exactly the alignedPositions that
// every character has in the document, so they are found by intersecting the
// characters' alignedPositions without branches. The characters are
// intersected shortest entry first, so that an empty intersection is found
// before the long entries are decoded. Two short lists (the usual case: a
// character occurs a few times on a page) are merged; longer ones within a
// narrow range go through a bitmap over the range of the values kept so far,
// and a wide range is merged. Either way the merge must not branch on which
// side is behind: that branch mispredicts on nearly every step.
//
// The values live in buffers kept between documents that grow without being
// cleared: filling them is the decoder's work, and zeroing them first would
// cost as much again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PhraseMatcher {
 public:
  // sizes[m] bounds the number of character m's values (its position byte
  // count); decode(m, out, count, limit) writes character m's
  // alignedPositions to out (room for sizes[m] values), ascending, at least
  // one, sets count to their number and returns false when its entry is
  // damaged. It may stop after the first value above limit: no later value
  // can be shared. False when a decode failed; otherwise matches is the
  // number of shared values.
  template <typename Decode>
  bool Count(size_t M, const uint32_t* sizes, Decode&& decode, uint32_t& matches) {
    order_.resize(M);
    size_t* order = order_.data();
    for (size_t m = 0; m < M; ++m) {
      size_t at = m;
      while (at > 0 && sizes[order[at - 1]] > sizes[m]) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = m;
    }
    size_t kept = 0;
    if (!decode(order[0], common_.Room(sizes[order[0]]), kept, UINT64_MAX)) return false;
    for (size_t m = 1; m < M && kept > 0; ++m) {
      size_t count = 0;
      const uint64_t last = common_.data()[kept - 1];
      if (!decode(order[m], next_.Room(sizes[order[m]]), count, last)) return false;
      kept = Intersect(kept, count);
    }
    matches = static_cast<uint32_t>(kept);
    return true;
  }

  // After Count: the shared values, ascending (matches of them).
  const uint64_t* Shared() { return common_.data(); }

  // The number of values two ascending lists share, merged without a branch
  // on which side is behind.
  static uint32_t CountShared(const uint64_t* a, size_t na, const uint64_t* b, size_t nb) {
    size_t i = 0, j = 0;
    uint32_t shared = 0;
    while (i < na && j < nb) {
      const uint64_t x = a[i], y = b[j];
      shared += x == y;
      i += x <= y;
      j += y <= x;
    }
    return shared;
  }

 private:
  // A buffer that grows without clearing what it holds.
  class Buffer {
   public:
    uint64_t* Room(size_t count) {
      if (count > capacity_) {
        capacity_ = count < 2 * capacity_ ? 2 * capacity_ : count;
        values_.reset(new uint64_t[capacity_]);
      }
      return values_.get();
    }
    uint64_t* data() { return values_.get(); }

   private:
    std::unique_ptr<uint64_t[]> values_;
    size_t capacity_ = 0;
  };

  // Widest range of alignedPositions intersected through a bitmap (bits;
  // 256 KiB).
  static constexpr uint64_t kBitmapSpan = uint64_t{1} << 21;
  // Fewest values on both sides together for which the bitmap pays.
  static constexpr size_t kBitmapMinimum = 64;

  // Leaves in front of common_ those of its first kept values that next_'s
  // first count values also hold (common_ and next_ may change places);
  // returns their number.
  size_t Intersect(size_t kept, size_t count);
  // The two ways of doing it.
  size_t IntersectByMerge(size_t kept, size_t count);
  size_t IntersectByBitmap(size_t kept, size_t count);

  std::vector<size_t> order_;
  Buffer common_;               // alignedPositions shared so far
  Buffer next_;                 // alignedPositions of the next character
  std::vector<uint64_t> bits_;  // common_'s values, as bits over their range
};
