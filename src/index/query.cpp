// Query evaluation: keyword text -> terms -> matches -> the HitList.
//
// Keyword text. Code units below U+0100 other than space, '*' and '?' reject
// the whole text (the query returns 0 and changes neither the HitList nor the
// text). Otherwise every ASCII space is rewritten as U+3000 in the caller's
// text, and a term is a maximal run of units other than the ASCII space (a
// U+3000 inside a term has no key and is dropped). "and" searches the first
// term with combine mode 0 (replace) and the others with mode 2 (intersect);
// "or" searches every term with mode 1 (unite, counts summed, new documents
// appended in ascending order).
//
// A term is prepared by skipping leading '*', writing each run of '*' as one
// and ending it with one '*'. It may hold at most kMaxTermUnits code units
// before that final '*'; a longer term is refused and finds nothing (combine
// modes 0 and 2 empty the HitList, mode 1 leaves it as it is). Characters
// without an index key are dropped; '?' and U+FF1F ('？') stand for any one
// character; every other character (a surrogate pair is one) is looked up
// under its key, or under its variant group's key when variants are on, and
// gets a cursor on that key's postingList. The term splits at '*' into
// groups; a group's characters must stand next to each other (with their '?'
// between them), and between neighbouring groups lie 0 to 300 characters
// (kMaxGap). A group holding only '?' has no cursor and sets no condition of
// its own: it is left out of the group list, and its '?' count still shifts
// the termPositions of what follows, so it widens the distance the
// neighbouring groups must keep: 漢*?*字 needs 1 to 301 characters between 漢
// and 字, exactly like 漢*?字; '?' at the start or end of a term adds no
// condition. A term without cursors, or with a character whose key has no
// list, finds nothing.
//
// Matching (each document that every cursor's list holds):
//   alignedPosition = position + (P_total - 1 - termPosition), so that the
//   characters of one group occurring as the term requires have equal
//   alignedPositions. Each pass: target = the largest alignedPosition of group
//   0; the in-group check (the first group whose cursors differ fails, target
//   = the largest alignedPosition over groups 0..g); when it passes, the gap
//   check over neighbouring groups (the last cursor a of g, the first cursor b
//   of g+1: b < a fails with target as before; b - a > 300 fails with target
//   = the largest alignedPosition of all cursors); a passing pass counts one
//   match and raises target by 1. Then every cursor behind target, from the
//   first cursor (after a match or a gap failure) or from the failing group's
//   first cursor, moves to its next position; a cursor without one ends the
//   document. So a phrase counts every occurrence, overlapping ones included,
//   and a term with '*' counts non-overlapping chains of its groups.
//
// Damaged lists (a block outside the file, a chain entry beyond the chain
// table, an entry without positions or whose positions run past their byte
// count, recordIndexes that do not ascend or pass the list's last document,
// a stream that ends early): the list ends where the damage is found and the
// term is finished there; the document being read at that moment is not
// counted, documents counted before stay.
//
// Faster paths with the same matches: a term with one cursor counts the
// variableNumbers of each entry without decoding them (its matches are its
// positions); a term of one group (a phrase) counts the alignedPositions all
// its cursors share, intersected through a bitmap; A*B (two groups of one
// character) runs the passes reduced to its gap check. Every other term runs
// the passes as described above, over positions decoded per document.
//
// ComposeHitPage marks the keyword's terms in one document. With variants
// on, the text is split into terms at U+3000 and ASCII space, each term is
// expanded on its own (ExpandVariants, so the bound on forms holds per term),
// and the page is composed for all forms of all terms joined by ASCII spaces:
// the terms in text order, each term's forms in ExpandVariants order. Text
// without any term is passed on as empty text.
//
// Every query and ComposeHitPage on a closed index returns 0 and leaves an
// empty HitList (ComposeHitPage an empty page); the text is not rewritten.
#include <algorithm>

#include "index/index.h"

