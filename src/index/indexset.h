// The open index set of a CIndex: its header tables and its mapped postings.
// Private to the index: includers of index.h do not see the posting reader or
// the mapped file.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "file/mappedfile.h"
#include "index/pairset.h"
#include "index/postingreader.h"

struct IndexSet {
  // The header stays mapped while the set is open and its tables are read in
  // place: opening a set costs no copy of its 1.4 MB of tables. A big-endian
  // machine reads byte-swapped copies held in swappedTables instead.
  CMappedFile headerFile;
  std::vector<uint32_t> swappedTables;
  std::span<const int32_t> firstBlockTable;  // kIndexKeySlots entries
  std::span<const uint32_t> lastDocumentTable;
  std::span<const uint32_t> nextBlockTable;  // N entries
  CMappedFile postingsFile;                  // locked and mapped while open
  PostingSource postings;
  uint32_t recordCount = 0;  // records of the document store opened with the set
  PairSet pairs;             // its character pairs, when they were written with it
};
