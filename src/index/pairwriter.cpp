#include "index/pairwriter.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <queue>
#include <utility>

#include "index/index.h"
#include "index/pairset.h"
#include "index/writerfiles.h"

using indexwriting::kMaxPositionBytes;
using indexwriting::kMaxVariableNumber;
using indexwriting::OutputFile;
using indexwriting::PutVariableNumber;
using indexwriting::VariableNumberLength;

namespace {

// A segment in a run file: its head, then byteCount bytes of entries of
// which the first has no documentDelta (the segment's first recordIndex is in
// the head, so that the merge can encode it against the previous segment).
struct SegmentHead {
  uint64_t key;
  uint32_t firstDocument;
  uint32_t lastDocument;
  uint32_t byteCount;
  uint32_t unused;
};
static_assert(sizeof(SegmentHead) == 24);

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
void Put64(uint8_t* at, uint64_t value) {
  for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// One run file read segment by segment during the merge.
struct RunReader {
  std::FILE* file = nullptr;
  SegmentHead head{};
  bool Next() { return std::fread(&head, sizeof head, 1, file) == 1; }
};

}  // namespace

PairIndexWriter::PairIndexWriter() = default;

PairIndexWriter::~PairIndexWriter() {
  for (std::FILE* run : runs_) std::fclose(run);
}

void PairIndexWriter::AddDocument(size_t set, uint32_t recordIndex, const uint32_t* keys,
                                  size_t count) {
  if (count < 2 || set >= kSetCount || dropped_[set]) return;
  const size_t pairs = count - 1;
  // A document's items stay in one run: the merge relies on a run holding
  // whole documents, so that segments of one key follow in document order.
  if (items_.size() + pairs > runItems_ && !items_.empty() && runError_.empty()) {
    std::string error;
    if (!FlushRun(error)) runError_ = error;
  }
  const uint64_t setBits = static_cast<uint64_t>(set) << kSetShift;
  const size_t start = items_.size();
  items_.resize(start + pairs);
  Item* out = items_.data() + start;
  for (size_t p = 0; p < pairs; ++p) {
    out[p].key = setBits | PairKey(keys[p], keys[p + 1]);
    out[p].document = recordIndex;
    out[p].position = static_cast<uint32_t>(p);
  }
}

bool PairIndexWriter::FlushRun(std::string& error) {
  const size_t n = items_.size();
  // Stable least-significant-digit radix sort on the 36 key bits, 12 at a
  // time: the items arrive in (recordIndex, position) order, which each pass
  // keeps within equal digits.
  constexpr int kDigitBits = 12;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  sorted_.resize(n);
  std::vector<size_t> counts(3 * kBuckets, 0);
  for (const Item& item : items_) {
    for (int d = 0; d < 3; ++d)
      ++counts[d * kBuckets + ((item.key >> (d * kDigitBits)) & (kBuckets - 1))];
  }
  Item* from = items_.data();
  Item* to = sorted_.data();
  for (int d = 0; d < 3; ++d) {
    size_t* bucket = counts.data() + d * kBuckets;
    size_t total = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      const size_t c = bucket[b];
      bucket[b] = total;
      total += c;
    }
    for (size_t i = 0; i < n; ++i) {
      const Item& item = from[i];
      to[bucket[(item.key >> (d * kDigitBits)) & (kBuckets - 1)]++] = item;
    }
    std::swap(from, to);
  }
  // After three passes the sorted items are in sorted_ (from points there).

  std::FILE* run = std::tmpfile();
  if (!run) {
    error =
        std::string("cannot create a temporary file for the pair index: ") + std::strerror(errno);
    return false;
  }
  runs_.push_back(run);
  for (size_t i = 0; i < n;) {
    const uint64_t key = from[i].key;
    size_t end = i;
    while (end < n && from[end].key == key) ++end;
    const size_t set = static_cast<size_t>(key >> kSetShift);
    // Worst case per item: a 3-byte position, plus a 3-byte delta and a
    // 2-byte count per document.
    segment_.resize(8 * (end - i));
    uint8_t* out = segment_.data();
    uint32_t previousDocument = from[i].document;
    for (size_t a = i; a < end;) {
      const uint32_t document = from[a].document;
      size_t b = a;
      size_t positionBytes = 0;
      uint32_t previous = 0;
      for (; b < end && from[b].document == document; ++b) {
        positionBytes += VariableNumberLength(from[b].position - previous);
        previous = from[b].position;
      }
      if (a != i) {
        const uint32_t delta = document - previousDocument;
        if (delta > kMaxVariableNumber) dropped_[set] = true;
        out = PutVariableNumber(out, delta);
      }
      // A pair's positions are some of its first character's, whose bytes
      // the index writer has checked; a number's length grows no faster
      // than the sum of two, so this holds, and is checked all the same.
      if (positionBytes > kMaxPositionBytes) dropped_[set] = true;
      *out++ = static_cast<uint8_t>(positionBytes & 0xFF);
      *out++ = static_cast<uint8_t>(positionBytes >> 8);
      previous = 0;
      for (size_t k = a; k < b; ++k) {
        out = PutVariableNumber(out, from[k].position - previous);
        previous = from[k].position;
      }
      previousDocument = document;
      a = b;
    }
    const SegmentHead head{key, from[i].document, previousDocument,
                           static_cast<uint32_t>(out - segment_.data()), 0};
    if (std::fwrite(&head, sizeof head, 1, run) != 1 ||
        std::fwrite(segment_.data(), 1, head.byteCount, run) != head.byteCount) {
      error =
          std::string("cannot write a temporary file of the pair index: ") + std::strerror(errno);
      return false;
    }
    i = end;
  }
  if (std::fflush(run) != 0) {
    error = std::string("cannot write a temporary file of the pair index: ") + std::strerror(errno);
    return false;
  }
  items_.clear();
  return true;
}

