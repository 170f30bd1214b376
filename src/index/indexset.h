// The open index set of a CIndex: its header tables and its mapped postings.
// Private to the index: includers of index.h do not see the posting reader or
// the mapped file.
#pragma once

#include <cstdint>
#include <vector>

#include "file/mappedfile.h"
#include "index/postingreader.h"

struct IndexSet {
  CMappedFile postingsFile;              // locked and mapped while open
  std::vector<int32_t> firstBlockTable;  // kIndexKeySlots entries
  std::vector<uint32_t> lastDocumentTable;
  std::vector<uint32_t> nextBlockTable;  // N entries
  PostingSource postings;
  uint32_t recordCount = 0;  // records of the document store opened with the set
};
