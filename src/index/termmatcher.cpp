#include "index/termmatcher.h"

#include <algorithm>

#include "index/gapmatcher.h"
#include "index/indexset.h"
#include "index/query.h"

void TermMatcher::Damage(const Cursor& cursor) {
  if (damaged_) return;
  damaged_ = true;
  damageInPairs_ = cursor.pairList;
}

bool TermMatcher::Next(Cursor& cursor) {
  // A list ends with the entry of its last document; any other end is damage.
  if (cursor.recordIndex == cursor.lastDocument) return false;
  if (NextEntry(cursor)) return true;
  Damage(cursor);
  return false;
}

void TermMatcher::Add(uint32_t document, uint32_t matches) {
  if (matches == 0) return;
  if (visitor_) {  // the matches taken along are this document's only
    Deliver(document, alignedOut_->data(), alignedOut_->size());
    alignedOut_->clear();
    return;
  }
  documents_->push_back(document);
  counts_->push_back(matches);
  if (starts_) starts_->push_back(static_cast<uint32_t>(Collected()));
}

void TermMatcher::Deliver(uint32_t document, const uint64_t* aligned, size_t count) {
  const uint32_t counted = visitor_->Visit(document, aligned, count);
  if (counted == 0) return;
  documents_->push_back(document);
  counts_->push_back(counted);
}

size_t TermMatcher::Collected() const { return alignedOut_ ? alignedOut_->size() : spans_->size(); }

void TermMatcher::AddSpan(uint64_t aligned) {
  if (alignedOut_) {
    alignedOut_->push_back(aligned);
    return;
  }
  const QueryTerm& term = *term_;
  const auto id = static_cast<uint32_t>(spans_->size() - starts_->back());
  spans_->push_back(
      MatchSpan{aligned - term.Offset(0), aligned - term.Offset(term.characters.size() - 1), id});
}

bool TermMatcher::SpansOfPositions(Cursor& c, uint32_t document) {
  // A list of one character, pair or triple: its alignedPositions are the
  // matches.
  if (alignedOut_ && c.reader.FitsShortRun(c.remaining)) {  // the usual entry: a few positions
    uint64_t run[PostingReader::kShortRun];
    size_t n = 0;
    const bool ok = c.reader.DecodeShortRun(c.remaining, c.offset, run, n);
    c.remaining = 0;
    if (!ok) return false;
    if (visitor_) {
      if (n > 0) Deliver(document, run, n);
      return true;
    }
    alignedOut_->insert(alignedOut_->end(), run, run + n);
    Add(document, static_cast<uint32_t>(n));
    return true;
  }
  if (alignedOut_) {  // decoded where they are kept
    const size_t used = alignedOut_->size();
    alignedOut_->resize(used + c.remaining);
    size_t n = 0;
    const bool ok = c.reader.DecodeRun(c.remaining, c.offset, alignedOut_->data() + used, n);
    c.remaining = 0;
    alignedOut_->resize(ok ? used + n : used);
    if (!ok) return false;
    Add(document, static_cast<uint32_t>(n));
    return true;
  }
  if (groupValues_.size() < c.remaining) groupValues_.resize(c.remaining);
  size_t n = 0;
  const bool ok = c.reader.DecodeRun(c.remaining, c.offset, groupValues_.data(), n);
  c.remaining = 0;
  if (!ok) return false;
  for (size_t i = 0; i < n; ++i) AddSpan(groupValues_[i]);
  Add(document, static_cast<uint32_t>(n));
  return true;
}

