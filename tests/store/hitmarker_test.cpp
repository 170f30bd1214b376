// Hit marking: splitting a query word into literal pieces and marking its
// occurrences in one run of page text.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "store/filelist.h"
#include "support/pagemarkup.h"

namespace {

// Single three-byte characters standing for the letters of the examples.
const std::string A = "甲";
const std::string B = "乙";
const std::string C = "丙";
const std::string D = "丁";
const std::string x = "子";
const std::string y = "丑";
const std::string z = "寅";

// A marked '?' gap: highlighted, with its anchor inside the highlight.
std::string Gap(int number, const std::string& bytes) {
  // The anchor goes inside the highlight and before the gap bytes, so a gap takes one counter
  // number just as a literal does. In the "one gap" case below, A, the gap and B take 0, 1 and 2.
  return kHitStart + Anchor(number) + bytes + kHitEnd;
}

// One row of the split table: a word and the segments SplitPattern is expected to produce for it.
struct SegCase {
  const char* name;
  std::string word;
  std::vector<Seg> expected;  // count compared for kind 1 only
};

// The table expects kind 2 for the first literal. A literal after '?' gaps gets kind 1 with count
// equal to the number of '?', and one after '*' gets kind 0. A '?' next to a '*' is absorbed,
// leading and trailing '?' are dropped, and a word with no literal gives no segments.
TEST(SplitPattern, SplitsWordIntoLiteralPieces) {
  const std::vector<SegCase> cases = {
      {"plain", A + B, {{2, A + B, 0}}},
      {"one gap", A + "?" + B, {{2, A, 0}, {1, B, 1}}},
      {"two gaps", A + "??" + B, {{2, A, 0}, {1, B, 2}}},
      {"star", A + "*" + B, {{2, A, 0}, {0, B, 0}}},
      {"leading star", "*" + A, {{0, A, 0}}},
      {"trailing question mark", A + "?", {{2, A, 0}}},
      {"leading question mark", "?" + A, {{2, A, 0}}},
      {"question mark after star", A + "*?" + B, {{2, A, 0}, {0, B, 0}}},
      {"doubled star", A + "**" + B, {{2, A, 0}, {0, B, 0}}},
      {"mixed",
       A + "?" + B + "*" + C + "??" + D + "?",
       {{2, A, 0}, {1, B, 1}, {0, C, 0}, {1, D, 2}}},
      {"star only", "*", {}},
      {"question marks only", "??", {}},
      {"wildcards only", "*?*", {}},
      {"empty", "", {}},
      {"one-byte literals", "ab?c", {{2, "ab", 0}, {1, "c", 1}}},
  };
  for (const SegCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Seg> segs;
    // segs is declared inside the loop, so each row starts from an empty vector.
    CFileList::SplitPattern(c.word, segs);
    // ASSERT ends the test on a size mismatch, which keeps the c.expected[i] index below in range.
    ASSERT_EQ(segs.size(), c.expected.size());
    for (std::size_t i = 0; i < segs.size(); ++i) {
      EXPECT_EQ(segs[i].kind, c.expected[i].kind) << i;
      EXPECT_EQ(segs[i].bytes, c.expected[i].bytes) << i;
      if (segs[i].kind == 1) {
        EXPECT_EQ(segs[i].count, c.expected[i].count) << i;
      }
    }
  }
}

// SplitWildcards leaves the list empty here, even though the word holds a gap.
TEST(SplitWildcards, EmptyListIsLeftAlone) {
  std::vector<Seg> segs;
  CFileList::SplitWildcards(A + "?" + B, segs);
  EXPECT_TRUE(segs.empty());
}

// One marking row: the page text, the word, the counter before and after, and the exact output
// expected.
struct MarkCase {
  const char* name;
  std::string text;
  std::string word;
  int counterIn;
  std::string expected;
  int counterOut;
};

// Worked example: x A y B z with A?B from counter 0 gives A anchor 0, y anchor 1 and B anchor 2,
// and the counter ends at 3. A '?' needs exactly three bytes of anything. A '*' gap stays
// unmarked; it crosses <br> but not <p> or <h4>, and matching starts again after the stopping tag.
TEST(MarkHits, MarksAndNumbersHits) {
  const std::string p = "<p>";
  const std::string h4 = "<h4>";
  const std::string br = "<br>";
  const std::vector<MarkCase> cases = {
      {"plain word, no overlap", A + B + A + B, A + B, 0, Lit(0, A + B) + Lit(1, A + B), 2},
      {"no overlapping rescan", A + A + A, A + A, 0, Lit(0, A + A) + A, 1},
      {"one gap", x + A + y + B + z, A + "?" + B, 0, x + Lit(0, A) + Gap(1, y) + Lit(2, B) + z, 3},
      {"star gap unmarked", x + A + y + y + B + z, A + "*" + B, 0,
       x + Lit(0, A) + y + y + Lit(1, B) + z, 2},
      {"star gap stops at paragraph", A + p + B, A + "*" + B, 0, A + p + B, 0},
      {"star gap spans other tags", A + br + B, A + "*" + B, 0, Lit(0, A) + br + Lit(1, B), 2},
      {"star gap resumes after heading", A + h4 + A + B, A + "*" + B, 0,
       A + h4 + Lit(0, A) + Lit(1, B), 2},
      {"question mark over one-byte character", A + "1" + B, A + "?" + B, 0, A + "1" + B, 0},
      {"question mark over two-byte character", A + "é" + B, A + "?" + B, 0, A + "é" + B, 0},
      {"question mark is three bytes of anything", A + "123" + B, A + "?" + B, 0,
       Lit(0, A) + Gap(1, "123") + Lit(2, B), 3},
      {"two gaps need six bytes", A + x + y + B + A + x + B, A + "??" + B, 0,
       Lit(0, A) + Gap(1, x + y) + Lit(2, B) + A + x + B, 3},
      {"trailing question mark acts as plain", x + A + y, A + "?", 0, x + Lit(0, A) + y, 1},
      {"leading question mark acts as plain", x + A + y, "?" + A, 0, x + Lit(0, A) + y, 1},
      {"star only copies", A + B, "*", 5, A + B, 5},
      {"question marks only copy", A + B, "??", 5, A + B, 5},
      {"no backtracking to a later first literal", A + z + z + B + A + y + B + D,
       A + "?" + B + "*" + D, 0, A + z + z + B + A + y + B + D, 0},
      {"counter carried in", x + A, A, 12, x + Lit(12, A), 13},
      {"literal at the very end", x + A, A, 0, x + Lit(0, A), 1},
      {"gap cannot reach the end", A + y, A + "?" + B, 0, A + y, 0},
      {"gap reaching exactly the end", A + y + B, A + "??" + B, 0, A + y + B, 0},
      {"empty text", "", A, 3, "", 3},
      {"word not found", x + y, A, 0, x + y, 0},
      {"word longer than text", A, A + B + C, 0, A, 0},
      {"leading star word", x + p + A, "*" + A, 0, x + p + Lit(0, A), 1},
      {"literal may match inside a tag", "<a title=\"" + A + "\">", A, 0,
       "<a title=\"" + Lit(0, A) + "\">", 1},
  };
  // Each row starts with an empty out and the row's counterIn, so rows do not affect each other.
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    int counter = c.counterIn;
    CFileList::MarkHits(c.text, c.word, out, counter);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(counter, c.counterOut);
  }
}