namespace {

// Room of the term buffer: the prepared term, its final '*' and a terminator.
constexpr size_t kTermBufferSize = 300;
// Code units a prepared term may hold before its final '*'.
constexpr size_t kMaxTermUnits = kTermBufferSize - 2;
// The most characters a '*' stands for.
constexpr uint64_t kMaxGap = 300;
// Widest range of alignedPositions a phrase is matched in through a bitmap
// (bits; 256 KiB).
constexpr uint64_t kBitmapSpan = uint64_t{1} << 21;

constexpr char16_t kIdeographicSpace = 0x3000;
constexpr char16_t kFullwidthQuestion = 0xFF1F;

struct Cursor {
  PostingReader reader;
  uint32_t recordIndex = 0;
  uint32_t lastDocument = 0;
  uint32_t remaining = 0;  // position bytes left in the current entry
  bool started = false;    // an entry has been read
  uint64_t offset = 0;     // P_total - 1 - termPosition
  uint64_t aligned = 0;    // current position + offset
};

// Reads the next documentEntry's delta and position byte count. False when
// the list is damaged there.
inline bool ReadEntry(Cursor& c) {
  uint32_t delta, count;
  if (!c.reader.ReadVariable(delta) || !c.reader.ReadCount16(count)) return false;
  if (c.started) {
    if (delta == 0 || c.recordIndex > UINT32_MAX - delta) return false;  // must ascend
    c.recordIndex += delta;
  } else {
    c.recordIndex = delta;
    c.started = true;
  }
  if (c.recordIndex > c.lastDocument || count == 0) return false;
  c.remaining = count;
  return true;
}

// Moves a cursor past its current entry. False when its list has ended (its
// last document was read) or is damaged.
inline bool NextEntry(Cursor& c) {
  if (c.recordIndex == c.lastDocument) return false;
  return c.reader.Skip(c.remaining) && ReadEntry(c);
}

struct TermSetup {
  Cursor cursors[kTermBufferSize];
  uint32_t groupEnd[kTermBufferSize];  // one past each group's last cursor
  size_t cursorCount = 0;
  size_t groupCount = 0;
};

enum class DocumentEnd { done, damaged };

}  // namespace

int CIndex::CountTerms(std::u16string_view text) {
  int terms = 0;
  bool inTerm = false;
  for (char16_t u : text) {
    if (u == u' ' || u == kIdeographicSpace) {
      inTerm = false;
    } else if (u >= 0x100 || u == u'*' || u == u'?') {
      if (!inTerm) ++terms;
      inTerm = true;
    } else {
      return 0;
    }
  }
  return terms;
}

int CIndex::SearchAll(std::u16string& text, bool variants) { return RunQuery(text, variants, false); }

int CIndex::SearchAny(std::u16string& text, bool variants) { return RunQuery(text, variants, true); }

int CIndex::RunQuery(std::u16string& text, bool variants, bool any) {
  if (!open_) {
    hitList_ = HitList{};
    return 0;
  }
  if (CountTerms(text) == 0) return 0;
  hitList_.hitDocuments.clear();
  hitList_.hitCounts.clear();
  hitList_.hitCount = 0;

  bool first = true;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u' ') continue;
    if (i < text.size()) text[i] = kIdeographicSpace;
    if (i > start) {
      const std::u16string_view term(text.data() + start, i - start);
      if (any) {
        SearchTerm(term, 1, variants);
      } else if (first || hitList_.hitCount > 0) {  // an empty intersection stays empty
        SearchTerm(term, first ? 0 : 2, variants);
      }
      first = false;
    }
    start = i + 1;
  }
  return hitList_.hitCount;
}

int CIndex::SearchTerm(std::u16string_view term, int combineMode, bool variants) {
  if (!open_) {
    hitList_ = HitList{};
    return 0;
  }
  if (combineMode < 0 || combineMode > 2) return 0;
  bool possible = false;
  MatchTerm(term, variants, possible);
  if (!possible) {
    if (combineMode != 1) hitList_ = HitList{};
    return 0;
  }
  CombineTerm(combineMode);
  return hitList_.hitCount;
}

