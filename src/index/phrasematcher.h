// The in-document test of a term of one group (a phrase, maybe with '?').
// Private to the index.
//
// The passes of the group matcher count exactly the alignedPositions that
// every character has in the document, so they are found by intersecting the
// characters' alignedPositions without branches: through a bitmap over the
// range of the first decoded character, or for a very wide range by a merge
// (a merge that branches on which side is behind mispredicts on nearly every
// step). The characters are intersected shortest entry first, so that an
// empty intersection is found before the long entries are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PhraseMatcher {
 public:
  // sizes[m] bounds the number of character m's values (its position byte
  // count); decode(m, out) fills out with character m's alignedPositions,
  // ascending, at least one, and returns false when its entry is damaged.
  // False when a decode failed; otherwise matches is the number of shared
  // values.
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
    if (!decode(order[0], common_)) return false;
    const uint64_t low = common_.front();
    const uint64_t span = common_.back() - low;
    matches = static_cast<uint32_t>(common_.size());
    if (span < kBitmapSpan) {
      const size_t words = static_cast<size_t>(span / 64) + 1;
      bits_.assign(words, 0);
      SetBits(common_, low, bits_);
      for (size_t m = 1; m < M && matches > 0; ++m) {
        if (!decode(order[m], next_)) return false;
        const bool last = m + 1 == M;
        matches = static_cast<uint32_t>(KeepMarked(low, span));
        if (!last && matches > 0) {
          next_.resize(matches);
          bits_.assign(words, 0);
          SetBits(next_, low, bits_);
        }
      }
    } else {
      for (size_t m = 1; m < M && !common_.empty(); ++m) {
        if (!decode(order[m], next_)) return false;
        MergeCommon();
      }
      matches = static_cast<uint32_t>(common_.size());
    }
    return true;
  }

 private:
  // Widest range of alignedPositions intersected through a bitmap (bits;
  // 256 KiB).
  static constexpr uint64_t kBitmapSpan = uint64_t{1} << 21;

  // Sets the bits of ascending values (all within the bitmap), one word at a
  // time: or-ing each bit into memory would chain every store to the next.
  static void SetBits(const std::vector<uint64_t>& values, uint64_t low,
                      std::vector<uint64_t>& bits);
  // Keeps (in place, in front) the values of next_ the bitmap holds; returns
  // their number.
  size_t KeepMarked(uint64_t low, uint64_t span);
  // common_ = common_ intersected with next_.
  void MergeCommon();

  std::vector<size_t> order_;
  std::vector<uint64_t> common_;  // alignedPositions shared so far
  std::vector<uint64_t> next_;    // alignedPositions of the next character
  std::vector<uint64_t> bits_;    // alignedPositions shared so far, as bits
};