TermMatcher::DocumentEnd TermMatcher::MatchPhrase(uint32_t document) {
  const size_t M = cursors_.size();
  // Two characters a few times each on the page, the common case of a
  // two-character phrase: both runs decoded onto the stack and merged,
  // without the phrase matcher's ordering and buffers, which cost more than
  // the few values themselves.
  if (!starts_ && M == 2 && cursors_[0].reader.FitsShortRun(cursors_[0].remaining) &&
      cursors_[1].reader.FitsShortRun(cursors_[1].remaining)) {
    uint64_t a[PostingReader::kShortRun], b[PostingReader::kShortRun];
    size_t na = 0, nb = 0;
    Cursor& first = cursors_[0];
    Cursor& second = cursors_[1];
    if (!first.reader.DecodeShortRun(first.remaining, first.offset, a, na) ||
        !second.reader.DecodeShortRun(second.remaining, second.offset, b, nb)) {
      return DocumentEnd::damaged;
    }
    first.remaining = second.remaining = 0;
    Add(document, PhraseMatcher::CountShared(a, na, b, nb));
    return DocumentEnd::done;
  }
  sizes_.resize(M);
  for (size_t m = 0; m < M; ++m) sizes_[m] = cursors_[m].remaining;
  auto decode = [this](size_t m, uint64_t* out, size_t& count, uint64_t limit) {
    Cursor& c = cursors_[m];
    const bool ok = c.reader.DecodeRun(c.remaining, c.offset, out, count, limit);
    c.remaining = 0;
    return ok;
  };
  uint32_t matches = 0;
  if (!phrase_.Count(M, sizes_.data(), decode, matches)) return DocumentEnd::damaged;
  if (starts_) {
    const uint64_t* shared = phrase_.Shared();
    for (uint32_t k = 0; k < matches; ++k) AddSpan(shared[k]);
  }
  Add(document, matches);
  return DocumentEnd::done;
}

TermMatcher::DocumentEnd TermMatcher::MatchRepeated(uint32_t document) {
  Cursor& c = cursors_[0];
  // Each position takes at least a byte: an entry of fewer bytes than the
  // phrase has characters cannot hold it.
  if (c.remaining <= repeatDistances_.size()) return DocumentEnd::done;
  if (!starts_ && repeatNeed_ != 0 && c.reader.FitsInBlock(c.remaining)) {
    // Only the count: the gaps between neighbouring positions tell it
    // without decoding the positions or merging them with themselves
    // (PostingReader::CountRepeats; 不?不 spent four fifths there).
    uint32_t matches = 0;
    const bool ok = c.reader.CountRepeats(c.remaining, repeatNeed_,
                                          static_cast<uint32_t>(repeatDistances_.back()), matches);
    c.remaining = 0;
    if (!ok) return DocumentEnd::damaged;
    Add(document, matches);
    return DocumentEnd::done;
  }
  // A few positions (the usual entry) go onto the stack without
  // DecodeRun's set-up, as in MatchPhrase.
  uint64_t shortRun[PostingReader::kShortRun];
  uint64_t* values = shortRun;
  size_t n = 0;
  bool ok;
  if (c.reader.FitsShortRun(c.remaining)) {
    ok = c.reader.DecodeShortRun(c.remaining, 0, values, n);
  } else {
    if (groupValues_.size() < c.remaining) groupValues_.resize(c.remaining);
    values = groupValues_.data();
    ok = c.reader.DecodeRun(c.remaining, 0, values, n);
  }
  c.remaining = 0;
  if (!ok) return DocumentEnd::damaged;
  const size_t K = repeatDistances_.size();
  // From a position of the first character to its alignedPosition.
  const uint64_t offset = term_->Offset(0);
  if (K == 1) {  // X?X, XX: one distance, one merge of the run with itself
    const uint64_t d = repeatDistances_[0];
    uint32_t matches = 0;
    for (size_t i = 0, j = 0; i < n; ++i) {
      const uint64_t wanted = values[i] + d;
      while (j < n && values[j] < wanted) ++j;
      if (j == n) break;
      const bool match = values[j] == wanted;
      matches += match;
      if (starts_ && match) AddSpan(values[i] + offset);
    }
    Add(document, matches);
    return DocumentEnd::done;
  }
  // One index per distance, each only moving forward.
  repeatAhead_.assign(K, 0);
  size_t* ahead = repeatAhead_.data();
  uint32_t matches = 0;
  for (size_t i = 0; i < n; ++i) {
    bool all = true;
    for (size_t k = 0; k < K; ++k) {
      const uint64_t wanted = values[i] + repeatDistances_[k];
      size_t& j = ahead[k];
      while (j < n && values[j] < wanted) ++j;
      if (j == n) {  // no later position has this one's partner either
        Add(document, matches);
        return DocumentEnd::done;
      }
      if (values[j] != wanted) {
        all = false;
        break;
      }
    }
    matches += all;
    if (starts_ && all) AddSpan(values[i] + offset);
  }
  Add(document, matches);
  return DocumentEnd::done;
}

