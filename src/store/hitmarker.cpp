// Hit marking: finds the occurrences of one query word in one run of page
// text and writes the run again with every occurrence highlighted and
// preceded by a numbered anchor.
//
// Matching is byte-exact on UTF-8, over the raw bytes of the run (tags and
// earlier marks included). A word may hold two wildcards:
//   '*'  any stretch of bytes up to the nearest following literal, as long as
//        it holds no "<p>" and no "<h4>"; when it does, the match fails and
//        the scan resumes just after the "<p>" (which wins) or the "<h4>"
//   '?'  exactly 3 bytes (one character U+0800..U+FFFF; over a character of
//        another length a '?' does not stand for one character)
//
// A word is split into literal pieces (Seg), in word order:
//   kind 2  the word's first literal, when the word does not begin with '*'
//   kind 0  the first literal after a '*' (or of a word that begins with '*')
//   kind 1  a literal that follows the previous one after exactly `count` '?'
// '?' at the start or end of a '*'-free piece has no effect (A? matches as A).
//
// The marks written around a full match, byte for byte:
//   anchor     <a name="NNNN"></a>        19 bytes, NNNN = four-digit number
//   hit start  <b style='color:red;background:#D9D9D9;'>
//   hit end    </b>
// Each literal gets: anchor, hit start, literal, hit end. A '?' gap after a
// literal gets: hit start, anchor, gap bytes, hit end. A '*' gap is copied
// unmarked. Matches never overlap and there is no backtracking to a later
// first literal once a pass has started.
//
// Anchor numbers come from the caller's counter and run 0..9999. Once the
// counter reaches 10000 no further anchors are written and the counter stops
// there, while the highlights go on; so the counter always equals the number
// of anchors written and names only anchors that exist. A counter that
// enters outside 0..9999 writes no anchors and is left as it is.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/bytesearch.h"
#include "store/filelist.h"
#include "store/hitmarks.h"

namespace {

constexpr std::string_view kParagraphTag = "<p>";
constexpr std::string_view kHeadingTag = "<h4>";
constexpr std::size_t kGapBytes = 3;  // what one '?' stands for
constexpr std::size_t kAnchorBytes = 19;
constexpr std::size_t npos = std::string_view::npos;

}  // namespace

