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
// each buffer fill seeks to where this run goes on.
class RunReader {
 public:
  RunReader(std::FILE* file, uint64_t begin, uint64_t end)
      : file_(file), next_(begin), end_(end), buffer_(kBufferSize) {}

  // The next segment's head; false at the end of the run or on a read error
  // (Failed() tells which).
  bool Next(SegmentHead& head) {
    uint64_t delta, first, span, entries, bytes;
    if (filled_ - at_ >= kMaxHeadBytes) {
      // The whole head is in the buffer (nearly always): read without
      // asking for more after every byte.
      const uint8_t* p = buffer_.data() + at_;
      const uint8_t* const start = p;
      if (!(p = BufferedLeb(p, delta)) || !(p = BufferedLeb(p, first)) ||
          !(p = BufferedLeb(p, span)) || !(p = BufferedLeb(p, entries)) ||
          !(p = BufferedLeb(p, bytes))) {
        failed_ = true;
        return false;
      }
      at_ += static_cast<size_t>(p - start);
    } else {
      if (!Leb(delta)) return false;
      if (!Leb(first) || !Leb(span) || !Leb(entries) || !Leb(bytes)) {
        failed_ = true;
        return false;
      }
    }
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
      if (at_ == filled_ && !Fill()) return false;
      const size_t take = std::min(count, filled_ - at_);
      std::memcpy(out, buffer_.data() + at_, take);
      at_ += take;
      out += take;
      count -= take;
    }
    return true;
  }
  bool Failed() const { return failed_; }

 private:
  static constexpr size_t kBufferSize = size_t{1} << 16;
  bool Fill() {
    at_ = filled_ = 0;
    if (next_ >= end_) return false;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), end_ - next_));
    if (!SeekTo(file_, next_) || std::fread(buffer_.data(), 1, want, file_) != want) {
      failed_ = true;
      return false;
    }
    next_ += want;
    filled_ = want;
    return true;
  }
  static constexpr size_t kMaxLebBytes = 10;  // of a 64-bit number
  static constexpr size_t kMaxHeadBytes = 5 * kMaxLebBytes;
  // A number at p, which has kMaxLebBytes readable; the byte after it, or
  // null when it runs longer.
  static const uint8_t* BufferedLeb(const uint8_t* p, uint64_t& value) {
    value = 0;
    for (size_t k = 0; k < kMaxLebBytes; ++k) {
      const uint8_t byte = p[k];
      value |= uint64_t{byte & 0x7Fu} << (7 * k);
      if (byte < 0x80) return p + k + 1;
    }
    return nullptr;
  }
  bool Leb(uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at_ == filled_ && !Fill()) {
        if (shift != 0) failed_ = true;
        return false;
      }
      const uint8_t byte = buffer_[at_++];
      value |= uint64_t{byte & 0x7Fu} << shift;
      if (byte < 0x80) return true;
    }
    failed_ = true;
    return false;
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
