// The pair writer's last step: its runs merged, key by key, into each set's
// pair files (pairwriter.h; the format is in pairset.h).
#include "index/pairwriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <thread>
#include <utility>

#include "index/index.h"
#include "index/pairruns.h"
#include "index/pairset.h"
#include "index/writerfiles.h"

using indexwriting::kMaxVariableNumber;
using indexwriting::OutputFile;
using indexwriting::PutLittleEndian32;
using indexwriting::PutLittleEndian64;
using indexwriting::PutVariableNumber;
using pairruns::RunReader;
using pairruns::SegmentHead;
using pairruns::TemporaryError;

namespace {

// The runs' next segments in (key, run) order: a tournament of losers, in
// which taking the smallest and putting its run's next key in its place is
// one pass from the run's leaf to the root. A merge step per segment, and
// most segments are a few bytes: a binary heap's pop and push cost twice the
// comparisons. Each node holds key << runBits | run, so that a comparison is
// one of two numbers and a match is a minimum and a maximum, without
// branches: which run wins is a coin toss the processor cannot foresee.
class LoserTree {
 public:
  static constexpr uint64_t kEnd = UINT64_MAX;  // a run that has no more segments
  // Keys (with their set) are below 2^36; runs must fit in the rest.
  static constexpr int kKeyBits = 36;
  static constexpr size_t kMaxRuns = (size_t{1} << (63 - kKeyBits)) - 1;

  // keys: each run's first key, kEnd when it has none. At most kMaxRuns.
  explicit LoserTree(const std::vector<uint64_t>& keys)
      : count_(keys.size()),
        runBits_(std::max(1, static_cast<int>(std::bit_width(keys.size())))),
        nodes_(std::max<size_t>(count_, 1), kEnd) {
    if (count_ == 0) return;
    // Leaves at count_ + r, the node n over 2n and 2n + 1.
    std::vector<uint64_t> winners(2 * count_);
    for (size_t r = 0; r < count_; ++r) winners[count_ + r] = Value(keys[r], r);
    for (size_t n = count_ - 1; n >= 1; --n) {
      winners[n] = std::min(winners[2 * n], winners[2 * n + 1]);
      nodes_[n] = std::max(winners[2 * n], winners[2 * n + 1]);
    }
    nodes_[0] = winners[1];
  }
  size_t Top() const { return static_cast<size_t>(nodes_[0] & ((uint64_t{1} << runBits_) - 1)); }
  uint64_t TopKey() const {
    if (count_ == 0) return kEnd;
    const uint64_t key = nodes_[0] >> runBits_;
    return key == kEnd >> runBits_ ? kEnd : key;
  }
  // The top run goes on at key (kEnd when it has ended).
  void ReplaceTop(uint64_t key) {
    const size_t run = Top();
    uint64_t winner = Value(key, run);
    for (size_t n = (count_ + run) / 2; n >= 1; n /= 2) {
      const uint64_t node = nodes_[n];
      nodes_[n] = std::max(node, winner);
      winner = std::min(node, winner);
    }
    nodes_[0] = winner;
  }