// MarkHits appends after what out already holds instead of replacing it.
TEST(MarkHits, AppendsToWhatTheOutStringHolds) {
  std::string out = "keep";
  int counter = 0;
  CFileList::MarkHits(x + A, A, out, counter);
  EXPECT_EQ(out, "keep" + x + Lit(0, A));
}

// Anchor names have four digits: past 9999 the hits are still highlighted but
// get no anchor, and the counter stops at 10000 so that it never names an
// anchor that was not written.
TEST(MarkHits, AnchorsStopAt9999WhileMarkingGoesOn) {
  // Only counters from 0 to 9999 write an anchor. A counter that reaches 10000 while marking stops
  // there. A counter already at or past 10000, or negative, is left as it was, and the hits are
  // only highlighted.
  const std::vector<MarkCase> cases = {
      {"last anchor then none", A + A + A, A, 9999,
       Lit(9999, A) + kHitStart + A + kHitEnd + kHitStart + A + kHitEnd, 10000},
      {"limit reached inside a gap", A + y + B, A + "?" + B, 9998,
       Lit(9998, A) + Gap(9999, y) + kHitStart + B + kHitEnd, 10000},
      {"counter already at the limit", A, A, 10000, kHitStart + A + kHitEnd, 10000},
      {"counter past the limit", A, A, 12345, kHitStart + A + kHitEnd, 12345},
      {"negative counter", A, A, -1, kHitStart + A + kHitEnd, -1},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    int counter = c.counterIn;
    CFileList::MarkHits(c.text, c.word, out, counter);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(counter, c.counterOut);
  }
}