void AppendHitAnchor(std::string& out, int& anchorCounter) {
  if (anchorCounter < 0 || anchorCounter >= kAnchorLimit) return;
  char anchor[kAnchorBytes + 1] = "<a name=\"0000\"></a>";
  static_assert(sizeof anchor == kAnchorBytes + 1);
  int n = anchorCounter;
  for (int digit = 12; digit >= 9; --digit) {
    anchor[digit] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  out.append(anchor, kAnchorBytes);
  ++anchorCounter;
}

namespace {

// The first occurrence of a needle at or after a position, remembering the
// last answer: when a later question starts between the last start and the
// last answer, the answer is the same. This keeps repeated searches over one
// text linear overall while giving exactly the plain search's result.
class Finder {
 public:
  Finder(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}

  std::size_t Find(std::size_t from) {
    if (valid_ && searchedFrom_ <= from && (found_ == npos || from <= found_)) return found_;
    found_ = FindBytes(text_, needle_, from);
    searchedFrom_ = from;
    valid_ = true;
    return found_;
  }

 private:
  std::string_view text_;
  std::string_view needle_;
  bool valid_ = false;
  std::size_t searchedFrom_ = 0;
  std::size_t found_ = npos;
};

// What MarkHits keeps between calls: the last word's pattern and the lists
// it reuses.
struct Scratch {
  bool valid = false;
  std::string word;
  std::vector<Seg> pattern;
  std::vector<Finder> literals;
  std::vector<std::size_t> positions;
};

}  // namespace

void CFileList::SplitWildcards(std::string_view piece, std::vector<Seg>& segs) {
  if (segs.empty()) return;  // the piece's own Seg must be there already
  int run = 1;
  std::size_t cursor = 0;
  while (cursor < piece.size()) {
    std::size_t mark = piece.find('?', cursor);
    if (mark == npos) mark = piece.size();
    if (mark > cursor) {
      Seg& last = segs.back();
      last.bytes.append(piece.substr(cursor, mark - cursor));
      last.count = run;
      segs.push_back(Seg{1, {}, 0});
      run = 1;
    } else if (mark < piece.size()) {
      ++run;  // a '?' right after another '?' (or at the piece's start)
    }
    cursor = mark < piece.size() ? mark + 1 : piece.size();
  }
  segs.pop_back();
}

void CFileList::SplitPattern(std::string_view word, std::vector<Seg>& segs) {
  std::size_t start = 0;
  while (start <= word.size()) {
    std::size_t star = word.find('*', start);
    if (star == npos) star = word.size();
    if (star > start) {
      segs.push_back(Seg{start == 0 ? 2 : 0, {}, 0});
      SplitWildcards(word.substr(start, star - start), segs);
    }
    start = star + 1;
  }
}

void CFileList::MarkHits(std::string_view item, std::string_view word, std::string& out,
                         int& anchorCounter) {
  // The page composer marks one word in run after run: keep the word's
  // pattern and the working lists between calls on this thread.
  thread_local Scratch scratch;
  if (!scratch.valid || scratch.word != word) {
    scratch.valid = false;
    scratch.word.assign(word);
    scratch.pattern.clear();
    SplitPattern(word, scratch.pattern);
    scratch.valid = true;
  }
  const std::vector<Seg>& pattern = scratch.pattern;
  const std::string_view text = item;
  const std::size_t end = text.size();
  std::vector<Finder>& literals = scratch.literals;
  literals.clear();
  for (const Seg& seg : pattern) literals.emplace_back(text, seg.bytes);
  // Every hit begins with the word's first literal; a word without one (made
  // only of wildcards) marks nothing. The first pass below reuses this answer.
  if (literals.empty() || literals.front().Find(0) == npos) {
    out.append(item);
    return;
  }
  Finder paragraphs(text, kParagraphTag);
  Finder headings(text, kHeadingTag);

  std::vector<std::size_t>& positions = scratch.positions;
  std::size_t cur = 0;
  std::size_t pos = 0;
  while (cur < end) {
    positions.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const Seg& seg = pattern[i];
      const std::size_t length = seg.bytes.size();
      if (seg.kind == 2) {
        const std::size_t found = literals[i].Find(pos);
        if (found != npos) {
          positions.push_back(found);
          pos = std::min(found + length, end);
        } else {
          pos = end;
        }
      } else if (seg.kind == 0) {
        if (pos == end) continue;
        const std::size_t from = pos;
        const std::size_t found = literals[i].Find(from);
        pos = found != npos ? found : end;
        const std::size_t paragraph = paragraphs.Find(from);
        const std::size_t heading = headings.Find(from);
        if (paragraph != npos && paragraph < pos) {
          pos = std::min(paragraph + kParagraphTag.size(), end);
        } else if (heading != npos && heading < pos) {
          pos = std::min(heading + kHeadingTag.size(), end);
        } else if (found != npos) {
          positions.push_back(found);
          pos = std::min(found + length, end);
        }
      } else {
        if (pos == end) continue;
        const std::size_t gap = kGapBytes * static_cast<std::size_t>(seg.count);
        if (gap >= end - pos) continue;  // pos + gap must lie before end
        const std::size_t from = pos + gap;
        const std::size_t found = literals[i].Find(from);
        if (found == from) {
          positions.push_back(found);
          pos = std::min(found + length, end);
        } else if (found == npos) {
          pos = end;
        }
        // found later: pos stays where it was
      }
    }

    if (positions.size() == pattern.size()) {
      out.append(text.substr(cur, positions[0] - cur));
      for (std::size_t i = 0; i < pattern.size(); ++i) {
        const std::size_t p = positions[i];
        const std::size_t n = pattern[i].bytes.size();
        AppendHitAnchor(out, anchorCounter);
        out.append(kHitStart);
        out.append(text.substr(p, n));
        out.append(kHitEnd);
        if (i + 1 == pattern.size()) break;
        const std::string_view between = text.substr(p + n, positions[i + 1] - (p + n));
        if (pattern[i + 1].kind == 1) {
          out.append(kHitStart);
          AppendHitAnchor(out, anchorCounter);
          out.append(between);
          out.append(kHitEnd);
        } else {
          out.append(between);
        }
      }
    } else {
      out.append(text.substr(cur, pos - cur));
    }
    cur = pos;
  }
}
