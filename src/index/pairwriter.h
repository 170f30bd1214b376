// PairIndexWriter: writes the character-pair sets beside the three index
// sets (the pair format is written down in pairset.h). Used by CIndexWriter.
//
// Every neighbouring pair of keyed characters of a set is one item (pair key,
// recordIndex, position of the first character), packed in 64 bits: the key
// above kLocalBits, and below them the recordIndex less the run's first and
// the position, split where the run's first document needs (positions take
// at least kMinPositionBits). A document that does not fit the run's split
// starts a new run. Items are gathered in a buffer of kRunItems. A full
// buffer goes to a thread of its own, which sorts it by key (a stable radix
// sort, so recordIndexes and positions stay ascending within a key), encodes
// one postingList segment per key and appends the segments to a temporary
// file per set, as one run; meanwhile the next buffer fills. Write merges
// each set's runs key by key (the two large sets on two threads): a key's
// segments follow each other in run
// order, which is document order, and only the first recordIndex of each
// segment is encoded again as a delta. Memory is two buffers, the sort's
// scratch and one read buffer per run, whatever the size of the collection.
// (The runs' format is in pairruns.h, the merge in pairmerge.cpp.)
//
// The triples of a set's most frequent pairs are items as well. Those pairs
// are chosen from the items of the first run (each pair listed in at least
// one of kTripleShare of that run's items of the set, the most frequent
// kMaxExtendedPairs of them); the first run's triples are taken from its
// items, which hold every neighbouring pair, and every later document gives
// its triples as it comes.
//
// Only the pairs of two paired characters are listed (pairset.h): the
// characters that are at least one of kPairedShare of the set's pair items
// (as a pair's first character), counted over the whole set as the runs are
// written; the merge passes over the other pairs' segments. A rare
// character's pairs are most of the distinct pairs and a large part of the
// bytes (at eight-fold, pairs with a character of at most 16 list blocks were
// 82 % of the pairs and 59 % of the pair files' bytes), while a phrase
// holding it is found from its short list. After the lists, the merge reads
// each paired character's list in the set's postings and writes its skip
// samples. (Choosing them from the first run, as the extended pairs are, let
// the dropped pairs skip the sort too, but left characters that are frequent
// only later in a collection unpaired.)
//
// A pair set the format cannot represent (a document delta beyond the
// largest variableNumber: more than four million documents) is not written,
// and a pair set left by an earlier build is removed: the search then reads
// the character lists, as it does for a collection without pairs.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "index/writerfiles.h"

class PairIndexWriter {
 public:
  static constexpr size_t kSetCount = 3;
  // Items gathered before a run is sorted and written (8 bytes each; three
  // buffers of them while a run is written).
  static constexpr size_t kRunItems = size_t{1} << 21;

  static constexpr uint32_t kNoPairKey = UINT32_MAX;

  PairIndexWriter();
  ~PairIndexWriter();
  PairIndexWriter(const PairIndexWriter&) = delete;
  PairIndexWriter& operator=(const PairIndexWriter&) = delete;

  // The keys of the set's keyed characters of document recordIndex, in
  // position order (keys[p] at position p). Documents come in ascending
  // recordIndex. A position without a character (a gap between sections)
  // holds kNoPairKey and is part of no pair or triple.
  void AddDocument(size_t set, uint32_t recordIndex, const uint32_t* keys, size_t count);

  // Share of the first run's items that makes a pair's triples listed.
  static constexpr size_t kTripleShare = 16384;
  // Share of a set's pair items that makes a character paired.
  static constexpr size_t kPairedShare = 2048;
  // Another share, for tests; 0 pairs every character.
  void SetPairedShare(size_t share) { pairedShare_ = share; }

  // Smaller runs, for tests of the merge.
  void SetRunItems(size_t items) { runItems_ = items; }

  // Where a set's pair files go, and the sizes of the index files they are
  // written beside (the stamp that ties them together).
  struct SetFiles {
    std::filesystem::path header;
    std::filesystem::path postings;
    // The index set's files, whose lists the character samples point into.
    std::filesystem::path indexHeader;
    std::filesystem::path indexPostings;
    uint64_t mainHeaderSize = 0;
    uint64_t mainPostingsSize = 0;
  };
  // Writes the pair files of the three sets. False with error on a file that
  // cannot be written or read back.
  bool Write(const SetFiles (&files)[kSetCount], std::string& error);

