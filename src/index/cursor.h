// A cursor on one key's postingList: the documentEntry it stands at and the
// position bytes left in it. Private to the index.
#pragma once

#include <cstdint>

#include "index/pairset.h"
#include "index/postingreader.h"

struct Cursor {
  PostingReader reader;
  uint32_t recordIndex = 0;
  uint32_t lastDocument = 0;  // the list's last recordIndex (lastDocumentTable)
  uint32_t recordLimit = 0;   // recordIndexes from here on lie outside the store
  uint32_t remaining = 0;     // position bytes left in the current entry
  bool started = false;       // an entry has been read
  uint64_t offset = 0;        // width - 1 - termPosition
  // Skip samples of a pair list, or of a paired character's list (both
  // from the pair files, pairset.h); sample offsets count from listStart in
  // source.
  const unsigned char* samples = nullptr;
  uint32_t sampleCount = 0;
  uint32_t nextSample = 0;  // the first sample not yet passed
  uint64_t listStart = 0;
  const PostingSource* source = nullptr;
  bool pairList = false;  // a list of the pair files, not of the index
};

// Takes an entry's head (documentDelta, positionByteCount) just read. False
// when the list is damaged there: recordIndexes that do not ascend or pass the
// list's last document or the store's records, an entry without positions.
POSTING_INLINE bool TakeEntry(Cursor& c, uint32_t delta, uint32_t count) {
  if (c.started) {
    if (delta == 0 || c.recordIndex > UINT32_MAX - delta) return false;  // must ascend
    c.recordIndex += delta;
  } else {
    c.recordIndex = delta;
    c.started = true;
  }
  if (c.recordIndex > c.lastDocument || c.recordIndex >= c.recordLimit || count == 0) return false;
  c.remaining = count;
  return true;
}

// Reads the next documentEntry's head; false when the stream ends or the
// entry is damaged (above).
inline bool ReadEntry(Cursor& c) {
  uint32_t delta, count;
  if (!c.reader.ReadVariable(delta) || !c.reader.ReadCount16(count)) return false;
  return TakeEntry(c, delta, count);
}

// Moves a cursor past its current entry. False when its list has ended (its
// last document was read) or is damaged.
POSTING_INLINE bool NextEntry(Cursor& c) {
  if (c.recordIndex == c.lastDocument) return false;
  uint32_t delta, count;
  if (c.reader.SkipAndReadHead(c.remaining, delta, count)) return TakeEntry(c, delta, count);
  return c.reader.Skip(c.remaining) && ReadEntry(c);
}

// Moves a cursor towards document target through its list's samples: to the
// last sample before target, when that lies ahead of the cursor; the cursor
// then stands at that entry as if its head had just been read. Walking on
// with NextEntry finds target or passes it. A sample that does not lead
// ahead (past the list's end or the store) or whose entry cannot be read
// ends the samples, and the cursor walks on from where it stands; samples
// out of order are passed over.
inline void SkipTowards(Cursor& c, uint32_t target) {
  bool found = false;
  PairSample sample{};
  while (c.nextSample < c.sampleCount) {
    const PairSample next = PairSampleAt(c.samples, c.nextSample);
    if (next.recordIndex >= target) break;
    if (next.recordIndex <= c.recordIndex) {  // behind the cursor (or out of order): passed
      ++c.nextSample;
      continue;
    }
    ++c.nextSample;
    sample = next;
    found = true;
  }
  if (!found) return;
  if (sample.recordIndex > c.lastDocument || sample.recordIndex >= c.recordLimit) {
    c.sampleCount = 0;
    return;
  }
  uint32_t count = 0;
  PostingReader jumped;
  if (!jumped.StartAt(*c.source, c.listStart + sample.offset) || !jumped.ReadCount16(count) ||
      count == 0) {
    c.sampleCount = 0;
    return;
  }
  c.reader = jumped;
  c.recordIndex = sample.recordIndex;
  c.remaining = count;
}
