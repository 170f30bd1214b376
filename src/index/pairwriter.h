// PairIndexWriter: writes the character-pair sets beside the three index
// sets (the pair format is written down in pairset.h). Used by CIndexWriter.
//
// Every neighbouring pair of keyed characters of a set is one item (pair key,
// recordIndex, position of the first character). Items are gathered in a
// buffer of kRunItems; a full buffer is sorted by key (a stable radix sort,
// so recordIndexes and positions stay ascending within a key), encoded as one
// postingList segment per key and appended to a temporary run file. Write
// merges the runs key by key: a key's segments follow each other in run
// order, which is document order, and only the first recordIndex of each
// segment is encoded again as a delta. Memory is the buffer and one read
// buffer per run, whatever the size of the collection.
//
// A pair set the format cannot represent (a document delta beyond the
// largest variableNumber: more than four million documents) is not written,
// and a pair set left by an earlier build is removed: the search then reads
// the character lists, as it does for a collection without pairs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

class PairIndexWriter {
 public:
  static constexpr size_t kSetCount = 3;
  // Items gathered before a run is sorted and written (16 bytes each, twice
  // over while sorting).
  static constexpr size_t kRunItems = size_t{1} << 21;

  PairIndexWriter();
  ~PairIndexWriter();
  PairIndexWriter(const PairIndexWriter&) = delete;
  PairIndexWriter& operator=(const PairIndexWriter&) = delete;

  // The keys of the set's keyed characters of document recordIndex, in
  // position order. Documents come in ascending recordIndex.
  void AddDocument(size_t set, uint32_t recordIndex, const uint32_t* keys, size_t count);

  // Smaller runs, for tests of the merge.
  void SetRunItems(size_t items) { runItems_ = items; }

  // Where a set's pair files go, and the sizes of the index files they are
  // written beside (the stamp that ties them together).
  struct SetFiles {
    std::filesystem::path header;
    std::filesystem::path postings;
    uint64_t mainHeaderSize = 0;
    uint64_t mainPostingsSize = 0;
  };
  // Writes the pair files of the three sets. False with error on a file that
  // cannot be written or read back.
  bool Write(const SetFiles (&files)[kSetCount], std::string& error);

 private:
  struct Item {
    uint64_t key;  // set << kSetShift | pair key
    uint32_t document;
    uint32_t position;
  };
  static constexpr int kSetShift = 34;  // pair keys are below 100000 * 100000 < 2^34

  // Sorts the gathered items and appends them to a new run file.
  bool FlushRun(std::string& error);

  std::vector<Item> items_;
  std::vector<Item> sorted_;
  std::vector<uint8_t> segment_;
  std::vector<std::FILE*> runs_;
  size_t runItems_ = kRunItems;
  bool dropped_[kSetCount] = {};  // the set cannot be represented
  std::string runError_;          // a run that could not be written
};