void CIndex::MatchTerm(std::u16string_view term, bool variants, bool& possible) {
  termDocuments_.clear();
  termCounts_.clear();
  possible = false;

  // Preparation: no leading '*', runs of '*' as one, one final '*'.
  char16_t buffer[kTermBufferSize];
  size_t length = 0;
  size_t i = 0;
  while (i < term.size() && term[i] == u'*') ++i;
  for (; i < term.size(); ++i) {
    const char16_t u = term[i];
    if (u == u'*' && length > 0 && buffer[length - 1] == u'*') continue;
    if (length == kMaxTermUnits + 1) return;  // too long: refused
    buffer[length++] = u;
  }
  if (length > 0 && buffer[length - 1] != u'*') {
    if (length > kMaxTermUnits) return;  // too long: refused
    buffer[length++] = u'*';
  }

  // Cursors and groups. Keyless characters are passed over; groups without
  // cursors are left out (their '?' still count in P).
  TermSetup setup;
  uint32_t termPositions[kTermBufferSize];
  uint32_t P = 0;
  size_t groupStart = 0;
  for (size_t k = 0; k < length; ++k) {
    char32_t c = buffer[k];
    if (c == u'*') {
      if (setup.cursorCount > groupStart) {
        setup.groupEnd[setup.groupCount++] = static_cast<uint32_t>(setup.cursorCount);
        groupStart = setup.cursorCount;
      }
      continue;
    }
    if (c == u'?' || c == kFullwidthQuestion) {
      ++P;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < length && buffer[k + 1] >= 0xDC00 &&
        buffer[k + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (buffer[k + 1] - 0xDC00);
      ++k;
    }
    std::optional<uint32_t> key = KeyOfCodePoint(c);
    if (!key) continue;
    if (variants) {
      if (const auto groupKey = FindVariantKey(c)) key = groupKey;
    }
    const int32_t firstBlock = firstBlockTable_[*key];
    if (firstBlock == -1) return;  // the character occurs nowhere
    Cursor& cursor = setup.cursors[setup.cursorCount];
    cursor = Cursor{};
    cursor.lastDocument = lastDocumentTable_[*key];
    termPositions[setup.cursorCount] = P;
    ++setup.cursorCount;
    ++P;
    // A first block outside the file ends the list at once: the term can
    // find nothing, which is what the caller is told.
    if (!cursor.reader.Start(postings_, static_cast<uint32_t>(firstBlock))) return;
  }
  if (setup.cursorCount == 0) return;
  possible = true;

  const size_t M = setup.cursorCount;
  const size_t G = setup.groupCount;
  Cursor* cursors = setup.cursors;
  const uint32_t* groupEnd = setup.groupEnd;
  for (size_t m = 0; m < M; ++m) {
    cursors[m].offset = P - 1 - termPositions[m];
    if (!ReadEntry(cursors[m])) return;
  }

  if (M == 1) {
    // One cursor: every position is one match.
    Cursor& c = cursors[0];
    while (true) {
      uint32_t count = 0;
      if (!c.reader.CountNumbers(c.remaining, count)) return;
      c.remaining = 0;
      termDocuments_.push_back(c.recordIndex);
      termCounts_.push_back(count);
      if (!NextEntry(c)) return;
    }
  }

  // Position matching in document D of a term of one group (a phrase, maybe
  // with '?'). The passes move the cursors behind the largest alignedPosition
  // until all agree, count, and move on; so the matches are exactly the
  // alignedPositions that every cursor has. They are found by decoding each
  // cursor's positions in D and intersecting them without branches: through
  // a bitmap over the first cursor's range, or for a very wide range by a
  // merge. (A merge that branches on which cursor is behind mispredicts on
  // nearly every step.)
  auto decodeAligned = [&](Cursor& c, std::vector<uint64_t>& out) -> bool {
    if (out.size() < c.remaining) out.resize(c.remaining);
    size_t n = 0;
    const bool ok = c.reader.DecodeRun(c.remaining, c.offset, out.data(), n);
    c.remaining = 0;
    if (!ok) return false;
    out.resize(n);
    return true;
  };
  auto mergeCommon = [&]() {
    uint64_t* a = phraseCommon_.data();
    const uint64_t* b = phraseNext_.data();
    const size_t na = phraseCommon_.size(), nb = phraseNext_.size();
    size_t i = 0, j = 0, k = 0;
    while (i < na && j < nb) {
      const uint64_t x = a[i], y = b[j];
      a[k] = x;
      k += x == y;
      i += x <= y;
      j += y <= x;
    }
    phraseCommon_.resize(k);
  };
  // Sets the bits of ascending values (all within the bitmap), one word at a
  // time: or-ing each bit into memory would chain every store to the next.
  auto setBits = [](const std::vector<uint64_t>& values, uint64_t low, std::vector<uint64_t>& bits) {
    size_t word = static_cast<size_t>((values.front() - low) >> 6);
    uint64_t pending = 0;
    for (const uint64_t v : values) {
      const size_t at = static_cast<size_t>((v - low) >> 6);
      if (at != word) {
        bits[word] |= pending;
        pending = 0;
        word = at;
      }
      pending |= uint64_t{1} << ((v - low) & 63);
    }
    bits[word] |= pending;
  };
  // The cursors of a phrase are intersected shortest entry first, so that an
  // empty intersection is found before the long entries are decoded.
  size_t order[kTermBufferSize];
  auto matchPhrase = [&](uint32_t D) -> DocumentEnd {
    for (size_t m = 0; m < M; ++m) {
      size_t at = m;
      while (at > 0 && cursors[order[at - 1]].remaining > cursors[m].remaining) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = m;
    }
    if (!decodeAligned(cursors[order[0]], phraseCommon_)) return DocumentEnd::damaged;
    const uint64_t low = phraseCommon_.front();
    const uint64_t span = phraseCommon_.back() - low;
    uint32_t matches = static_cast<uint32_t>(phraseCommon_.size());
    if (span < kBitmapSpan) {
      const size_t words = static_cast<size_t>(span / 64) + 1;
      phraseBits_.assign(words, 0);
      setBits(phraseCommon_, low, phraseBits_);
      for (size_t m = 1; m < M && matches > 0; ++m) {
        if (!decodeAligned(cursors[order[m]], phraseNext_)) return DocumentEnd::damaged;
        const bool last = m + 1 == M;
        // Keep the values the bitmap holds (in place).
        uint64_t* kept = phraseNext_.data();
        size_t found = 0;
        for (const uint64_t v : phraseNext_) {
          const uint64_t at = v - low;  // wraps above span when v < low
          const bool inside = at <= span;
          const size_t word = inside ? static_cast<size_t>(at >> 6) : 0;
          const uint64_t bit = (phraseBits_[word] >> (at & 63)) & static_cast<uint64_t>(inside);
          kept[found] = v;
          found += static_cast<size_t>(bit);
        }
        matches = static_cast<uint32_t>(found);
        if (!last && found > 0) {
          phraseNext_.resize(found);
          phraseBits_.assign(words, 0);
          setBits(phraseNext_, low, phraseBits_);
        }
      }
    } else {
      for (size_t m = 1; m < M && !phraseCommon_.empty(); ++m) {
        if (!decodeAligned(cursors[order[m]], phraseNext_)) return DocumentEnd::damaged;
        mergeCommon();
      }
      matches = static_cast<uint32_t>(phraseCommon_.size());
    }
    if (matches > 0) {
      termDocuments_.push_back(D);
      termCounts_.push_back(matches);
    }
    return DocumentEnd::done;
  };

  // Position matching in document D (all cursors stand at D), pass by pass.
  // Each cursor's alignedPositions in D are decoded first; a cursor then
  // reads its next position by stepping through them.
  const uint64_t* nextValue[kTermBufferSize];
  const uint64_t* endValue[kTermBufferSize];
  auto matchGroups = [&](uint32_t D) -> DocumentEnd {
    size_t total = 0;
    for (size_t m = 0; m < M; ++m) total += cursors[m].remaining;
    if (groupValues_.size() < total) groupValues_.resize(total);
    uint64_t aligned[kTermBufferSize];  // each cursor's current alignedPosition
    size_t used = 0;
    for (size_t m = 0; m < M; ++m) {
      Cursor& c = cursors[m];
      size_t n = 0;
      const bool ok = c.reader.DecodeRun(c.remaining, c.offset, groupValues_.data() + used, n);
      c.remaining = 0;
      if (!ok) return DocumentEnd::damaged;
      nextValue[m] = groupValues_.data() + used + 1;
      endValue[m] = groupValues_.data() + used + n;
      aligned[m] = groupValues_[used];
      used += n;
    }
    auto largestBefore = [&](size_t end) {
      uint64_t largest = aligned[0];
      for (size_t m = 1; m < end; ++m) largest = std::max(largest, aligned[m]);
      return largest;
    };
    uint32_t matches = 0;
    auto finish = [&]() {
      if (matches > 0) {
        termDocuments_.push_back(D);
        termCounts_.push_back(matches);
      }
      return DocumentEnd::done;
    };
    if (M == 2 && G == 2) {
      // A*B: the passes below with two cursors of one character each. The
      // gap check decides everything: B behind A moves B; B more than kMaxGap
      // after A moves A; otherwise a match, A moves, and B too when it stood
      // at A.
      uint64_t a = aligned[0], b = aligned[1];
      while (true) {
        if (b < a) {
          if (nextValue[1] == endValue[1]) return finish();
          b = *nextValue[1]++;
        } else if (b - a > kMaxGap) {
          if (nextValue[0] == endValue[0]) return finish();
          a = *nextValue[0]++;
        } else {
          ++matches;
          const bool together = b == a;
          if (nextValue[0] == endValue[0]) return finish();
          a = *nextValue[0]++;
          if (together) {
            if (nextValue[1] == endValue[1]) return finish();
            b = *nextValue[1]++;
          }
        }
      }
    }
    while (true) {
      uint64_t target = largestBefore(groupEnd[0]);
      bool ok = true;
      bool gapFailure = false;
      size_t failing = 0;
      size_t from = 0;
      for (size_t g = 0; g < G; ++g) {
        const uint64_t first = aligned[from];
        for (size_t m = from + 1; m < groupEnd[g]; ++m) {
          if (aligned[m] != first) {
            ok = false;
            break;
          }
        }
        if (!ok) {
          failing = g;
          target = largestBefore(groupEnd[g]);
          break;
        }
        from = groupEnd[g];
      }
      if (ok) {
        for (size_t g = 0; g + 1 < G; ++g) {
          const uint64_t a = aligned[groupEnd[g] - 1];
          const uint64_t b = aligned[groupEnd[g]];
          if (b < a) {
            ok = false;
            failing = g;
            target = largestBefore(groupEnd[g]);
            break;
          }
          if (b - a > kMaxGap) {
            ok = false;
            gapFailure = true;
            failing = g;
            target = largestBefore(M);
            break;
          }
        }
      }
      if (ok) {
        ++matches;
        ++target;
      }
      const size_t advanceFrom = (ok || gapFailure || failing == 0) ? 0 : groupEnd[failing - 1];
      for (size_t m = advanceFrom; m < M; ++m) {
        if (aligned[m] >= target) continue;
        if (nextValue[m] == endValue[m]) return finish();
        aligned[m] = *nextValue[m]++;
      }
    }
  };

  // Document loop: a merge of the cursors' ascending recordIndexes.
  while (true) {
    uint32_t D = cursors[0].recordIndex;
    bool aligned = true;
    for (size_t m = 1; m < M; ++m) {
      if (cursors[m].recordIndex != D) aligned = false;
      D = std::max(D, cursors[m].recordIndex);
    }
    if (aligned) {
      // A damaged entry ends the term; D itself was not counted.
      if ((G == 1 ? matchPhrase(D) : matchGroups(D)) == DocumentEnd::damaged) return;
      for (size_t m = 0; m < M; ++m) {
        if (!NextEntry(cursors[m])) return;
      }
    } else {
      for (size_t m = 0; m < M; ++m) {
        while (cursors[m].recordIndex < D) {
          if (!NextEntry(cursors[m])) return;
        }
      }
    }
  }
}

void CIndex::CombineTerm(int combineMode) {
  std::vector<uint32_t>& docs = hitList_.hitDocuments;
  std::vector<uint32_t>& counts = hitList_.hitCounts;
  if (combineMode == 0 || (combineMode == 1 && docs.empty())) {
    docs.swap(termDocuments_);
    counts.swap(termCounts_);
  } else {
    // The HitList's documents in ascending order, each with its place.
    combineScratch_.clear();
    combineScratch_.reserve(docs.size());
    for (size_t k = 0; k < docs.size(); ++k) {
      combineScratch_.push_back((static_cast<uint64_t>(docs[k]) << 32) | k);
    }
    if (!std::is_sorted(docs.begin(), docs.end())) {
      std::sort(combineScratch_.begin(), combineScratch_.end());
    }
    // Both lists ascend: one merge finds the common documents.
    size_t s = 0;
    auto placeOf = [&](uint32_t doc) -> int64_t {
      while (s < combineScratch_.size() && (combineScratch_[s] >> 32) < doc) ++s;
      if (s < combineScratch_.size() && (combineScratch_[s] >> 32) == doc) {
        return static_cast<int64_t>(combineScratch_[s] & 0xFFFFFFFFu);
      }
      return -1;
    };
    if (combineMode == 1) {
      for (size_t t = 0; t < termDocuments_.size(); ++t) {
        const int64_t place = placeOf(termDocuments_[t]);
        if (place >= 0) {
          counts[static_cast<size_t>(place)] += termCounts_[t];
        } else {
          docs.push_back(termDocuments_[t]);
          counts.push_back(termCounts_[t]);
        }
      }
    } else {
      combineDocuments_.clear();
      combineCounts_.clear();
      for (size_t t = 0; t < termDocuments_.size(); ++t) {
        const int64_t place = placeOf(termDocuments_[t]);
        if (place >= 0) {
          combineDocuments_.push_back(termDocuments_[t]);
          combineCounts_.push_back(counts[static_cast<size_t>(place)] + termCounts_[t]);
        }
      }
      docs.swap(combineDocuments_);
      counts.swap(combineCounts_);
    }
  }
  termDocuments_.clear();
  termCounts_.clear();
  hitList_.hitCount = static_cast<int32_t>(docs.size());
}

int CIndex::ComposeHitPage(int32_t recordIndex, std::string& output, std::u16string_view text,
                           int scopeMode, bool variants) {
  if (!open_) {
    hitList_ = HitList{};
    output.clear();
    return 0;
  }
  if (!variants) return store_.ComposePage(recordIndex, output, text, scopeMode);
  // Each term is expanded on its own, so that the bound on the number of
  // forms applies per term and every term keeps its variant forms.
  std::u16string joined;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != u' ' && text[end] != kIdeographicSpace) ++end;
    if (end > start) {
      for (const std::u16string& form : ExpandVariants(text.substr(start, end - start))) {
        if (!joined.empty()) joined.push_back(u' ');
        joined += form;
      }
    }
    start = end + 1;
  }
  return store_.ComposePage(recordIndex, output, joined, scopeMode);
}
