#include "index/pairwriter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <thread>
#include <utility>

#include "index/pairruns.h"
#include "index/pairset.h"
#include "index/writerfiles.h"

using indexwriting::kMaxPositionBytes;
using indexwriting::kMaxVariableNumber;
using indexwriting::PutVariableNumber;
using indexwriting::VariableNumberLength;
using pairruns::PutLeb;
using pairruns::TemporaryError;

PairIndexWriter::PairIndexWriter() {
  for (std::vector<uint64_t>& counts : pairCounts_) counts.assign(kIndexKeySlots, 0);
}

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
    const size_t first = FirstKeyOfPair(key);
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
  // The positions of the items are 0 .. pairs - 1; beyond the largest
  // variableNumber the set cannot be written (the index writer refuses such
  // a document before it comes here).
  if (pairs - 1 > kMaxVariableNumber) {
    dropped_[set] = true;
    return;
  }
  const int positionBits = std::max(kMinPositionBits, static_cast<int>(std::bit_width(pairs - 1)));
  // A document's items of a set stay in one run: the merge relies on a run
  // holding whole documents, so that segments of one key follow in document
  // order. (A run may pass runItems_ by the last document's triples, fewer
  // than its pairs.) A document that does not fit the run's split (its
  // positions, or its distance from the run's first document) starts a new
  // run.
  if (!items_.empty() &&
      (items_.size() + pairs > runItems_ || positionBits > layout_.positionBits ||
       (recordIndex - layout_.firstDocument) >> (kLocalBits - layout_.positionBits) != 0)) {
    if (!chosen_) ChooseExtended();
    StartRun();
  }
  if (items_.empty()) layout_ = {recordIndex, positionBits};
  const uint64_t local = uint64_t{recordIndex - layout_.firstDocument} << layout_.positionBits;
  const uint64_t setBits = static_cast<uint64_t>(set) << kSetShift;
  const size_t start = items_.size();
  items_.resize(start + pairs);
  Item* out = items_.data() + start;
  size_t made = 0;
  for (size_t p = 0; p < pairs; ++p) {
    if (keys[p] == kNoPairKey || keys[p + 1] == kNoPairKey) continue;
    out[made++] = MakeItem(setBits | PairKey(keys[p], keys[p + 1]), local | p);
  }
  items_.resize(start + made);
  const Extended& extended = extended_[set];
  if (!chosen_ || extended.keys.empty()) return;
  for (size_t p = 0; p + 2 < count; ++p) {
    if (keys[p] == kNoPairKey || keys[p + 1] == kNoPairKey || keys[p + 2] == kNoPairKey) continue;
    const int rank = extended.Rank(keys[p], keys[p + 1]);
    if (rank >= 0) {
      items_.push_back(
          MakeItem(setBits | TripleKey(static_cast<uint64_t>(rank), keys[p + 2]), local | p));
    }
  }
}

