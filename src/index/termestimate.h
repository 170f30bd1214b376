// How long a term's document list may be, guessed without decoding anything:
// the number of blocks in its shortest character list, counted along the
// block chain, or the blocks' worth of bytes of its shortest pair or triple
// list. Private to the index.
//
// Only an ordering hint. The chain entry of a list's last block is never read
// by a search and a writer may leave anything there (ours writes 0xFFFFFFFF),
// so the count goes on into other blocks until the chain leaves the table or
// reaches kMaxEstimateBlocks; a damaged chain gives a wrong guess, never a
// wrong result.
#pragma once

#include <cstdint>

#include "index/indexset.h"
#include "index/query.h"

inline constexpr uint32_t kMaxEstimateBlocks = 4096;

// Blocks of key's list (0 when the key occurs nowhere).
inline uint32_t ListBlockEstimate(const IndexSet& set, uint32_t key) {
  const int32_t first = set.firstBlockTable[key];
  if (first < 0) return 0;
  const PostingSource& postings = set.postings;
  uint32_t block = static_cast<uint32_t>(first);
  uint32_t blocks = 1;
  while (block < postings.chainLength && blocks < kMaxEstimateBlocks) {
    block = postings.nextBlock[block];
    if (block >= postings.blockCount) break;
    ++blocks;
  }
  return blocks;
}

// The smallest estimate over the term's characters, and over its pairs (or
// their triples) where the set lists them (in blocks' worth of bytes): a term
// cannot be in more documents than its rarest character, pair or triple. 0
// for a term that finds nothing.
inline uint32_t TermListEstimate(const QueryTerm& term, const IndexSet& set) {
  if (!term.Searchable()) return 0;
  uint32_t least = UINT32_MAX;
  for (const QueryCharacter& c : term.characters) {
    const uint32_t blocks = ListBlockEstimate(set, c.key);
    if (blocks < least) least = blocks;
  }
  if (set.pairs.present && term.GroupCount() == 1) {
    auto key = [&term](size_t m) { return term.characters[m].key; };
    for (size_t m = 0; m + 1 < term.characters.size(); ++m) {
      if (!term.PairsWithNext(m)) continue;
      // A pair without a list of its own is bounded by its characters.
      uint64_t bytes = 0;
      uint64_t triple = 0;
      if (term.PairsWithNext(m + 1) &&
          set.pairs.TripleKeyOf(key(m), key(m + 1), key(m + 2), triple)) {
        bytes = set.pairs.ListBytes(triple);
      } else if (set.pairs.Listed(key(m), key(m + 1))) {
        bytes = set.pairs.ListBytes(PairKey(key(m), key(m + 1)));
      } else {
        continue;
      }
      const uint64_t blocks = (bytes + PostingReader::kBlockSize - 1) / PostingReader::kBlockSize;
      if (blocks < least) least = static_cast<uint32_t>(blocks);
    }
  }
  return least;
}