bool PairIndexWriter::Write(const SetFiles (&files)[kSetCount], std::string& error) {
  if (!runError_.empty()) {
    error = runError_;
    return false;
  }
  if (!items_.empty() && !FlushRun(error)) return false;
  // The sort's buffers are not needed any more.
  std::vector<Item>().swap(items_);
  std::vector<Item>().swap(sorted_);

  std::vector<RunReader> readers(runs_.size());
  using Next = std::pair<uint64_t, size_t>;  // (key, run): equal keys in run order
  std::priority_queue<Next, std::vector<Next>, std::greater<Next>> heap;
  for (size_t r = 0; r < runs_.size(); ++r) {
    readers[r].file = runs_[r];
    std::rewind(runs_[r]);
    if (readers[r].Next()) heap.emplace(readers[r].head.key, r);
  }

  for (size_t set = 0; set < kSetCount; ++set) {
    std::error_code ec;
    if (dropped_[set]) {
      // Its segments are passed over; an older pair set must not stay.
      std::filesystem::remove(files[set].header, ec);
      std::filesystem::remove(files[set].postings, ec);
    }
    OutputFile header;
    OutputFile postings;
    if (!dropped_[set]) {
      uint8_t preamble[kPairHeaderSize] = {};
      std::memcpy(preamble, kPairMagic, sizeof kPairMagic);
      Put32(preamble + 8, kPairVersion);
      Put64(preamble + 16, files[set].mainHeaderSize);
      Put64(preamble + 24, files[set].mainPostingsSize);
      if (!header.Open(files[set].header, error) || !postings.Open(files[set].postings, error) ||
          !header.Write(preamble, sizeof preamble, error)) {
        return false;
      }
    }
    uint64_t written = 0;  // bytes of pair postings so far
    while (!heap.empty() && (heap.top().first >> kSetShift) == set) {
      const uint64_t key = heap.top().first;
      uint64_t start = written;
      uint32_t lastDocument = 0;
      bool first = true;
      while (!heap.empty() && heap.top().first == key) {
        const size_t r = heap.top().second;
        heap.pop();
        RunReader& reader = readers[r];
        const SegmentHead head = reader.head;
        segment_.resize(3 + head.byteCount);
        const uint32_t delta = first ? head.firstDocument : head.firstDocument - lastDocument;
        if (delta > kMaxVariableNumber) dropped_[set] = true;
        const size_t deltaBytes =
            static_cast<size_t>(PutVariableNumber(segment_.data(), delta) - segment_.data());
        if (std::fread(segment_.data() + deltaBytes, 1, head.byteCount, reader.file) !=
            head.byteCount) {
          error = "cannot read a temporary file of the pair index back";
          return false;
        }
        if (!dropped_[set] &&
            !postings.Write(segment_.data(), deltaBytes + head.byteCount, error)) {
          return false;
        }
        written += deltaBytes + head.byteCount;
        lastDocument = head.lastDocument;
        first = false;
        if (reader.Next()) heap.emplace(reader.head.key, r);
      }
      if (dropped_[set]) continue;
      uint8_t entry[kPairEntrySize] = {};
      Put64(entry, key & ((uint64_t{1} << kSetShift) - 1));
      Put64(entry + 8, start);
      Put32(entry + 16, lastDocument);
      if (!header.Write(entry, sizeof entry, error)) return false;
    }
    if (dropped_[set]) {
      // Found only now, in the merge: what was written is left unfinished
      // (the files' destructors remove it), and an older pair set goes.
      std::filesystem::remove(files[set].header, ec);
      std::filesystem::remove(files[set].postings, ec);
      continue;
    }
    if (!postings.Close(error) || !header.Close(error)) return false;
  }
  // The runs stay: documents added after this go to new runs, and a later
  // Write merges them all again.
  return true;
}