TermMatcher::DocumentEnd TermMatcher::MatchGroups(uint32_t document) {
  const size_t M = cursors_.size();
  // A*B with both characters a few times on the page (春*秋 on most of its
  // pages): both runs onto the stack, as in MatchPhrase.
  if (!starts_ && M == 2 && term_->groupEnd.size() == 2 &&
      cursors_[0].reader.FitsShortRun(cursors_[0].remaining) &&
      cursors_[1].reader.FitsShortRun(cursors_[1].remaining)) {
    uint64_t a[PostingReader::kShortRun], b[PostingReader::kShortRun];
    size_t na = 0, nb = 0;
    Cursor& first = cursors_[0];
    Cursor& second = cursors_[1];
    if (!first.reader.DecodeShortRun(first.remaining, first.offset, a, na) ||
        !second.reader.DecodeShortRun(second.remaining, second.offset, b, nb)) {
      return DocumentEnd::damaged;
    }
    first.remaining = second.remaining = 0;
    Add(document, CountGapMatches(PositionRun{a, na}, PositionRun{b, nb}));
    return DocumentEnd::done;
  }
  size_t total = 0;
  for (const Cursor& c : cursors_) total += c.remaining;
  if (groupValues_.size() < total) groupValues_.resize(total);
  runs_.resize(M);
  size_t used = 0;
  for (size_t m = 0; m < M; ++m) {
    Cursor& c = cursors_[m];
    size_t n = 0;
    const bool ok = c.reader.DecodeRun(c.remaining, c.offset, groupValues_.data() + used, n);
    c.remaining = 0;
    if (!ok) return DocumentEnd::damaged;
    runs_[m] = PositionRun{groupValues_.data() + used, n};
    used += n;
  }
  const std::vector<uint32_t>& groupEnd = term_->groupEnd;
  if (spans_) {
    uint32_t id = 0;
    const uint32_t matches = groups_.Match(
        runs_.data(), M, groupEnd.data(), groupEnd.size(),
        [&](const uint64_t* aligned) { spans_->push_back(SpanOfMatch(*term_, aligned, id++)); });
    Add(document, matches);
    return DocumentEnd::done;
  }
  const uint32_t matches = M == 2 && groupEnd.size() == 2
                               ? CountGapMatches(runs_[0], runs_[1])
                               : groups_.Count(runs_.data(), M, groupEnd.data(), groupEnd.size());
  Add(document, matches);
  return DocumentEnd::done;
}

void TermMatcher::PlanLists(const QueryTerm& term, const IndexSet& set) {
  const size_t M = term.characters.size();
  lists_.clear();
  repeated_ = false;
  repeatDistances_.clear();
  auto key = [&term](size_t m) { return term.characters[m].key; };
  // Whether the pair of characters m and m + 1 is one the set lists.
  auto listed = [&](size_t m) {
    return term.PairsWithNext(m) && set.pairs.Listed(key(m), key(m + 1));
  };
  if (M > 1 && term.GroupCount() == 1 &&
      std::all_of(term.characters.begin(), term.characters.end(),
                  [&](const QueryCharacter& c) { return c.key == term.characters[0].key; })) {
    // Without a variant key the pairs would serve a phrase of neighbours
    // (人人) better: one list whose positions are the matches.
    if (!listed(0)) {
      repeated_ = true;
      for (size_t m = 1; m < M; ++m) {
        repeatDistances_.push_back(term.characters[m].termPosition -
                                   term.characters[0].termPosition);
      }
      // The distances ascend; the largest below 64 lets the count go by the
      // gaps between positions (MatchRepeated).
      repeatNeed_ = 0;
      const uint64_t D = repeatDistances_.back();
      if (D < 64) {
        repeatNeed_ = uint64_t{1} << D;
        for (const uint64_t d : repeatDistances_) repeatNeed_ |= uint64_t{1} << (D - d);
      }
      lists_.push_back({0, false, 0});
      return;
    }
  }
  if (!set.pairs.present || term.GroupCount() != 1) {
    for (size_t m = 0; m < M; ++m) lists_.push_back({static_cast<uint32_t>(m), false, 0});
    return;
  }
  auto pair = [&](size_t m) {
    return List{static_cast<uint32_t>(m), true, PairKey(key(m), key(m + 1))};
  };
  // From the left, the triple of an extended pair (its triples are listed
  // whether or not the pair itself is), else the listed pair; a
  // character left over is covered by the listed pair that ends on it (a
  // phrase of three without triples reads AB and BC), which the phrase test
  // counts once as it counts alignedPositions. A character of no listed pair
  // (a rare one, or a frequent one beside a rare one) reads its own list.
  for (size_t m = 0; m < M;) {
    uint64_t triple = 0;
    if (term.PairsWithNext(m) && term.PairsWithNext(m + 1) &&
        set.pairs.TripleKeyOf(key(m), key(m + 1), key(m + 2), triple)) {
      lists_.push_back({static_cast<uint32_t>(m), true, triple});
      m += 3;
    } else if (listed(m)) {
      lists_.push_back(pair(m));
      m += 2;
    } else if (m > 0 && listed(m - 1)) {
      lists_.push_back(pair(m - 1));
      m += 1;
    } else {
      lists_.push_back({static_cast<uint32_t>(m), false, 0});
      m += 1;
    }
  }
}