void PairIndexWriter::ChooseExtended() {
  chosen_ = true;
  constexpr uint64_t kKeyMask = (uint64_t{1} << kSetShift) - 1;
  std::vector<uint64_t> keys;
  for (size_t set = 0; set < kSetCount; ++set) {
    keys.clear();
    for (const Item item : items_) {
      const uint64_t key = KeyOf(item);
      if ((key >> kSetShift) == set) keys.push_back(key & kKeyMask);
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
  static_assert(TripleKey(kMaxExtendedPairs - 1, kIndexKeySlots - 1) < (uint64_t{1} << kSetShift));
  // (Within a run, the low kLocalBits of neighbouring items of one
  // document differ by one; a document's first position is never the
  // next of another's.)
  const size_t gathered = items_.size();
  for (size_t i = 0; i + 1 < gathered; ++i) {
    const Item item = items_[i];
    const Item next = items_[i + 1];
    const uint64_t key = KeyOf(item);
    const uint64_t nextKey = KeyOf(next);
    if ((key ^ nextKey) >> kSetShift != 0 || (next & kLocalMask) != (item & kLocalMask) + 1 ||
        ((next & kLocalMask) & ((Item{1} << layout_.positionBits) - 1)) == 0) {
      continue;
    }
    const uint64_t pair = key & kKeyMask;
    const int rank = extended_[key >> kSetShift].Rank(FirstKeyOfPair(pair), SecondKeyOfPair(pair));
    if (rank < 0) continue;
    const uint32_t third = SecondKeyOfPair(nextKey & kKeyMask);
    items_.push_back(MakeItem((key & ~kKeyMask) | TripleKey(static_cast<uint64_t>(rank), third),
                              item & kLocalMask));
  }
}

void PairIndexWriter::StartRun() {
  std::string error;
  if (!FinishRun(error) && runError_.empty()) runError_ = error;
  pending_.swap(items_);
  pendingLayout_ = layout_;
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
  runs.buffer.Append(bytes, count);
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
  if (n > UINT32_MAX) {  // the counts below are 32-bit
    error = "too many character pairs in one run";
    return false;
  }
  // Stable least-significant-digit radix sort on the 36 key bits above
  // kLocalBits, 12 at a time: the items arrive in (recordIndex, position)
  // order, which each pass keeps within equal digits.
  constexpr int kDigitBits = 12;
  constexpr size_t kBuckets = size_t{1} << kDigitBits;
  constexpr uint64_t kMask = kBuckets - 1;
  static_assert(kLocalBits + 3 * kDigitBits == 64);
  sorted_.resize(n);
  std::vector<uint32_t> counts(3 * kBuckets, 0);
  for (const Item item : pending_) {
    ++counts[(item >> kLocalBits) & kMask];
    ++counts[kBuckets + ((item >> (kLocalBits + kDigitBits)) & kMask)];
    ++counts[2 * kBuckets + (item >> (kLocalBits + 2 * kDigitBits))];
  }
  Item* from = pending_.data();
  Item* to = sorted_.data();
  for (int d = 0; d < 3; ++d) {
    uint32_t* bucket = counts.data() + d * kBuckets;
    uint32_t total = 0;
    for (size_t b = 0; b < kBuckets; ++b) {
      const uint32_t c = bucket[b];
      bucket[b] = total;
      total += c;
    }
    const int shift = kLocalBits + d * kDigitBits;
    for (size_t i = 0; i < n; ++i) {
      const Item item = from[i];
      to[bucket[(item >> shift) & kMask]++] = item;
    }
    std::swap(from, to);
  }
  // After three passes the sorted items are where `from` points.
  const RunLayout layout = pendingLayout_;
  const uint64_t positionMask = (uint64_t{1} << layout.positionBits) - 1;
  const auto documentOf = [&](Item item) {
    return layout.firstDocument + static_cast<uint32_t>((item & kLocalMask) >> layout.positionBits);
  };
  const auto positionOf = [&](Item item) { return static_cast<uint32_t>(item & positionMask); };

  uint64_t previousKey = 0;
  size_t currentSet = kSetCount;
  for (size_t i = 0; i < n;) {
    const uint64_t key = KeyOf(from[i]);
    size_t end = i;
    while (end < n && KeyOf(from[end]) == key) ++end;
    const size_t set = static_cast<size_t>(key >> kSetShift);
    if (set != currentSet) {
      currentSet = set;
      previousKey = 0;  // each set's part of a run starts its keys afresh
    }
    const uint64_t pairKey = key & ((uint64_t{1} << kSetShift) - 1);
    if (pairKey < kTripleKeyBase) pairCounts_[set][FirstKeyOfPair(pairKey)] += end - i;
    // Worst case per item: a 3-byte position, plus a 3-byte delta and a
    // 2-byte count per document; and the segment's head.
    segment_.resize(50 + 8 * (end - i));
    uint8_t* const body = segment_.data() + 50;
    uint8_t* out = body;
    uint32_t previousDocument = documentOf(from[i]);
    uint64_t entryCount = 0;
    for (size_t a = i; a < end; ++entryCount) {
      const uint32_t document = documentOf(from[a]);
      size_t b = a;
      size_t positionBytes = 0;
      uint32_t previous = 0;
      for (; b < end && documentOf(from[b]) == document; ++b) {
        positionBytes += VariableNumberLength(positionOf(from[b]) - previous);
        previous = positionOf(from[b]);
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
        out = PutVariableNumber(out, positionOf(from[k]) - previous);
        previous = positionOf(from[k]);
      }
      previousDocument = document;
      a = b;
    }
    uint8_t head[50];
    uint8_t* h = PutLeb(head, key - previousKey);
    h = PutLeb(h, documentOf(from[i]));
    h = PutLeb(h, previousDocument - documentOf(from[i]));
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