// Removes every mark MarkHits can write, leaving the text it was given.
std::string StripMarks(std::string marked, int& anchors) {
  // Each anchor is skipped as a fixed 19 bytes and counted; this relies on the four-digit names. A
  // tag like <a title is not matched, because only the full <a name=" prefix counts.
  anchors = 0;
  std::string out;
  std::size_t at = 0;
  while (at < marked.size()) {
    // The loop keeps at below the size, so compare never starts past the end; a shorter tail just
    // fails to match.
    if (marked.compare(at, 9, "<a name=\"") == 0 && at + 19 <= marked.size()) {
      ++anchors;
      at += 19;
    } else if (marked.compare(at, kHitStart.size(), kHitStart) == 0) {
      at += kHitStart.size();
    } else if (marked.compare(at, kHitEnd.size(), kHitEnd) == 0) {
      at += kHitEnd.size();
    } else {
      out += marked[at++];
    }
  }
  return out;
}

// On random texts and words, marking only inserts marks: stripping them gives
// the text back, and the counter advances by the number of anchors written,
// which are numbered in order from the counter's start.
TEST(MarkHits, OnlyInsertsNumberedMarks) {
  // The pieces include the three stopping and spanning tags and a one-byte "1", so random cases
  // reach tag stops and gaps shorter than three bytes.
  const std::vector<std::string> textPieces = {A, B, C, x, "1", "<p>", "<h4>", "<br>"};
  const std::vector<std::string> wordPieces = {A, B, C, "*", "?"};
  // The fixed seed replays the same 2000 cases on every run, so a failure can be reproduced.
  std::mt19937 random(20261215);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Texts have 0 to 29 pieces, so the empty text is covered. Words have 1 to 5 pieces, so
    // wildcard-only words occur.
    const int textLength = static_cast<int>(random() % 30);
    for (int i = 0; i < textLength; ++i) text += textPieces[random() % textPieces.size()];
    std::string word;
    const int wordLength = 1 + static_cast<int>(random() % 5);
    for (int i = 0; i < wordLength; ++i) word += wordPieces[random() % wordPieces.size()];
    SCOPED_TRACE(word + " on " + text);

    std::string out;
    int counter = 7;
    CFileList::MarkHits(text, word, out, counter);
    int anchors = 0;
    // If stripping gives anything but the input, marking changed or dropped text bytes. ASSERT
    // stops at the first bad round, and SCOPED_TRACE reports its word and text.
    ASSERT_EQ(StripMarks(out, anchors), text);
    // Starting the counter at 7 shows that anchors are counted from the carried-in value and not
    // from zero.
    ASSERT_EQ(counter, 7 + anchors);
    std::size_t at = 0;
    // Each search starts where the previous anchor was found, so anchors 7, 8, … must appear in
    // increasing order with none skipped.
    for (int n = 7; n < counter; ++n) {
      at = out.find(Anchor(n), at);
      ASSERT_NE(at, std::string::npos) << n;
    }
  }
}

}  // namespace