namespace {

// The documents a term is tested in: every one, or those of an ascending
// list. A type each, so that the walk without a list carries no test of it.
struct EveryDocument {
  static bool Wanted(uint32_t) { return true; }
  static bool Finished() { return false; }
  static uint32_t Next() { return 0; }
};

struct ListedDocuments {
  const uint32_t* next;
  const uint32_t* end;
  // Whether document D is listed; moves past the ones before it.
  bool Wanted(uint32_t D) {
    while (next != end && *next < D) ++next;
    return next != end && *next == D;
  }
  // Past the last one the term is finished.
  bool Finished() const { return next == end; }
  // The first listed document not passed yet (none before it is wanted).
  uint32_t Next() const { return next != end ? *next : UINT32_MAX; }
};

}  // namespace

bool TermMatcher::MatchSpans(const QueryTerm& term, const IndexSet& set,
                             std::vector<uint32_t>& documents, std::vector<uint32_t>& counts,
                             std::vector<uint32_t>& starts, std::vector<MatchSpan>& spans,
                             const std::vector<uint32_t>* within) {
  starts.assign(1, 0);
  spans.clear();
  starts_ = &starts;
  spans_ = &spans;
  const bool found = Match(term, set, documents, counts, within);
  starts_ = nullptr;
  spans_ = nullptr;
  return found;
}

bool TermMatcher::MatchAligned(const QueryTerm& term, const IndexSet& set,
                               std::vector<uint32_t>& documents, std::vector<uint32_t>& counts,
                               std::vector<uint32_t>& starts, std::vector<uint64_t>& aligned,
                               const std::vector<uint32_t>* within) {
  starts.assign(1, 0);
  aligned.clear();
  if (term.GroupCount() != 1) {  // its characters share no alignedPosition
    documents.clear();
    counts.clear();
    return false;
  }
  starts_ = &starts;
  alignedOut_ = &aligned;
  const bool found = Match(term, set, documents, counts, within);
  starts_ = nullptr;
  alignedOut_ = nullptr;
  return found;
}

bool TermMatcher::CountAligned(const QueryTerm& term, const IndexSet& set,
                               std::vector<uint32_t>& documents, std::vector<uint32_t>& counts,
                               AlignedVisitor& visitor, const std::vector<uint32_t>* within) {
  visitor_ = &visitor;
  const bool found =
      MatchAligned(term, set, documents, counts, visitStarts_, visitAligned_, within);
  visitor_ = nullptr;
  return found;
}

