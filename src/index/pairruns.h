// The temporary run files of the pair writer: their segment format and a
// reader for one run's segments. Private to the pair writer (pairwriter.cpp
// writes the runs, pairmerge.cpp merges them).
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace pairruns {

// A segment in a run file: its head, five unsigned LEB128 numbers (the key's
// difference from the previous segment's key in the run, the first and the
// last recordIndex less the first, the number of entries, the number of
// bytes), then the bytes: the entries of which the first has no
// documentDelta (the segment's first recordIndex is in the head, so that the
// merge can encode it against the previous segment). Most pairs are rare, so
// most segments are a few bytes and a fixed head would be most of the file.
struct SegmentHead {
  uint64_t key = 0;
  uint32_t firstDocument = 0;
  uint32_t lastDocument = 0;
  uint32_t entryCount = 0;
  uint32_t byteCount = 0;
};

inline uint8_t* PutLeb(uint8_t* out, uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

// Seeks in a file that may pass 2 GB.
inline bool SeekTo(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// One run's segments of a set, read segment by segment during the merge
// through a buffer of its own (a segment is a few bytes; a stdio call per
// segment costs more than the bytes). The runs of a set share its file, so
// each buffer fill seeks to where this run goes on. The buffer keeps a whole
// head ahead whenever the run has one left, and zeros after its bytes, so
// that a head is read without asking for more after every byte.
class RunReader {
 public:
  RunReader(std::FILE* file, uint64_t begin, uint64_t end)
      : file_(file), next_(begin), end_(end), buffer_(kBufferSize + kMaxHeadBytes, 0) {}

  // The next segment's head; false at the end of the run or on a read error
  // (Failed() tells which).
  bool Next(SegmentHead& head) {
    if (filled_ - at_ < kMaxHeadBytes && !Fill()) return false;
    if (at_ == filled_) return false;  // the end of the run
    uint64_t delta, first, span, entries, bytes;
    const uint8_t* p = buffer_.data() + at_;
    // A head cut short reads the zeros after the bytes: it ends past them.
    if (!(p = Leb(p, delta)) || !(p = Leb(p, first)) || !(p = Leb(p, span)) ||
        !(p = Leb(p, entries)) || !(p = Leb(p, bytes)) || p > buffer_.data() + filled_) {
      failed_ = true;
      return false;
    }
    at_ = static_cast<size_t>(p - buffer_.data());
    key_ += delta;
    head.key = key_;
    head.firstDocument = static_cast<uint32_t>(first);
    head.lastDocument = static_cast<uint32_t>(first + span);
    head.entryCount = static_cast<uint32_t>(entries);
    head.byteCount = static_cast<uint32_t>(bytes);
    return true;
  }
  // The segment's bytes.
  bool Read(uint8_t* out, size_t count) {
    while (count > 0) {
      if (at_ == filled_ && (!Fill() || at_ == filled_)) return false;
      const size_t take = std::min(count, filled_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      count -= take;
    }
    return true;
  }
  // Passes over the segment's bytes.
  bool Skip(size_t count) {
    while (count > 0) {
      if (at_ == filled_ && (!Fill() || at_ == filled_)) return false;
      const size_t take = std::min(count, filled_ - at_);
      at_ += take;
      count -= take;
    }
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 16;
  static constexpr size_t kMaxLebBytes = 10;  // of a 64-bit number
  static constexpr size_t kMaxHeadBytes = 5 * kMaxLebBytes;

  // Moves the bytes not yet read to the front and reads what follows them;
  // false on a read error.
  bool Fill() {
    std::memmove(buffer_.data(), buffer_.data() + at_, filled_ - at_);
    filled_ -= at_;
    at_ = 0;
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(kBufferSize - filled_, end_ - next_));
    if (want > 0) {
      if (!SeekTo(file_, next_) || std::fread(buffer_.data() + filled_, 1, want, file_) != want) {
        failed_ = true;
        return false;
      }
      next_ += want;
      filled_ += want;
    }
    std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(filled_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(filled_ + kMaxHeadBytes), 0);
    return true;
  }
  // A number at p, which has kMaxLebBytes readable; the byte after it, or
  // null when it runs longer.
  static const uint8_t* Leb(const uint8_t* p, uint64_t& value) {
    value = 0;
    for (size_t k = 0; k < kMaxLebBytes; ++k) {
      const uint8_t byte = p[k];
      value |= uint64_t{byte & 0x7Fu} << (7 * k);
      if (byte < 0x80) return p + k + 1;
    }
    return nullptr;
  }

  std::FILE* file_;
  uint64_t next_, end_;
  std::vector<uint8_t> buffer_;
  size_t at_ = 0, filled_ = 0;
  uint64_t key_ = 0;
  bool failed_ = false;
};

inline std::string TemporaryError(const char* what) {
  return std::string("cannot ") + what +
         " a temporary file of the pair index: " + std::strerror(errno);
}

}  // namespace pairruns