 private:
  // An ended run (kEnd, shifted: all ones above the run) sorts after every
  // other, its number kept below.
  uint64_t Value(uint64_t key, size_t run) const { return key << runBits_ | run; }
  size_t count_;
  int runBits_;
  std::vector<uint64_t> nodes_;  // [0]: the winner
};

}  // namespace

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
  if (runs.runEnds.size() > LoserTree::kMaxRuns) {
    error = "too many runs of character pairs to merge";
    return false;
  }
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
  LoserTree next(firstKeys);  // equal keys in run order
  ChoosePaired(set);
  const std::vector<uint8_t>& paired = paired_[set];
  constexpr uint64_t kKeyMask = (uint64_t{1} << kSetShift) - 1;

  OutputFile header;
  OutputFile postings;
  uint8_t preamble[kPairHeaderSize] = {};
  std::memcpy(preamble, kPairMagic, sizeof kPairMagic);
  PutLittleEndian32(preamble + kPairVersionOffset, kPairVersion);
  const std::vector<uint64_t>& extended = extended_[set].keys;
  PutLittleEndian32(preamble + kPairExtendedCountOffset, static_cast<uint32_t>(extended.size()));
  PutLittleEndian64(preamble + kPairMainHeaderSizeOffset, files.mainHeaderSize);
  PutLittleEndian64(preamble + kPairMainPostingsSizeOffset, files.mainPostingsSize);
  if (!header.Open(files.header, error) || !postings.Open(files.postings, error) ||
      !header.Write(preamble, sizeof preamble, error)) {
    return false;
  }
  // Output through buffers of its own, for the same reason as the input.
  // A list is gathered whole in `list` first, because its skip samples go
  // in front of it.
  indexwriting::GrowingBytes postingBytes, headerBytes, list;
  std::vector<uint8_t> samples;
  constexpr size_t kFlushAt = size_t{1} << 20;
  uint64_t written = 0;  // bytes of pair postings so far
  // Run r's next segment to the top of the merge, or its end; false when
  // the run cannot be read.
  auto moveOn = [&](size_t r) {
    if (readers[r].Next(heads[r])) {
      next.ReplaceTop(heads[r].key);
    } else if (readers[r].Failed()) {
      return false;
    } else {
      next.ReplaceTop(LoserTree::kEnd);
    }
    return true;
  };
  while (next.TopKey() != LoserTree::kEnd) {
    const uint64_t key = next.TopKey();
    const uint64_t entryKey = key & kKeyMask;
    if (entryKey < kTripleKeyBase &&
        (paired[FirstKeyOfPair(entryKey)] & paired[SecondKeyOfPair(entryKey)]) == 0) {
      // A pair with a character that is not paired: not listed.
      while (next.TopKey() == key) {
        const size_t r = next.Top();
        if (!readers[r].Skip(heads[r].byteCount) || !moveOn(r)) {
          error = TemporaryError("read");
          return false;
        }
      }
      continue;
    }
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
        const uint64_t lastDue = (entries + head.entryCount - 1) / kPairSkipEvery * kPairSkipEvery;
        uint32_t document = head.firstDocument;
        uint64_t index = entries;
        for (size_t e = at; e + 2 < end && index <= lastDue; ++index) {
          const uint32_t length = static_cast<uint32_t>(PostingReader::VariableLengthOf(list[e]));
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
      if (!moveOn(r)) {
        error = TemporaryError("read");
        return false;
      }
    }
    if (list.size() > UINT32_MAX) samples.clear();  // offsets would not fit
    postingBytes.Append(samples.data(), samples.size());
    postingBytes.Append(list.data(), list.size());
    const uint64_t start = written + samples.size();
    written += samples.size() + list.size();
    if (postingBytes.size() >= kFlushAt) {
      if (!postings.Write(postingBytes.data(), postingBytes.size(), error)) return false;
      postingBytes.clear();
    }
    const size_t at = headerBytes.size();
    headerBytes.resize(at + kPairEntrySize);  // every byte is written below
    PutLittleEndian64(&headerBytes[at], entryKey);
    PutLittleEndian64(&headerBytes[at + kPairEntryStartOffset], start);
    PutLittleEndian32(&headerBytes[at + kPairEntryLastDocumentOffset], lastDocument);
    PutLittleEndian32(&headerBytes[at + kPairEntrySkipCountOffset],
                      static_cast<uint32_t>(samples.size() / kPairSkipSize));
    if (headerBytes.size() >= kFlushAt) {
      if (!header.Write(headerBytes.data(), headerBytes.size(), error)) return false;
      headerBytes.clear();
    }
  }
  if (!dropped_[set] && !WriteCharacterSamples(set, files, postings, postingBytes, header,
                                               headerBytes, kFlushAt, written, error)) {
    return false;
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
    headerBytes.Append(bytes, sizeof bytes);
  }
  return postings.Write(postingBytes.data(), postingBytes.size(), error) &&
         header.Write(headerBytes.data(), headerBytes.size(), error) && postings.Close(error) &&
         header.Close(error);
}

void PairIndexWriter::ChoosePaired(size_t set) {
  const std::vector<uint64_t>& counts = pairCounts_[set];
  uint64_t total = 0;
  for (const uint64_t count : counts) total += count;
  std::vector<uint8_t>& paired = paired_[set];
  paired.assign(kIndexKeySlots, 0);
  for (size_t k = 0; k < kIndexKeySlots; ++k) {
    paired[k] = pairedShare_ == 0 || (counts[k] > 0 && counts[k] * pairedShare_ >= total);
  }
}