bool TermMatcher::Match(const QueryTerm& term, const IndexSet& set,
                        std::vector<uint32_t>& documents, std::vector<uint32_t>& counts,
                        const std::vector<uint32_t>* within) {
  documents.clear();
  counts.clear();
  damaged_ = false;
  damageInPairs_ = false;
  if (!term.Searchable()) return false;
  term_ = &term;
  documents_ = &documents;
  counts_ = &counts;

  PlanLists(term, set);
  cursors_.assign(lists_.size(), Cursor{});
  for (size_t l = 0; l < lists_.size(); ++l) {
    const List& list = lists_[l];
    const uint32_t key = term.characters[list.character].key;
    Cursor& cursor = cursors_[l];
    cursor.recordLimit = set.recordCount;
    cursor.offset = term.Offset(list.character);
    if (list.pairs) {
      PairSet::List found;
      if (!set.pairs.Find(list.entryKey, found)) return false;  // it occurs nowhere
      cursor.lastDocument = found.lastDocument;
      cursor.samples = found.samples;
      cursor.sampleCount = found.sampleCount;
      cursor.listStart = found.start;
      cursor.source = &set.pairs.postings;
      cursor.pairList = true;
      if (!cursor.reader.StartAt(set.pairs.postings, found.start)) {
        Damage(cursor);
        return false;
      }
      continue;
    }
    const int32_t firstBlock = set.firstBlockTable[key];
    if (firstBlock == -1) return false;  // the character occurs nowhere
    cursor.lastDocument = set.lastDocumentTable[key];
    // A frequent character read beside a rarer one (whose pair has no list),
    // or tested only in the documents of other terms, jumps to those
    // documents through its samples. A term of one list tested everywhere
    // walks it whole and needs none.
    if (lists_.size() > 1 || within) {
      PairSet::List samples;
      if (set.pairs.CharacterSamples(key, samples)) {
        cursor.samples = samples.samples;
        cursor.sampleCount = samples.sampleCount;
        cursor.listStart = 0;
        cursor.source = &set.postings;
      }
    }
    // A first block outside the file ends the list at once: the term can
    // find nothing, which is what the caller is told.
    if (!cursor.reader.Start(set.postings, static_cast<uint32_t>(firstBlock))) {
      Damage(cursor);
      return false;
    }
  }
  for (Cursor& cursor : cursors_) {
    if (!ReadEntry(cursor)) {
      Damage(cursor);
      return true;
    }
  }
  if (within) {
    ListedDocuments listed{within->data(), within->data() + within->size()};
    Walk(listed);
  } else {
    EveryDocument every;
    Walk(every);
  }
  return true;
}

template <typename Documents>
void TermMatcher::Walk(Documents& documents) {
  const size_t M = cursors_.size();
  if (M == 1 && !repeated_) {
    // One character: every position is one match.
    Cursor& c = cursors_[0];
    while (true) {
      const bool wanted = documents.Wanted(c.recordIndex);
      if (wanted && starts_) {
        if (!SpansOfPositions(c, c.recordIndex)) {
          Damage(c);
          return;
        }
      } else if (wanted) {
        uint32_t count = 0;
        const bool counted = c.reader.FitsShortRun(c.remaining)
                                 ? c.reader.CountShortRun(c.remaining, count)
                                 : c.reader.CountNumbers(c.remaining, count);
        if (!counted) {
          Damage(c);
          return;
        }
        c.remaining = 0;
        documents_->push_back(c.recordIndex);
        counts_->push_back(count);
      } else if (documents.Finished()) {
        return;
      } else {
        SkipTowards(c, documents.Next());
      }
      if (!Next(c)) return;
    }
  }

  // The document merge: the cursors' ascending recordIndexes.
  const bool phrase = term_->GroupCount() == 1;
  while (true) {
    uint32_t D = cursors_[0].recordIndex;
    bool aligned = true;
    for (size_t m = 1; m < M; ++m) {
      if (cursors_[m].recordIndex != D) aligned = false;
      D = std::max(D, cursors_[m].recordIndex);
    }
    if (aligned) {
      if (documents.Wanted(D)) {
        // A damaged entry ends the term; D itself was not counted.
        const DocumentEnd end = repeated_ ? MatchRepeated(D)
                                : phrase  ? MatchPhrase(D)
                                          : MatchGroups(D);
        if (end == DocumentEnd::damaged) {
          Damage(cursors_[0]);
          return;
        }
      } else if (documents.Finished()) {
        return;
      }
      for (Cursor& c : cursors_) {
        if (!Next(c)) return;
      }
    } else {
      // No document before D holds every list, nor one before the next
      // wanted one.
      const uint32_t target = std::max(D, documents.Next());
      for (Cursor& c : cursors_) {
        if (c.recordIndex >= target) continue;
        SkipTowards(c, target);
        while (c.recordIndex < target) {
          if (!Next(c)) return;
        }
      }
    }
  }
}
