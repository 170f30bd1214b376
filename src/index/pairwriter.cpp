#include "index/pairwriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "index/index.h"
#include "index/pairset.h"
#include "index/writerfiles.h"

using indexwriting::kMaxPositionBytes;
using indexwriting::kMaxVariableNumber;
using indexwriting::OutputFile;
using indexwriting::PutLittleEndian32;
using indexwriting::PutLittleEndian64;
using indexwriting::PutVariableNumber;
using indexwriting::VariableNumberLength;

namespace {

// A segment in a run file: its head, five unsigned LEB128 numbers (the key's
// difference from the previous segment's key in the run, the first and the
// last recordIndex less the first, the number of entries, the number of
// bytes), then the bytes: the
// entries of which the first has no documentDelta (the segment's first
// recordIndex is in the head, so that the merge can encode it against the
// previous segment). Most pairs are rare, so most segments are a few bytes
// and a fixed head would be most of the file.
struct SegmentHead {
  uint64_t key = 0;
  uint32_t firstDocument = 0;
  uint32_t lastDocument = 0;
  uint32_t entryCount = 0;
  uint32_t byteCount = 0;
};

uint8_t* PutLeb(uint8_t* out, uint64_t value) {
  while (value >= 0x80) {
    *out++ = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  *out++ = static_cast<uint8_t>(value);
  return out;
}

// Seeks in a file that may pass 2 GB.
bool SeekTo(std::FILE* file, uint64_t offset) {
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
    if (!Leb(delta)) return false;
    if (!Leb(first) || !Leb(span) || !Leb(entries) || !Leb(bytes)) {
      failed_ = true;
      return false;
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

// The runs' next segments in (key, run) order: a tournament of losers, in
// which taking the smallest and putting its run's next key in its place is
// one pass from the run's leaf to the root. A merge step per segment, and
// most segments are a few bytes: a binary heap's pop and push cost twice the
// comparisons.
class LoserTree {
 public:
  static constexpr uint64_t kEnd = UINT64_MAX;  // a run that has no more segments

  explicit LoserTree(std::vector<uint64_t> keys)
      : keys_(std::move(keys)), count_(keys_.size()), losers_(std::max<size_t>(count_, 1), 0) {
    if (count_ == 0) return;
    // Leaves at count_ + r, the node n over 2n and 2n + 1.
    std::vector<size_t> winners(2 * count_);
    for (size_t r = 0; r < count_; ++r) winners[count_ + r] = r;
    for (size_t n = count_ - 1; n >= 1; --n) {
      const size_t a = winners[2 * n], b = winners[2 * n + 1];
      winners[n] = Before(a, b) ? a : b;
      losers_[n] = Before(a, b) ? b : a;
    }
    losers_[0] = count_ == 1 ? 0 : winners[1];
  }
  size_t Top() const { return losers_[0]; }
  uint64_t TopKey() const { return count_ == 0 ? kEnd : keys_[losers_[0]]; }
  // The top run goes on at key (kEnd when it has ended).
  void ReplaceTop(uint64_t key) {
    size_t winner = losers_[0];
    keys_[winner] = key;
    for (size_t n = (count_ + winner) / 2; n >= 1; n /= 2) {
      if (Before(losers_[n], winner)) std::swap(losers_[n], winner);
    }
    losers_[0] = winner;
  }

 private:
  bool Before(size_t a, size_t b) const {
    return keys_[a] < keys_[b] || (keys_[a] == keys_[b] && a < b);
  }
  std::vector<uint64_t> keys_;
  size_t count_;
  std::vector<size_t> losers_;  // [0]: the winner
};

std::string TemporaryError(const char* what) {
  return std::string("cannot ") + what +
         " a temporary file of the pair index: " + std::strerror(errno);
}

}  // namespace

PairIndexWriter::PairIndexWriter() = default;

PairIndexWriter::~PairIndexWriter() {
  if (flusher_.joinable()) flusher_.join();
  for (SetRuns& runs : sets_) {
    if (runs.file) std::fclose(runs.file);
  }
}

namespace {

constexpr uint64_t kFreeSlot = UINT64_MAX;

}  // namespace

void PairIndexWriter::Extended::Build() {
  size_t size = 16;
  while (size < 2 * keys.size()) size *= 2;
  shift = 64 - std::countr_zero(size);
  slots.assign(size, kFreeSlot);
  ranks.assign(size, 0);
  firstKeys.clear();
  for (size_t rank = 0; rank < keys.size(); ++rank) {
    const uint64_t key = keys[rank];
    size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> shift);
    while (slots[slot] != kFreeSlot) slot = (slot + 1) & (size - 1);
    slots[slot] = key;
    ranks[slot] = static_cast<uint16_t>(rank);
    const size_t first = static_cast<size_t>(key / 100000);
    if (firstKeys.size() <= first) firstKeys.resize(first + 1, 0);
    firstKeys[first] = 1;
  }
}

inline int PairIndexWriter::Extended::Rank(uint32_t firstKey, uint32_t secondKey) const {
  if (firstKey >= firstKeys.size() || firstKeys[firstKey] == 0) return -1;
  const uint64_t key = PairKey(firstKey, secondKey);
  const size_t mask = slots.size() - 1;
  for (size_t slot = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> shift);;
       slot = (slot + 1) & mask) {
    if (slots[slot] == key) return ranks[slot];
    if (slots[slot] == kFreeSlot) return -1;
  }
}

void PairIndexWriter::AddDocument(size_t set, uint32_t recordIndex, const uint32_t* keys,
                                  size_t count) {
  if (count < 2 || set >= kSetCount) return;
  const size_t pairs = count - 1;
  // A document's items stay in one run: the merge relies on a run holding
  // whole documents, so that segments of one key follow in document order.
  // (A run may pass runItems_ by the last document's triples, fewer than its
  // pairs.)
  if (items_.size() + pairs > runItems_ && !items_.empty()) {
    if (!chosen_) ChooseExtended();
    StartRun();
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
  const Extended& extended = extended_[set];
  if (!chosen_ || extended.keys.empty()) return;
  for (size_t p = 0; p + 2 < count; ++p) {
    const int rank = extended.Rank(keys[p], keys[p + 1]);
    if (rank >= 0) {
      items_.push_back(Item{setBits | TripleKey(static_cast<uint64_t>(rank), keys[p + 2]),
                            recordIndex, static_cast<uint32_t>(p)});
    }
  }
}

void PairIndexWriter::ChooseExtended() {
  chosen_ = true;
  constexpr uint64_t kKeyMask = (uint64_t{1} << kSetShift) - 1;
  std::vector<uint64_t> keys;
  for (size_t set = 0; set < kSetCount; ++set) {
    keys.clear();
    for (const Item& item : items_) {
      if ((item.key >> kSetShift) == set) keys.push_back(item.key & kKeyMask);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<size_t, uint64_t>> frequent;  // (count, pair)
    for (size_t i = 0; i < keys.size();) {
      size_t end = i + 1;
      while (end < keys.size() && keys[end] == keys[i]) ++end;
      const size_t n = end - i;
      if (n >= 2 && n * kTripleShare >= keys.size()) frequent.emplace_back(n, keys[i]);
      i = end;
    }
    if (frequent.size() > kMaxExtendedPairs) {
      std::nth_element(frequent.begin(), frequent.begin() + kMaxExtendedPairs, frequent.end(),
                       std::greater<>());
      frequent.resize(kMaxExtendedPairs);
    }
    Extended& extended = extended_[set];
    extended.keys.clear();
    for (const auto& [n, key] : frequent) extended.keys.push_back(key);
    std::sort(extended.keys.begin(), extended.keys.end());
    extended.Build();
  }
  // The triples of the items so far: an item's next one in the same
  // document of the same set holds the third key.
  static_assert(TripleKey(kMaxExtendedPairs - 1, 99999) < (uint64_t{1} << kSetShift));
  const size_t gathered = items_.size();
  for (size_t i = 0; i + 1 < gathered; ++i) {
    const Item item = items_[i];
    const Item next = items_[i + 1];
    if ((item.key ^ next.key) >> kSetShift != 0 || item.document != next.document ||
        next.position != item.position + 1) {
      continue;
    }
    const uint64_t pair = item.key & kKeyMask;
    const int rank = extended_[item.key >> kSetShift].Rank(static_cast<uint32_t>(pair / 100000),
                                                           static_cast<uint32_t>(pair % 100000));
    if (rank < 0) continue;
    const uint32_t third = static_cast<uint32_t>((next.key & kKeyMask) % 100000);
    items_.push_back(Item{(item.key & ~kKeyMask) | TripleKey(static_cast<uint64_t>(rank), third),
                          item.document, item.position});
  }
}

void PairIndexWriter::StartRun() {
  std::string error;
  if (!FinishRun(error) && runError_.empty()) runError_ = error;
  pending_.swap(items_);
  items_.clear();
  if (!runError_.empty()) {
    pending_.clear();  // nothing more is written once a run failed
    return;
  }
  flusher_ = std::thread([this] {
    try {
      WriteRun(flushError_);
    } catch (const std::bad_alloc&) {
      flushError_ = "out of memory while sorting the character pairs";
    }
  });
}

bool PairIndexWriter::FinishRun(std::string& error) {
  if (flusher_.joinable()) flusher_.join();
  if (flushError_.empty()) return true;
  error = flushError_;
  flushError_.clear();
  return false;
}

bool PairIndexWriter::AppendToSet(size_t set, const uint8_t* bytes, size_t count, bool drain,
                                  std::string& error) {
  SetRuns& runs = sets_[set];
  runs.buffer.insert(runs.buffer.end(), bytes, bytes + count);
  runs.bytes += count;
  if (!drain && runs.buffer.size() < (size_t{1} << 20)) return true;
  if (!runs.file) runs.file = std::tmpfile();
  if (!runs.file) {
    error = TemporaryError("create");
    return false;
  }
  if (std::fwrite(runs.buffer.data(), 1, runs.buffer.size(), runs.file) != runs.buffer.size()) {
    error = TemporaryError("write");
    return false;
  }
  runs.buffer.clear();
  return true;
}

bool PairIndexWriter::WriteRun(std::string& error) {
  const size_t n = pending_.size();
  // Stable least-significant-digit radix sort on the 36 key bits, 12 at a
  // time: the items arrive in (recordIndex, position) order, which each pass
  // keeps within equal digits.
  constexpr int kDigitBits = 12;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  constexpr uint64_t kMask = kBuckets - 1;
  sorted_.resize(n);
  std::vector<size_t> counts(3 * kBuckets, 0);
  for (const Item& item : pending_) {
    ++counts[item.key & kMask];
    ++counts[kBuckets + ((item.key >> kDigitBits) & kMask)];
    ++counts[2 * kBuckets + ((item.key >> (2 * kDigitBits)) & kMask)];
  }
  Item* from = pending_.data();
  Item* to = sorted_.data();
  for (int d = 0; d < 3; ++d) {
    size_t* bucket = counts.data() + d * kBuckets;
    size_t total = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      const size_t c = bucket[b];
      bucket[b] = total;
      total += c;
    }
    const int shift = d * kDigitBits;
    for (size_t i = 0; i < n; ++i) {
      const Item& item = from[i];
      to[bucket[(item.key >> shift) & kMask]++] = item;
    }
    std::swap(from, to);
  }
  // After three passes the sorted items are where `from` points.

  uint64_t previousKey = 0;
  size_t currentSet = kSetCount;
  for (size_t i = 0; i < n;) {
    const uint64_t key = from[i].key;
    size_t end = i;
    while (end < n && from[end].key == key) ++end;
    const size_t set = static_cast<size_t>(key >> kSetShift);
    if (set != currentSet) {
      currentSet = set;
      previousKey = 0;  // each set's part of a run starts its keys afresh
    }
    // Worst case per item: a 3-byte position, plus a 3-byte delta and a
    // 2-byte count per document; and the segment's head.
    segment_.resize(50 + 8 * (end - i));
    uint8_t* const body = segment_.data() + 50;
    uint8_t* out = body;
    uint32_t previousDocument = from[i].document;
    uint64_t entryCount = 0;
    for (size_t a = i; a < end; ++entryCount) {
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
    uint8_t head[50];
    uint8_t* h = PutLeb(head, key - previousKey);
    h = PutLeb(h, from[i].document);
    h = PutLeb(h, previousDocument - from[i].document);
    h = PutLeb(h, entryCount);
    h = PutLeb(h, static_cast<uint64_t>(out - body));
    previousKey = key;
    // The head goes right before the body, so that both are one append.
    const size_t headBytes = static_cast<size_t>(h - head);
    std::memcpy(body - headBytes, head, headBytes);
    if (!AppendToSet(set, body - headBytes, static_cast<size_t>(out - body) + headBytes, false,
                     error)) {
      return false;
    }
    i = end;
  }
  for (size_t set = 0; set < kSetCount; ++set) {
    if (!AppendToSet(set, nullptr, 0, true, error)) return false;
    sets_[set].runEnds.push_back(sets_[set].bytes);
  }
  return true;
}

bool PairIndexWriter::Write(const SetFiles (&files)[kSetCount], std::string& error) {
  if (!FinishRun(error)) return false;
  if (!runError_.empty()) {
    error = runError_;
    return false;
  }
  if (!items_.empty()) {
    if (!chosen_) ChooseExtended();
    StartRun();
    if (!FinishRun(error)) return false;
  }
  for (SetRuns& runs : sets_) {
    if (runs.file && std::fflush(runs.file) != 0) {
      error = TemporaryError("write");
      return false;
    }
  }
  // The two large sets, the full one and the main-text one, are merged at
  // the same time; the annotations after the main text.
  std::string fullError;
  bool fullWritten = false;
  std::thread full([&] {
    try {
      fullWritten = MergeSet(indexKindFull, files[indexKindFull], fullError);
    } catch (const std::bad_alloc&) {
      fullError = "out of memory while merging the character pairs";
    }
  });
  bool others = false;
  try {
    others = MergeSet(indexKindMain, files[indexKindMain], error) &&
             MergeSet(indexKindNotes, files[indexKindNotes], error);
  } catch (const std::bad_alloc&) {
    error = "out of memory while merging the character pairs";
  }
  full.join();
  if (!others) return false;
  if (!fullWritten) {
    error = fullError;
    return false;
  }
  // The runs stay: documents added after this go to new runs, and a later
  // Write merges them all again.
  return true;
}

bool PairIndexWriter::MergeSet(size_t set, const SetFiles& files, std::string& error) {
  SetRuns& runs = sets_[set];
  std::error_code ec;
  if (dropped_[set]) {
    // An older pair set must not stay beside the new index.
    std::filesystem::remove(files.header, ec);
    std::filesystem::remove(files.postings, ec);
    return true;
  }
  std::vector<RunReader> readers;
  std::vector<SegmentHead> heads(runs.runEnds.size());
  readers.reserve(runs.runEnds.size());
  std::vector<uint64_t> firstKeys(runs.runEnds.size(), LoserTree::kEnd);
  for (size_t r = 0; r < runs.runEnds.size(); ++r) {
    readers.emplace_back(runs.file, r == 0 ? 0 : runs.runEnds[r - 1], runs.runEnds[r]);
    if (readers[r].Next(heads[r])) {
      firstKeys[r] = heads[r].key;
    } else if (readers[r].Failed()) {
      error = TemporaryError("read");
      return false;
    }
  }
  LoserTree next(std::move(firstKeys));  // equal keys in run order

  OutputFile header;
  OutputFile postings;
  uint8_t preamble[kPairHeaderSize] = {};
  std::memcpy(preamble, kPairMagic, sizeof kPairMagic);
  PutLittleEndian32(preamble + 8, kPairVersion);
  const std::vector<uint64_t>& extended = extended_[set].keys;
  PutLittleEndian32(preamble + 12, static_cast<uint32_t>(extended.size()));
  PutLittleEndian64(preamble + 16, files.mainHeaderSize);
  PutLittleEndian64(preamble + 24, files.mainPostingsSize);
  if (!header.Open(files.header, error) || !postings.Open(files.postings, error) ||
      !header.Write(preamble, sizeof preamble, error)) {
    return false;
  }
  // Output through buffers of its own, for the same reason as the input.
  // A list is gathered whole in `list` first, because its skip samples go
  // in front of it.
  std::vector<uint8_t> postingBytes, headerBytes, list, samples;
  constexpr size_t kFlushAt = size_t{1} << 20;
  uint64_t written = 0;  // bytes of pair postings so far
  while (next.TopKey() != LoserTree::kEnd) {
    const uint64_t key = next.TopKey();
    uint32_t lastDocument = 0;
    uint64_t entries = 0;
    bool first = true;
    list.clear();
    samples.clear();
    while (next.TopKey() == key) {
      const size_t r = next.Top();
      const SegmentHead& head = heads[r];
      const uint32_t delta = first ? head.firstDocument : head.firstDocument - lastDocument;
      if (delta > kMaxVariableNumber) dropped_[set] = true;
      const size_t at = list.size();
      list.resize(at + 3 + head.byteCount);
      uint8_t* out = PutVariableNumber(list.data() + at, delta);
      if (!readers[r].Read(out, head.byteCount)) {
        error = TemporaryError("read");
        return false;
      }
      const size_t end = static_cast<size_t>(out - list.data()) + head.byteCount;
      list.resize(end);
      // A sample is due at entries 32, 64, ...: the segment's entries are
      // walked (documentDelta, the 16-bit count, that many bytes of
      // positions) only up to the last one due in it. Most segments, those
      // of rare pairs, hold none.
      const uint64_t firstDue =
          entries == 0 ? kPairSkipEvery
                       : (entries + kPairSkipEvery - 1) / kPairSkipEvery * kPairSkipEvery;
      if (firstDue < entries + head.entryCount) {
        const uint64_t lastDue =
            (entries + head.entryCount - 1) / kPairSkipEvery * kPairSkipEvery;
        uint32_t document = head.firstDocument;
        uint64_t index = entries;
        for (size_t e = at; e + 2 < end && index <= lastDue; ++index) {
          const uint32_t length =
              static_cast<uint32_t>(PostingReader::VariableLengthOf(list[e]));
          if (index != entries) document += PostingReader::Decode(&list[e], length);
          const size_t count = e + length;
          if (index % kPairSkipEvery == 0 && index != 0) {
            uint8_t sample[kPairSkipSize];
            PutLittleEndian32(sample, document);
            PutLittleEndian32(sample + 4, static_cast<uint32_t>(count));
            samples.insert(samples.end(), sample, sample + sizeof sample);
          }
          e = count + 2 + (size_t{list[count]} | size_t{list[count + 1]} << 8);
        }
      }
      entries += head.entryCount;
      lastDocument = head.lastDocument;
      first = false;
      if (readers[r].Next(heads[r])) {
        next.ReplaceTop(heads[r].key);
      } else if (readers[r].Failed()) {
        error = TemporaryError("read");
        return false;
      } else {
        next.ReplaceTop(LoserTree::kEnd);
      }
    }
    if (list.size() > UINT32_MAX) samples.clear();  // offsets would not fit
    postingBytes.insert(postingBytes.end(), samples.begin(), samples.end());
    postingBytes.insert(postingBytes.end(), list.begin(), list.end());
    const uint64_t start = written + samples.size();
    written += samples.size() + list.size();
    if (postingBytes.size() >= kFlushAt) {
      if (!postings.Write(postingBytes.data(), postingBytes.size(), error)) return false;
      postingBytes.clear();
    }
    const size_t at = headerBytes.size();
    headerBytes.resize(at + kPairEntrySize, 0);
    PutLittleEndian64(&headerBytes[at], key & ((uint64_t{1} << kSetShift) - 1));
    PutLittleEndian64(&headerBytes[at + 8], start);
    PutLittleEndian32(&headerBytes[at + 16], lastDocument);
    PutLittleEndian32(&headerBytes[at + 20], static_cast<uint32_t>(samples.size() / kPairSkipSize));
    if (headerBytes.size() >= kFlushAt) {
      if (!header.Write(headerBytes.data(), headerBytes.size(), error)) return false;
      headerBytes.clear();
    }
  }
  if (dropped_[set]) {
    // Found only in the merge: what was written is left unfinished (the
    // files' destructors remove it), and an older pair set goes.
    std::filesystem::remove(files.header, ec);
    std::filesystem::remove(files.postings, ec);
    return true;
  }
  for (const uint64_t key : extended) {
    uint8_t bytes[8];
    PutLittleEndian64(bytes, key);
    headerBytes.insert(headerBytes.end(), bytes, bytes + sizeof bytes);
  }
  return postings.Write(postingBytes.data(), postingBytes.size(), error) &&
         header.Write(headerBytes.data(), headerBytes.size(), error) && postings.Close(error) &&
         header.Close(error);
}