 private:
  static constexpr int kSetShift = 34;  // pair and triple keys are below 2^34
  // An item: (set << kSetShift | pair key) << kLocalBits | document less the
  // run's first << positionBits | position. Half the bytes of three fields
  // for the sort to move, which is most of its time.
  using Item = uint64_t;
  static constexpr int kLocalBits = 28;
  static constexpr Item kLocalMask = (Item{1} << kLocalBits) - 1;
  // key: set << kSetShift | pair or triple key; local: the low bits.
  static Item MakeItem(uint64_t key, uint64_t local) { return key << kLocalBits | local; }
  static uint64_t KeyOf(Item item) { return item >> kLocalBits; }
  static constexpr int kMinPositionBits = 16;
  // Where the run's items are split, fixed by its first document.
  struct RunLayout {
    uint32_t firstDocument = 0;
    int positionBits = kMinPositionBits;
  };

  // A set's temporary file: its segments of every run, run after run.
  struct SetRuns {
    std::FILE* file = nullptr;
    std::vector<uint64_t> runEnds;  // where each run's segments end
    uint64_t bytes = 0;
    indexwriting::GrowingBytes buffer;  // bytes not yet written
  };

  // Hands the gathered items to the flushing thread (after the previous
  // run is written).
  void StartRun();
  // Waits for the run being written; false with error when it failed.
  bool FinishRun(std::string& error);
  // The flushing thread's work: sorts pending_ and appends it as a run.
  bool WriteRun(std::string& error);
  bool AppendToSet(size_t set, const uint8_t* bytes, size_t count, bool drain, std::string& error);
  bool MergeSet(size_t set, const SetFiles& files, std::string& error);
  // Chooses each set's extended pairs from the items gathered so far and
  // adds their triples.
  void ChooseExtended();
  // Appends the samples of the set's paired characters' lists to the pair
  // postings (bytes written so far: written) and their entries to the header.
  // Either buffer goes to its file once it holds flushAt bytes.
  bool WriteCharacterSamples(size_t set, const SetFiles& files, indexwriting::OutputFile& postings,
                             indexwriting::GrowingBytes& postingBytes,
                             indexwriting::OutputFile& header,
                             indexwriting::GrowingBytes& headerBytes, size_t flushAt,
                             uint64_t& written, std::string& error);

  // A set's extended pairs, with a hash table for AddDocument's look-ups.
  struct Extended {
    std::vector<uint64_t> keys;  // ascending: a pair's index is its rank
    std::vector<uint64_t> slots;
    std::vector<uint16_t> ranks;
    std::vector<uint8_t> firstKeys;  // 1 for the first key of some extended pair
    int shift = 64;
    void Build();
    // The rank of a pair, or -1. Asked for every pair of every document.
    inline int Rank(uint32_t firstKey, uint32_t secondKey) const;
  };
  Extended extended_[kSetCount];
  bool chosen_ = false;
  // Per set and character key: its pair items so far (counted by the
  // flushing thread), and whether it is paired (chosen by the merge).
  std::vector<uint64_t> pairCounts_[kSetCount];
  std::vector<uint8_t> paired_[kSetCount];
  size_t pairedShare_ = kPairedShare;
  void ChoosePaired(size_t set);

  std::vector<Item> items_;    // being gathered
  RunLayout layout_;           // of items_
  std::vector<Item> pending_;  // being written by the flushing thread
  RunLayout pendingLayout_;
  std::vector<Item> sorted_;  // its sort's scratch
  std::vector<uint8_t> segment_;
  SetRuns sets_[kSetCount];
  size_t runItems_ = kRunItems;
  std::thread flusher_;
  std::string flushError_;                     // set by the flushing thread
  std::string runError_;                       // the first run that failed
  std::atomic<bool> dropped_[kSetCount] = {};  // the set cannot be represented
};
