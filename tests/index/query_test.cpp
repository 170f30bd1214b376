// Query evaluation over a small built collection: terms, wildcards, combine
// modes, keyless characters, surrogate pairs, variants, long terms.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "index/index.h"
#include "support/collectionfixture.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

using Hits = std::vector<std::pair<uint32_t, uint32_t>>;  // recordIndex, count

std::u16string Repeat(std::u16string_view unit, size_t times) {
  std::u16string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// 乾 干 亁 form one variant group.
const std::vector<VariantGroup> kGroups = {{0x4E7E, 0x5E72, 0x4E81}};

std::vector<FixtureDocument> Documents() {
  return {
      FixtureDocument("vol1\\0000.htm", {MainRun(u"漢字典")}),                           // 0
      FixtureDocument("vol1\\0001.htm", {MainRun(u"字典漢字")}),                         // 1
      FixtureDocument("vol1\\0002.htm", {MainRun(u"漢漢漢")}),                           // 2
      FixtureDocument("vol1\\0003.htm", {MainRun(u"漢" + Repeat(u"一", 300) + u"字")}),  // 3
      FixtureDocument("vol1\\0004.htm", {MainRun(u"漢" + Repeat(u"一", 301) + u"字")}),  // 4
      FixtureDocument("vol1\\0005.htm", {MainRun(u"漢。字")}),                           // 5
      FixtureDocument("vol1\\0006.htm", {MainRun(u"漢\xD840\xDC00")}),          // 6: 漢𠀀
      FixtureDocument("vol1\\0007.htm", {MainRun(u"干")}),                      // 7
      FixtureDocument("vol1\\0008.htm", {MainRun(u"乾干亁")}),                  // 8
      FixtureDocument("vol1\\0009.htm", {MainRun(u"本文"), NoteRun(u"漢字")}),  // 9
      FixtureDocument("vol1\\0010.htm", {MainRun(u"漢一字漢二字")}),            // 10
  };
}

class QueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(BuildCollection(dir_->path(), Documents(), kGroups));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(index_.OpenIndex(dir_->path(), kFixtureBase, 0)); }

  Hits Result() const {
    Hits hits;
    const HitList& list = index_.GetHitList();
    EXPECT_EQ(list.hitDocuments.size(), list.hitCounts.size());
    EXPECT_EQ(static_cast<size_t>(list.hitCount), list.hitDocuments.size());
    for (size_t i = 0; i < list.hitDocuments.size(); ++i) {
      hits.emplace_back(list.hitDocuments[i], list.hitCounts[i]);
    }
    return hits;
  }

  Hits Search(std::u16string text, bool any, bool variants = false) {
    if (any) {
      index_.Search(index_.MakeQuery(text, variants), true);
    } else {
      index_.Search(index_.MakeQuery(text, variants), false);
    }
    return Result();
  }

  static TempDir* dir_;
  CIndex index_;
};

TempDir* QueryTest::dir_ = nullptr;

const Hits kKanjiPhrase = {{0, 1}, {1, 1}, {5, 1}, {9, 1}};  // 漢字
const Hits kKanjiAlone = {{0, 1}, {1, 1}, {2, 3}, {3, 1}, {4, 1},
                          {5, 1}, {6, 1}, {9, 1}, {10, 2}};  // 漢
const Hits kOneToThreeHundredOneBetween = {{3, 1}, {4, 1}, {10, 2}};

struct QueryCase {
  const char* name;
  std::u16string text;
  bool any;
  Hits expected;
};

