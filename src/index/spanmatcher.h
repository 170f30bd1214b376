// SpanMatcher: a term's matches one by one (as MatchSpans) in listed
// documents, for the tests that need them (matchrefiner.h). Private to the
// index.
//
// It reads the characters' own lists (never the pair lists: the tests need
// every character's positions), walks them to each listed document, and there
// runs the group matcher, which counts exactly as the term matcher does. A
// damaged list ends the term where the damage is found, as in the term
// matcher: documents from there on have no matches.
#pragma once

#include <cstdint>
#include <vector>

#include "index/cursor.h"
#include "index/groupmatcher.h"
#include "index/matchspan.h"

struct IndexSet;

class SpanMatcher {
 public:
  // documents: ascending. On return document i's matches are
  // spans[starts[i] .. starts[i + 1]), numbered from 0 in each document in
  // the order found; starts has documents.size() + 1 entries. False when the
  // term can find nothing at all.
  bool Match(const QueryTerm& term, const IndexSet& set, const std::vector<uint32_t>& documents,
             std::vector<uint32_t>& starts, std::vector<MatchSpan>& spans);

 private:
  std::vector<Cursor> cursors_;
  std::vector<uint64_t> values_;
  std::vector<PositionRun> runs_;
  GroupMatcher groups_;
};
