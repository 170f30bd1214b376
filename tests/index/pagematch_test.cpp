// Marks for the matches the search counts but word marking leaves without a
// highlight: across punctuation, paragraphs, headings, annotations, '?' over
// a character outside the BMP, variants; pages marked fully stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "index/index.h"
#include "index/pagematch.h"
#include "index/query.h"
#include "index/variants.h"
#include "store/filelist.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"
#include "store/hitmarks.h"

namespace {

const std::string B(kHitStart);
const std::string E(kHitEnd);
const std::string kNote = "<font size=-1 color=\"#993366\">";

std::string A(int n) {
  char anchor[32];
  std::snprintf(anchor, sizeof anchor, "<a name=\"%04d\"></a>", n);
  return anchor;
}

TEST(MarkCountedMatches, EveryCountedMatchGetsAMark) {
  VariantTable variants;
  variants.Assign({{0x4E7E, 0x5E72}});  // 乾 干
  const struct {
    const char* name;
    std::string cell;
    std::u16string keyword;
    bool variantsOn;
    int scope;
    int anchorsBefore;
    std::string marked;
    int anchorsAfter;
  } cases[] = {
      {"across a full stop", "<p>學。而</p>", u"學而", false, 0, 0,
       "<p>" + A(0) + B + "學。而" + E + "</p>", 1},
      // U+FF0C has an index key (U+E000..U+FFFF all have one): no match.
      {"a fullwidth comma is a character", "<p>學，而</p>", u"學而", false, 0, 0, "<p>學，而</p>",
       0},
      {"across two paragraphs", "<p>關雎</p><p>在河</p>", u"雎在", false, 0, 0,
       "<p>關" + A(0) + B + "雎" + E + "</p><p>" + B + "在" + E + "河</p>", 1},
      {"across a heading into the text", "<h4>學而</h4><p>子曰</p>", u"而子", false, 0, 0,
       "<h4>學" + A(0) + B + "而" + E + "</h4><p>" + B + "子" + E + "曰</p>", 1},
      {"question mark over Ext-B", "<p>甲\xF0\xA0\x80\x8B乙</p>", u"甲?乙", false, 0, 0,
       "<p>" + A(0) + B + "甲\xF0\xA0\x80\x8B乙" + E + "</p>", 1},
      {"variants on", "<p>干「地」</p>", u"乾地", true, 0, 0,
       "<p>" + A(0) + B + "干「地" + E + "」</p>", 1},
      {"a page with both kinds", "<p>" + A(0) + B + "學而" + E + "。學\u3000而</p>", u"學而", false,
       0, 1, "<p>" + A(0) + B + "學而" + E + "。" + A(1) + B + "學\u3000而" + E + "</p>", 2},
      {"overlapping occurrence", "<p>" + A(0) + B + "漢漢" + E + "漢</p>", u"漢漢", false, 0, 1,
       "<p>" + A(0) + B + "漢" + A(1) + "漢" + E + B + "漢" + E + "</p>", 2},
      {"star: the gap stays unmarked", "<p>甲。乙丙</p>", u"甲*丙", false, 0, 0,
       "<p>" + A(0) + B + "甲" + E + "。乙" + B + "丙" + E + "</p>", 1},
      {"main text only, around a note", "<p>甲" + kNote + "注</font>乙</p>", u"甲乙", false, 1, 0,
       "<p>" + A(0) + B + "甲" + E + kNote + "注</font>" + B + "乙" + E + "</p>", 1},
      {"marked fully: unchanged", "<p>" + A(0) + B + "學而" + E + "</p>", u"學而", false, 0, 1,
       "<p>" + A(0) + B + "學而" + E + "</p>", 1},
      {"no match: unchanged", "<p>學。而</p>", u"而學", false, 0, 0, "<p>學。而</p>", 0},
      {"anchors used up: highlight only", "<p>學。而</p>", u"學而", false, 0, 10000,
       "<p>" + B + "學。而" + E + "</p>", 10000},
  };
  for (const auto& c : cases) {
    const Query query(c.keyword, c.variantsOn ? &variants : nullptr);
    std::string cell = c.cell;
    int anchors = c.anchorsBefore;
    MarkCountedMatches(cell, c.scope, query, variants, anchors);
    EXPECT_EQ(cell, c.marked) << c.name;
    EXPECT_EQ(anchors, c.anchorsAfter) << c.name;
  }
}

// The highlights of a cell: none inside another, none without text. Returns
// the characters (indexes into ReadCellText) they cover.
std::vector<size_t> CheckedHighlights(const std::string& cell, const std::string& name) {
  int depth = 0;
  bool text = false;
  for (size_t i = 0; i < cell.size();) {
    if (cell.compare(i, B.size(), B) == 0) {
      EXPECT_EQ(depth, 0) << name << ": a highlight inside another at byte " << i;
      ++depth, text = false, i += B.size();
    } else if (cell.compare(i, E.size(), E) == 0) {
      EXPECT_TRUE(text) << name << ": an empty highlight ending at byte " << i;
      --depth, i += E.size();
    } else if (cell[i] == '<') {
      const size_t close = cell.find('>', i);
      if (close == std::string::npos) break;
      i = close + 1;
    } else {
      text = text || depth > 0;
      ++i;
    }
  }
  EXPECT_EQ(depth, 0) << name;
  std::vector<size_t> covered;
  const std::vector<PageCharacter> characters = ReadCellText(cell);
  for (size_t i = 0; i < characters.size(); ++i) {
    if (characters[i].marked) covered.push_back(i);
  }
  return covered;
}

// Regression: matches of a '*' term share no character but may touch, one
// ending where another begins; the marks then came out nested with an empty
// one inside. Every counted match is shown by marks that neither nest nor
// stand empty and cover characters of counted matches only.
TEST(MarkCountedMatches, RegressionTouchingStarMatchesNeitherNestNorStandEmpty) {
  VariantTable variants;
  const struct {
    const char* name;
    std::string cell;  // marked by the word marking already
    std::u16string keyword;
  } cases[] = {
      // The case found: chains 甲乙丙 at 0,1,3 / 2,4,7 / 5,8,9 / 6,8,9; the
      // word marking shows the first and the third.
      {"甲*乙*丙", "甲乙甲丙乙甲甲丙乙丙", u"甲*乙*丙"},
      {"甲*乙", "甲甲乙乙甲乙", u"甲*乙"},
      {"甲?乙*丙", "甲子乙甲丑乙丙丙", u"甲?乙*丙"},
      {"甲*乙 乙*丙", "甲乙丙乙甲丙", u"甲*乙 乙*丙"},
  };
  for (const auto& c : cases) {
    const Query query(c.keyword);
    std::string cell;
    int anchors = 0;
    for (const std::string& word : query.MarkWords()) {
      cell.clear();
      CFileList::MarkHits(c.cell, word, cell, anchors);
      break;  // one word is enough to leave matches for the counted marking
    }
    MarkCountedMatches(cell, 0, query, variants, anchors);
    const std::vector<size_t> covered = CheckedHighlights(cell, c.name);
    // Every counted match is covered; nothing but the stretches of its
    // groups is (a '*' gap is not).
    const std::vector<PageCharacter> text = ReadCellText(cell);
    std::vector<bool> counted(text.size(), false);
    for (const PageMatch& match : FindPageMatches(text, 0, query, variants)) {
      size_t from = 0;
      for (const uint32_t end : query.Terms()[match.term].groupEnd) {
        for (size_t i = match.characters[from]; i <= match.characters[end - 1]; ++i) {
          counted[i] = true;
        }
        from = end;
      }
      for (size_t i : match.characters) EXPECT_TRUE(text[i].marked) << c.name << " " << i;
    }
    for (size_t i : covered) EXPECT_TRUE(counted[i]) << c.name << ": " << i << " is in no match";
  }
  // The page of the case found, as it is now.
  const Query query(u"甲*乙*丙");
  std::string cell;
  int anchors = 0;
  CFileList::MarkHits("甲乙甲丙乙甲甲丙乙丙", "甲*乙*丙", cell, anchors);
  MarkCountedMatches(cell, 0, query, variants, anchors);
  EXPECT_EQ(cell, A(0) + B + "甲" + E + A(1) + B + "乙" + E + A(6) + B + "甲" + E + A(2) + B +
                      "丙" + E + B + "乙" + E + A(3) + B + "甲" + E + A(7) + B + "甲" + E + B +
                      "丙" + E + A(4) + B + "乙" + E + A(5) + B + "丙" + E);
  EXPECT_EQ(anchors, 8);
}

// Through the index: a hit page marks what the search counted, and a page
// the word marking covers is the word marking's page byte for byte.
TEST(ComposeHitPage, CountedMatchesAreVisible) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(
      dir.path(), {FixtureDocument("vol1\\0000.htm", {MainRun(u"學而時習之")}),
                   FixtureDocument("vol1\\0002.htm", {MainRun(u"子曰學"), MainRun(u"而時")})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  std::u16string keyword = u"學而";
  ASSERT_EQ(index.Search(index.MakeQuery(keyword, false), false), 2);

  std::string page, plain;
  EXPECT_EQ(index.ComposeHitPage(0, page, index.MakeQuery(keyword, false), 0), 1);
  EXPECT_EQ(index.Store().ComposePage(0, plain, keyword, 0), 1);
  EXPECT_EQ(page, plain);

  EXPECT_EQ(index.ComposeHitPage(1, page, index.MakeQuery(keyword, false), 0), 1);
  EXPECT_NE(page.find(A(0) + B + "學" + E + "</p><p>" + B + "而" + E), std::string::npos);
}

}  // namespace