TEST_F(QueryTest, TermsWildcardsAndCombinations) {
  const std::u16string t298 = u"漢" + Repeat(u"一", 297);  // 298 units: the longest term
  const QueryCase cases[] = {
      {"phrase", u"漢字", false, kKanjiPhrase},
      {"single character counts every position", u"漢", false, kKanjiAlone},
      {"and sums counts", u"漢字 字典", false, {{0, 2}, {1, 2}}},
      {"or keeps first-term order then appends",
       u"漢漢 漢字",
       true,
       {{2, 2}, {0, 1}, {1, 1}, {5, 1}, {9, 1}}},
      {"or sums shared documents", u"漢字 字典", true, {{0, 2}, {1, 2}, {5, 1}, {9, 1}}},
      {"overlapping occurrences each count", u"漢漢", false, {{2, 2}}},
      {"three equal characters", u"漢漢漢", false, {{2, 1}}},
      {"star spans 0 to 300, not 301",
       u"漢*字",
       false,
       {{0, 1}, {1, 1}, {3, 1}, {5, 1}, {9, 1}, {10, 2}}},
      {"star then question mark spans 1 to 301", u"漢*?字", false, kOneToThreeHundredOneBetween},
      {"stars collapse and trail", u"**漢*?字**", false, kOneToThreeHundredOneBetween},
      {"fullwidth question mark is a wildcard", u"漢*？字", false, kOneToThreeHundredOneBetween},
      {"question-only group folds into the gap", u"漢*?*字", false, kOneToThreeHundredOneBetween},
      {"question mark inside a phrase", u"漢?字", false, {{10, 2}}},
      {"leading question-only group adds nothing", u"?*漢", false, kKanjiAlone},
      {"question mark at the ends adds nothing", u"?漢?", false, kKanjiAlone},
      {"keyless character inside a term is ignored", u"漢。字", false, kKanjiPhrase},
      {"U+3000 inside a term is ignored", u"漢\u3000字", false, kKanjiPhrase},
      {"spaces make no empty terms", u"  漢字  ", false, kKanjiPhrase},
      {"wildcards only find nothing", u"?", false, {}},
      {"wildcard-only term empties an and", u"漢漢 ?*?", false, {}},
      {"wildcard-only term leaves an or", u"漢漢 ?*?", true, {{2, 2}}},
      {"keyless-only term empties an and", u"漢漢 。", false, {}},
      {"character occurring nowhere", u"鬱", false, {}},
      {"character occurring nowhere under and", u"漢漢 鬱", false, {}},
      {"character occurring nowhere under or", u"鬱 漢漢", true, {{2, 2}}},
      {"surrogate pair alone", u"\xD840\xDC00", false, {{6, 1}}},
      {"term ending in a surrogate pair", u"漢\xD840\xDC00", false, {{6, 1}}},
      {"lone surrogate is keyless", u"漢\xD840", false, kKanjiAlone},
      {"longest term is searched", t298, false, {{3, 1}, {4, 1}}},
      {"longest term with its final star", t298 + u"*", false, {{3, 1}, {4, 1}}},
      {"leading stars do not count", u"***" + t298, false, {{3, 1}, {4, 1}}},
      {"term one unit too long finds nothing", t298 + u"一", false, {}},
      {"too long term empties an and", u"漢漢 " + t298 + u"一", false, {}},
      {"too long term leaves an or", u"漢漢 " + t298 + u"一", true, {{2, 2}}},
  };
  for (const QueryCase& c : cases) {
    EXPECT_EQ(Search(c.text, c.any), c.expected) << c.name;
  }
}

TEST_F(QueryTest, VariantsOnSearchTheWholeGroup) {
  const struct {
    std::u16string text;
    Hits off, on;
  } cases[] = {
      {u"干", {{7, 1}, {8, 1}}, {{7, 1}, {8, 3}}},
      {u"乾", {{8, 1}}, {{7, 1}, {8, 3}}},
      {u"乾干", {{8, 1}}, {{8, 2}}},
      {u"漢字", kKanjiPhrase, kKanjiPhrase},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Search(c.text, false, false), c.off);
    EXPECT_EQ(Search(c.text, false, true), c.on);
  }
}

TEST_F(QueryTest, EachSetSearchesItsOwnText) {
  index_.CloseIndex();
  ASSERT_TRUE(index_.OpenIndex(dir_->path(), kFixtureBase, indexKindMain));
  EXPECT_EQ(Search(u"漢字", false), (Hits{{0, 1}, {1, 1}, {5, 1}}));
  index_.CloseIndex();
  ASSERT_TRUE(index_.OpenIndex(dir_->path(), kFixtureBase, indexKindNotes));
  EXPECT_EQ(Search(u"漢字", false), (Hits{{9, 1}}));
  EXPECT_EQ(Search(u"本", false), Hits{});
}

// A document where 漢*字 meets every outcome of the gap check: 字 behind 漢,
// more than 300 characters between, a match, and 字 standing at 漢.
// Positions: 字0 漢1 一2..311 漢312 一313..317 字318 字319 漢320 字321.
TEST(StarTerms, GapChecksFollowThePasses) {
  TempDir dir;
  const std::u16string text = u"字漢" + Repeat(u"一", 310) + u"漢" + Repeat(u"一", 5) + u"字字漢字";
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0000.htm", {MainRun(text)})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  const struct {
    std::u16string term;
    uint32_t count;
  } cases[] = {
      {u"漢*字", 2},   // 漢312..字318, then 漢320 字321
      {u"漢*?字", 1},  // 漢312..字318 only (漢320 is then passed)
      {u"字*漢", 3},   // 字0 漢1, 字318 漢320, 字319 漢320 (漢 does not move on)
      // The gap failure at 一2 moves 漢 on from 312 to 320; then every 一 from
      // 19 (300 characters before 漢320) on counts with 漢320 字321.
      {u"一*漢*字", 298},
  };
  for (const auto& c : cases) {
    std::u16string query = c.term;
    index.Search(index.MakeQuery(query, false), false);
    const HitList& hits = index.GetHitList();
    ASSERT_EQ(hits.hitCount, 1);
    EXPECT_EQ(hits.hitCounts[0], c.count);
  }
}

