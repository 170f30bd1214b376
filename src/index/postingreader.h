// PostingReader: walks one key's postingList through the chained 4,096-byte
// blocks of a mapped postings file (the format is written down in index.cpp).
//
// Every step is checked against the file: a block number at or beyond the
// number of blocks in the file, a chain entry at or beyond the length of
// nextBlockTable, a chain that would enter more blocks than the file holds
// (so a cycle in the chain ends), or a stream that runs into the end of a
// short final block makes the step fail, and the caller ends the list there.
// Nothing outside the mapped bytes and the chain table is ever read.
//
// A block change is resolved lazily, when the next byte is needed: a list that
// ends exactly at the end of its last block never reads that block's chain
// entry (writers leave it unset).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "index/indexformat.h"

#if defined(__GNUC__) || defined(__clang__)
#define POSTING_INLINE __attribute__((always_inline)) inline
#define POSTING_NOINLINE __attribute__((noinline))
#else
#define POSTING_INLINE inline
#define POSTING_NOINLINE
#endif

struct PostingSource {
  const unsigned char* data = nullptr;  // the mapped postings file
  size_t size = 0;                      // its size in bytes
  uint32_t blockCount = 0;              // blocks holding at least one byte
  const uint32_t* nextBlock = nullptr;  // nextBlockTable
  uint32_t chainLength = 0;             // N, its number of entries
  // Blocks follow each other in the file (block b goes on at b + 1) and
  // there is no chain table: the pair postings, written in one stream.
  bool contiguous = false;
};

class PostingReader {
 public:
  static constexpr size_t kBlockSize = kPostingBlockSize;

  // Positions the reader at byte 0 of block. False when the block is not in
  // the file.
  bool Start(const PostingSource& source, uint32_t block) {
    source_ = &source;
    blocksEntered_ = 0;
    return Enter(block);
  }

  // Positions the reader at a byte of the stream that enters the chain in
  // the middle of a block (lists packed one after another). False when the
  // byte is not in the file.
  bool StartAt(const PostingSource& source, uint64_t byte) {
    const uint64_t block = byte / kBlockSize;
    const size_t within = static_cast<size_t>(byte % kBlockSize);
    if (block > UINT32_MAX || !Start(source, static_cast<uint32_t>(block))) return false;
    if (within >= static_cast<size_t>(end_ - p_)) return false;
    p_ += within;
    return true;
  }

  // Takes the next byte of the stream.
  bool Next(unsigned char& byte) {
    if (p_ == end_ && !Advance()) return false;
    byte = *p_++;
    return true;
  }

  // Skips count bytes; an offset of exactly 4,096 is resolved by the next byte
  // taken.
  bool Skip(size_t count) {
    while (count > static_cast<size_t>(end_ - p_)) {
      count -= static_cast<size_t>(end_ - p_);
      p_ = end_;
      if (!Advance()) return false;
    }
    p_ += count;
    return true;
  }

