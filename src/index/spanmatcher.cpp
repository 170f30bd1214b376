/*
 * Finds each single match of a term inside an ascending list of documents. It walks every
 * character's own posting list forward to each listed document, decodes the positions there into
 * one shared buffer, and passes them to the group matcher, which emits one MatchSpan per match.
 * The finish lambda pads starts so that every listed document gets its slice, even when the walk
 * stops early. The cursors, values and runs are member buffers that later calls reuse.
 */
#include "index/spanmatcher.h"

#include "index/indexset.h"

bool SpanMatcher::Match(const QueryTerm& term, const IndexSet& set,
                        const std::vector<uint32_t>& documents, std::vector<uint32_t>& starts,
                        std::vector<MatchSpan>& spans) {
  // starts opens with 0, so document i's spans are spans[starts[i], starts[i+1]).
  starts.assign(1, 0);
  spans.clear();
  // Every document not reached has no matches.
  auto finish = [&](bool found) {
    // For example, with 3 documents and a stop after the first, starts {0,2} becomes {0,2,2,2}.
    while (starts.size() < documents.size() + 1)
      starts.push_back(static_cast<uint32_t>(spans.size()));
    return found;
  };
  if (!term.Searchable()) return finish(false);
  const size_t M = term.characters.size();
  cursors_.assign(M, Cursor{});
  for (size_t m = 0; m < M; ++m) {
    Cursor& cursor = cursors_[m];
    const uint32_t key = term.characters[m].key;
    const int32_t firstBlock = set.firstBlockTable[key];
    // A character that occurs nowhere means no document can hold the term.
    if (firstBlock == -1) return finish(false);
    cursor.lastDocument = set.lastDocumentTable[key];
    cursor.recordLimit = set.recordCount;
    cursor.offset = term.Offset(m);
    if (!cursor.reader.Start(set.postings, static_cast<uint32_t>(firstBlock))) return finish(false);
  }
  for (Cursor& cursor : cursors_) {
    // A first entry that cannot be read still returns true, but every document is left with no
    // matches.
    if (!ReadEntry(cursor)) return finish(true);
  }
  runs_.resize(M);
  for (const uint32_t D : documents) {
    bool all = true;
    for (Cursor& c : cursors_) {
      // Each cursor moves up to D, and a cursor that lands past D shows that D lacks that
      // character.
      while (c.recordIndex < D) {
        if (!NextEntry(c)) return finish(true);  // the list has ended
      }
      all = all && c.recordIndex == D;
    }
    if (all) {
      size_t total = 0;
      for (const Cursor& c : cursors_) total += c.remaining;
      // values_ only grows, and runs_ points into it, so it must not be resized between decoding
      // and the group match.
      if (values_.size() < total) values_.resize(total);
      size_t used = 0;
      for (size_t m = 0; m < M; ++m) {
        Cursor& c = cursors_[m];
        size_t n = 0;
        const bool ok = c.reader.DecodeRun(c.remaining, c.offset, values_.data() + used, n);
        c.remaining = 0;
        if (!ok || n == 0) return finish(true);  // damaged: D is not counted
        runs_[m] = PositionRun{values_.data() + used, n};
        used += n;
      }
      // Match ids restart at 0 for each document.
      uint32_t id = 0;
      groups_.Match(
          runs_.data(), M, term.groupEnd.data(), term.groupEnd.size(),
          [&](const uint64_t* aligned) { spans.push_back(SpanOfMatch(term, aligned, id++)); });
    }
    // This is pushed for unmatched documents too, which keeps exactly one entry per listed
    // document.
    starts.push_back(static_cast<uint32_t>(spans.size()));
  }
  return finish(true);
}
