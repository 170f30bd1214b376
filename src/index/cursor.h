// A cursor on one key's postingList: the documentEntry it stands at and the
// position bytes left in it. Private to the index.
#pragma once

#include <cstdint>

#include "index/postingreader.h"

struct Cursor {
  PostingReader reader;
  uint32_t recordIndex = 0;
  uint32_t lastDocument = 0;  // the list's last recordIndex (lastDocumentTable)
  uint32_t recordLimit = 0;   // recordIndexes from here on lie outside the store
  uint32_t remaining = 0;     // position bytes left in the current entry
  bool started = false;       // an entry has been read
  uint64_t offset = 0;        // width - 1 - termPosition
};

// Takes an entry's head (documentDelta, positionByteCount) just read. False
// when the list is damaged there: recordIndexes that do not ascend or pass the
// list's last document or the store's records, an entry without positions.
inline bool TakeEntry(Cursor& c, uint32_t delta, uint32_t count) {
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
inline bool NextEntry(Cursor& c) {
  if (c.recordIndex == c.lastDocument) return false;
  uint32_t delta, count;
  if (c.reader.SkipAndReadHead(c.remaining, delta, count)) return TakeEntry(c, delta, count);
  return c.reader.Skip(c.remaining) && ReadEntry(c);
}