  // A variableNumber: 0xxxxxxx, 10xxxxxx b, 11xxxxxx b b; most significant
  // byte first.
  POSTING_INLINE bool ReadVariable(uint32_t& value) {
    if (end_ - p_ >= 3) {  // the whole number lies in this block
      const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p_[0]));
      value = Decode(p_, length);
      p_ += length;
      return true;
    }
    return ReadVariableAcrossBlocks(value, nullptr);
  }

  // A variableNumber that must lie within the remaining bytes of a position
  // run; remaining is lowered by the bytes taken. False when the number would
  // run past them or past the stream.
  POSTING_INLINE bool ReadPosition(uint32_t& value, uint32_t& remaining) {
    if (end_ - p_ >= 3) {
      const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p_[0]));
      if (length > remaining) return false;
      remaining -= length;
      value = Decode(p_, length);
      p_ += length;
      return true;
    }
    return ReadVariableAcrossBlocks(value, &remaining);
  }

  // Skips count bytes and reads the documentDelta and positionByteCount
  // that follow, when all of it lies in this block (the common case: one
  // bounds check instead of three). False, having moved nothing, otherwise.
  POSTING_INLINE bool SkipAndReadHead(uint32_t count, uint32_t& delta, uint32_t& bytes) {
    if (end_ - p_ < static_cast<std::ptrdiff_t>(count) + 5) return false;
    const unsigned char* p = p_ + count;
    const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[0]));
    // Branching on the length: document deltas of a long list are nearly
    // all one byte, which the branch predicts (unlike positions).
    delta = Decode(p, length);
    p += length;
    bytes = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
    p_ = p + 2;
    return true;
  }

  // The position byte count: 16 bits, least significant byte first.
  bool ReadCount16(uint32_t& value) {
    if (end_ - p_ >= 2) {
      value = static_cast<uint32_t>(p_[0]) | (static_cast<uint32_t>(p_[1]) << 8);
      p_ += 2;
      return true;
    }
    unsigned char low, high;
    if (!Next(low) || !Next(high)) return false;
    value = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 8);
    return true;
  }

  // Counts the variableNumbers of a run of `bytes` bytes and moves past it.
  // False when the run leaves the stream or its last number runs past it.
  bool CountNumbers(uint32_t bytes, uint32_t& count) {
    uint32_t numbers = 0;
    while (bytes > 0) {
      if (p_ == end_ && !Advance()) return false;
      const size_t available = static_cast<size_t>(end_ - p_);
      const size_t segment = available < bytes ? available : bytes;
      if (AllBelow0x80(p_, segment)) {
        // Only one-byte numbers (a byte with its top bit clear is a whole
        // number): the common case for frequent characters.
        numbers += static_cast<uint32_t>(segment);
        p_ += segment;
        bytes -= static_cast<uint32_t>(segment);
        continue;
      }
      size_t i = 0;
      // Eight bytes at a time while none starts a longer number.
      while (i + 8 <= segment) {
        uint64_t word;
        std::memcpy(&word, p_ + i, 8);
        uint64_t high = word & 0x8080808080808080ull;
        if (high == 0) {
          i += 8;
          numbers += 8;
          continue;
        }
        const size_t run = LowestSetByte(high, p_ + i);
        numbers += static_cast<uint32_t>(run) + 1;
        i += run + static_cast<size_t>(VariableLengthOf(p_[i + run]));
      }
      while (i < segment) {
        i += static_cast<size_t>(VariableLengthOf(p_[i]));
        ++numbers;
      }
      // i may exceed segment by the tail of a number that continues in the
      // next block (or, in a damaged run, past the run's end).
      const size_t over = i - segment;
      p_ += segment;
      bytes -= static_cast<uint32_t>(segment);
      if (over > 0) {
        if (over > bytes) return false;
        if (!Skip(over)) return false;
        bytes -= static_cast<uint32_t>(over);
      }
    }
    count = numbers;
    return true;
  }

  // Decodes a run of `bytes` bytes of position deltas: out receives start +
  // each running sum, count their number. out must have room for `bytes`
  // values. Once a value passes limit the rest of the run is only checked
  // and passed over, so out may end with fewer values, the last of them
  // above limit (a phrase needs no value beyond its shortest character's
  // last). False when the run leaves the stream or its last number runs
  // past it, whether decoded or only checked.
  bool DecodeRun(uint32_t bytes, uint64_t start, uint64_t* out, size_t& count,
                 uint64_t limit = UINT64_MAX) {
    uint64_t value = start;
    size_t n = 0;
    while (bytes > 0) {
      if (value > limit) {
        uint32_t rest = 0;
        if (!CountNumbers(bytes, rest)) return false;
        break;
      }
      if (p_ == end_ && !Advance()) return false;
      const size_t available = static_cast<size_t>(end_ - p_);
      const size_t segment = available < bytes ? available : bytes;
      const unsigned char* p = p_;
      size_t i = 0;
      while (i + 8 <= segment) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if ((word & 0x8080808080808080ull) == 0) {  // eight one-byte numbers
          for (int k = 0; k < 8; ++k) {
            value += p[i + k];
            out[n + k] = value;
          }
          n += 8;
          i += 8;
          if (value > limit) break;
          continue;
        }
        const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[i]));
        value += Decode(p + i, length);
        out[n++] = value;
        i += length;
        if (value > limit) break;
      }
      bool straddles = false;
      // Without branching on the length while three bytes of the block are
      // left: short runs of mixed one- and two-byte numbers (a character a
      // few times on a page) would mispredict on most numbers.
      const size_t inBlock = static_cast<size_t>(end_ - p_);
      while (i < segment && i + 3 <= inBlock && value <= limit) {
        const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[i]));
        if (i + length > segment) {
          straddles = true;
          break;
        }
        value += DecodeThree(p + i, length);
        out[n++] = value;
        i += length;
      }
      while (!straddles && i < segment && value <= limit) {
        const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[i]));
        if (i + length > segment) {
          straddles = true;
          break;
        }
        value += Decode(p + i, length);
        out[n++] = value;
        i += length;
      }
      p_ += i;
      bytes -= static_cast<uint32_t>(i);
      if (straddles) {  // a number that goes on in the next block, or damage
        uint32_t delta;
        if (!ReadVariableAcrossBlocks(delta, &bytes)) return false;
        value += delta;
        out[n++] = value;
      }
    }
    count = n;
    return true;
  }

  // A run of at most kShortRun position bytes that lies in the current block
  // with two bytes to spare (the usual entry of a character on a page) can
  // be decoded by DecodeShortRun, without DecodeRun's set-up.
  static constexpr uint32_t kShortRun = 16;
  bool FitsShortRun(uint32_t bytes) const {
    return bytes <= kShortRun && static_cast<size_t>(end_ - p_) >= size_t{bytes} + 2;
  }
  // Only where FitsShortRun: as DecodeRun, without a limit; out needs room
  // for `bytes` values. False when the last number runs past the run.
  bool DecodeShortRun(uint32_t bytes, uint64_t start, uint64_t* out, size_t& count) {
    const unsigned char* p = p_;
    uint64_t value = start;
    size_t n = 0, i = 0;
    while (i < bytes) {
      const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[i]));
      value += DecodeThree(p + i, length);
      out[n++] = value;
      i += length;
    }
    if (i != bytes) return false;
    p_ += bytes;
    count = n;
    return true;
  }

  // Whether a run of `bytes` position bytes lies in the current block with
  // two bytes to spare, as FitsShortRun without its bound on the length.
  bool FitsInBlock(uint32_t bytes) const {
    return static_cast<size_t>(end_ - p_) >= size_t{bytes} + 2;
  }
  // Only where FitsInBlock: the positions p of the run with a position at
  // p + d for every d of a set, counted without keeping them. need holds
  // bit D (the largest d, below 64) and bit D - d for every other d; a
  // position is counted when the positions up to D before it hold every
  // bit of need, which it learns from the gaps between neighbours (the
  // numbers after the first): a gap of g moves every bit up by g. False
  // when the last number runs past the run.
  bool CountRepeats(uint32_t bytes, uint64_t need, uint32_t D, uint32_t& count) {
    const unsigned char* p = p_;
    const uint64_t window = D >= 63 ? ~uint64_t{0} : (uint64_t{2} << D) - 1;
    uint64_t seen = 0;  // bit k: a position k before the current one
    uint32_t i = 0, n = 0;
    while (i < bytes) {
      const uint32_t length = static_cast<uint32_t>(VariableLengthOf(p[i]));
      const uint32_t gap = DecodeThree(p + i, length);
      // The first number is a position, not a gap: nothing lies before it.
      seen = i == 0 || gap > D ? 1 : ((seen << gap) | 1) & window;
      n += (seen & need) == need;
      i += length;
    }
    if (i != bytes) return false;
    p_ += bytes;
    count = n;
    return true;
  }

  // Only where FitsShortRun: as CountNumbers, without its set-up.
  bool CountShortRun(uint32_t bytes, uint32_t& count) {
    const unsigned char* p = p_;
    uint32_t i = 0, n = 0;
    while (i < bytes) {
      i += static_cast<uint32_t>(VariableLengthOf(p[i]));
      ++n;
    }
    if (i != bytes) return false;
    p_ += bytes;
    count = n;
    return true;
  }

  static int VariableLengthOf(unsigned char first) { return VariableNumberLengthOf(first); }

  // The value of a number of length bytes at p (all readable).
  static uint32_t Decode(const unsigned char* p, uint32_t length) {
    return GetVariableNumber(p, length);
  }

 private:
  // Whether none of the n bytes at p has its top bit set.
  static bool AllBelow0x80(const unsigned char* p, size_t n) {
    uint64_t any = 0;
    if (n >= 8) {
      uint64_t word;
      size_t i = 0;
      for (; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        any |= word;
      }
      std::memcpy(&word, p + n - 8, 8);  // the last (overlapping) eight
      any |= word;
    } else {
      for (size_t i = 0; i < n; ++i) any |= p[i];
    }
    return (any & 0x8080808080808080ull) == 0;
  }

  // The value of a number of length bytes at p, reading three bytes (all
  // readable) whatever the length.
  static uint32_t DecodeThree(const unsigned char* p, uint32_t length) {
    const uint32_t three = (static_cast<uint32_t>(p[0]) << 16) |
                           (static_cast<uint32_t>(p[1]) << 8) | static_cast<uint32_t>(p[2]);
    static constexpr uint32_t kMask[4] = {0, 0x7F, 0x3FFF, 0x3FFFFF};
    return (three >> (8 * (3 - length))) & kMask[length];
  }

  // A number near the end of a block, taken byte by byte; with remaining, it
  // must lie within those bytes.
  POSTING_NOINLINE bool ReadVariableAcrossBlocks(uint32_t& value, uint32_t* remaining) {
    if (remaining != nullptr && *remaining == 0) return false;
    unsigned char b;
    if (!Next(b)) return false;
    const uint32_t length = static_cast<uint32_t>(VariableLengthOf(b));
    if (remaining != nullptr) {
      if (length > *remaining) return false;
      *remaining -= length;
    }
    value = b & (length == 1 ? 0x7Fu : 0x3Fu);
    for (uint32_t i = 1; i < length; ++i) {
      if (!Next(b)) return false;
      value = (value << 8) | b;
    }
    return true;
  }

  // Index of the first byte (in memory order) whose top bit is set in high,
  // which holds the top bits of the eight bytes at bytes.
  static size_t LowestSetByte(uint64_t high, const unsigned char* bytes) {
#if defined(__GNUC__) || defined(__clang__)
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
      return static_cast<size_t>(__builtin_ctzll(high)) / 8;
    }
#endif
    (void)high;
    size_t k = 0;
    while (bytes[k] < 0x80) ++k;
    return k;
  }

  bool Enter(uint32_t block) {
    if (block >= source_->blockCount || blocksEntered_ >= source_->blockCount) return false;
    ++blocksEntered_;
    const size_t start = static_cast<size_t>(block) * kBlockSize;
    const size_t stop = source_->size - start < kBlockSize ? source_->size : start + kBlockSize;
    block_ = block;
    p_ = source_->data + start;
    end_ = source_->data + stop;
    blockFull_ = stop - start == kBlockSize;
    return true;
  }

  // Follows the chain after the current block has been consumed.
  bool Advance() {
    if (!blockFull_) return false;  // the file ended inside this block
    if (source_->contiguous) return Enter(block_ + 1);
    if (block_ >= source_->chainLength) return false;
    return Enter(source_->nextBlock[block_]);
  }

  const PostingSource* source_ = nullptr;
  const unsigned char* p_ = nullptr;
  const unsigned char* end_ = nullptr;
  uint32_t block_ = 0;
  uint32_t blocksEntered_ = 0;  // blocks of this list so far
  bool blockFull_ = false;
};