TEST(WordCount, CountsRunsAndRejectsLowCodeUnits) {
  const struct {
    std::u16string text;
    int terms;
  } cases[] = {
      {u"", 0},           {u"   ", 0},      {u"漢字", 1},   {u" 漢 字 ", 2},
      {u"漢\u3000字", 2}, {u"* ?", 2},      {u"漢a", 0},    {u"漢1", 0},
      {u"漢\t字", 0},     {u"漢\u00FF", 0}, {u"\u0100", 1}, {std::u16string(u"漢\0", 2), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Query(c.text).WordCount(), c.terms);
}

TEST_F(QueryTest, RejectedTextChangesNothing) {
  Search(u"漢漢", false);
  for (std::u16string text : {u"漢a", u"漢 9", u"é", u"漢\r字"}) {
    EXPECT_EQ(index_.Search(index_.MakeQuery(text, false), false), 0);
    EXPECT_EQ(index_.Search(index_.MakeQuery(text, true), true), 0);
    EXPECT_EQ(Result(), (Hits{{2, 2}}));
  }
  // Text without any term leaves the hit list too.
  EXPECT_EQ(index_.Search(index_.MakeQuery(u"  ", false), false), 0);
  EXPECT_EQ(Result(), (Hits{{2, 2}}));
}

TEST_F(QueryTest, SearchedTextHasSpacesAsIdeographicSpaces) {
  EXPECT_EQ(index_.MakeQuery(u" 漢字  字典", false).SearchedText(), u"\u3000漢字\u3000\u3000字典");
  EXPECT_EQ(index_.MakeQuery(u"漢字 字典", false).SearchedText(), u"漢字\u3000字典");
}

TEST_F(QueryTest, TermsCombineIntoTheHitList) {
  // "or": the second term's new documents follow the first's, ascending.
  EXPECT_EQ(Search(u"漢字 漢漢", true), (Hits{{0, 1}, {1, 1}, {5, 1}, {9, 1}, {2, 2}}));
  // "and": the documents of both, counts summed.
  EXPECT_EQ(Search(u"漢字 字", false), (Hits{{0, 2}, {1, 3}, {5, 2}, {9, 2}}));
  // A term that can find nothing: "or" keeps the others, "and" empties.
  EXPECT_EQ(Search(u"漢漢 ?", true), (Hits{{2, 2}}));
  EXPECT_EQ(Search(u"漢漢 ?", false), Hits{});
}

TEST_F(QueryTest, RangeListsOnlyItsDocumentsAndCountsTheWhole) {
  // The range cuts the list after the whole collection is counted; the
  // documents inside keep their order and counts.
  const DocumentRange range({{1, 6}});
  EXPECT_EQ(index_.Search(index_.MakeQuery(u"漢字 漢漢", false), true, &range), 3);
  EXPECT_EQ(Result(), (Hits{{1, 1}, {5, 1}, {2, 2}}));
  const HitList& list = index_.GetHitList();
  EXPECT_EQ(list.wholePages, 5);
  EXPECT_EQ(list.wholePlaces, 6);
  // Without a range the whole figures are the list's own.
  EXPECT_EQ(index_.Search(index_.MakeQuery(u"漢漢", false), false), 1);
  EXPECT_EQ(index_.GetHitList().wholePages, 1);
  EXPECT_EQ(index_.GetHitList().wholePlaces, 2);
  // A range that holds nothing lists nothing and still counts the whole.
  const DocumentRange none;
  EXPECT_EQ(index_.Search(index_.MakeQuery(u"漢字", false), false, &none), 0);
  EXPECT_EQ(index_.GetHitList().wholePages, 4);
}

TEST_F(QueryTest, ComposeHitPageMarksVariantForms) {
  std::string page;
  const int plain = index_.ComposeHitPage(8, page, index_.MakeQuery(u"干", false), 0);
  EXPECT_EQ(plain, 1);
  EXPECT_FALSE(page.empty());
  EXPECT_EQ(index_.ComposeHitPage(8, page, index_.MakeQuery(u"干", true), 0), 3);
  EXPECT_EQ(index_.ComposeHitPage(8, page, index_.MakeQuery(u"", true), 0), 0);
}

// Eleven terms of two-member groups have 2,048 combinations together; each
// term keeps its variant forms on the hit page all the same.
TEST(QueryVariantPage, RegressionEveryTermKeepsItsVariantForms) {
  std::vector<VariantGroup> groups;
  std::u16string keyword;
  std::u16string page;
  for (char16_t i = 0; i < 11; ++i) {
    const char16_t first = static_cast<char16_t>(0x5000 + 2 * i);
    groups.push_back({first, static_cast<char32_t>(first + 1)});
    if (!keyword.empty()) keyword += u" ";
    keyword.push_back(first);
    page.push_back(static_cast<char16_t>(first + 1));
  }
  TempDir dir;
  ASSERT_TRUE(
      BuildCollection(dir.path(), {FixtureDocument("vol1\\0000.htm", {MainRun(page)})}, groups));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  std::u16string text = keyword;
  ASSERT_EQ(index.Search(index.MakeQuery(text, true), true), 1);
  EXPECT_EQ(index.GetHitList().hitCounts, std::vector<uint32_t>{11});
  std::string output;
  EXPECT_EQ(index.ComposeHitPage(0, output, index.MakeQuery(keyword, true), 0), 11);
  // The text as the search rewrote it: spaces as U+3000.
  EXPECT_EQ(index.ComposeHitPage(0, output, index.MakeQuery(text, true), 0), 11);
}

}  // namespace
