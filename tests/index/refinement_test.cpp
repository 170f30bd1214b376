// Refined queries over a small built collection: matches inside a longer
// phrase left out, proximity, excluded words; the counts of the search and
// the marks of the hit page agree for each of them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "index/index.h"
#include "index/partofmatcher.h"
#include "store/hitmarks.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"

namespace {

using Hits = std::vector<std::pair<uint32_t, uint32_t>>;  // recordIndex, count

std::vector<FixtureDocument> Documents() {
  return {
      FixtureDocument("vol1\\0000.htm", {MainRun(u"舍利弗見舍利")}),  // 0
      FixtureDocument("vol1\\0001.htm", {MainRun(u"舍利弗")}),        // 1
      FixtureDocument("vol1\\0002.htm", {MainRun(u"正直心直心")}),    // 2
      FixtureDocument("vol1\\0003.htm", {MainRun(u"漢漢漢漢")}),      // 3
      FixtureDocument("vol1\\0004.htm", {MainRun(u"甲一二乙")}),      // 4: two between
      FixtureDocument("vol1\\0005.htm", {MainRun(u"乙一甲")}),        // 5: the other order
      FixtureDocument("vol1\\0006.htm", {MainRun(u"甲乙丙")}),        // 6
      FixtureDocument("vol1\\0007.htm", {MainRun(u"甲一一一一乙")}),  // 7: four between
      FixtureDocument("vol1\\0008.htm", {MainRun(u"甲乙乙丙")}),      // 8
      FixtureDocument("vol1\\0009.htm", {MainRun(u"甲。乙佛舍利")}),  // 9: keyless between
  };
}

class RefinementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(BuildCollection(dir_->path(), Documents()));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(index_.OpenIndex(dir_->path(), kFixtureBase, 0)); }

  Hits Search(const Query& query, bool any) {
    index_.Search(query, any);
    Hits hits;
    const HitList& list = index_.GetHitList();
    EXPECT_EQ(list.hitDocuments.size(), list.hitCounts.size());
    EXPECT_EQ(static_cast<size_t>(list.hitCount), list.hitDocuments.size());
    for (size_t i = 0; i < list.hitDocuments.size(); ++i) {
      hits.emplace_back(list.hitDocuments[i], list.hitCounts[i]);
    }
    return hits;
  }

  Query Make(std::u16string keyword, QueryRefinements refinements) {
    return Query(keyword, nullptr, refinements);
  }

  static TempDir* dir_;
  CIndex index_;
};

TempDir* RefinementTest::dir_ = nullptr;

QueryRefinements NotPartOf(std::u16string phrases) {
  QueryRefinements r;
  r.notPartOf = std::move(phrases);
  return r;
}
QueryRefinements Near(uint32_t n) {
  QueryRefinements r;
  r.near = n;
  return r;
}
QueryRefinements Excluded(std::u16string words) {
  QueryRefinements r;
  r.excluded = std::move(words);
  return r;
}

TEST(PartOfOffsets, WhereATermFitsAPhrase) {
  struct Case {
    const char16_t* term;
    const char16_t* phrase;
    std::vector<uint32_t> offsets;
  } cases[] = {
      {u"舍利", u"舍利弗", {0}},    {u"直心", u"正直心", {1}}, {u"利", u"舍利弗", {1}},
      {u"漢漢", u"漢漢漢", {0, 1}}, {u"?利", u"舍利弗", {0}},  // '?' of the term fits anything
      {u"舍利", u"?利弗", {}},    // '?' of the phrase fits no character
      {u"舍利", u"舍利", {}},     // not longer than the term
      {u"舍利", u"利弗", {}},     // does not fit
      {u"舍*利", u"舍利弗", {}},  // the term has two groups
      {u"舍利", u"舍利*弗", {}},  // so has the phrase
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PartOfOffsets(PrepareTerm(c.term, nullptr), PrepareTerm(c.phrase, nullptr)),
              c.offsets)
        << "term " << static_cast<int>(c.term[0]) << " phrase " << static_cast<int>(c.phrase[0]);
  }
}

TEST_F(RefinementTest, MatchesInsideALongerPhraseAreNotCounted) {
  EXPECT_EQ(Search(Make(u"舍利", NotPartOf(u"舍利弗")), false), (Hits{{0, 1}, {9, 1}}));
  EXPECT_EQ(Search(Make(u"直心", NotPartOf(u"正直心")), false), (Hits{{2, 1}}));
  // Overlapping occurrences of the phrase cover each match once: 漢漢 has
  // three matches in 漢漢漢漢, all inside 漢漢漢, none left (a count
  // subtracted per occurrence and offset would go below zero).
  EXPECT_EQ(Search(Make(u"漢漢", NotPartOf(u"漢漢漢")), false), Hits{});
  // Several phrases; a phrase no term fits changes nothing.
  EXPECT_EQ(Search(Make(u"舍利", NotPartOf(u"舍利弗 見舍利")), false), (Hits{{9, 1}}));
  EXPECT_EQ(Search(Make(u"舍利", NotPartOf(u"佛陀")), false), (Hits{{0, 2}, {1, 1}, {9, 1}}));
}

TEST_F(RefinementTest, PartOfUnderAndAndOr) {
  // 弗 fits 舍利弗 too: no page keeps a match of both terms.
  EXPECT_EQ(Search(Make(u"舍利 弗", NotPartOf(u"舍利弗")), false), Hits{});
  EXPECT_EQ(Search(Make(u"舍利 見", NotPartOf(u"舍利弗")), false), (Hits{{0, 2}}));
  EXPECT_EQ(Search(Make(u"舍利 佛", NotPartOf(u"舍利弗")), true), (Hits{{0, 1}, {9, 2}}));
}

TEST_F(RefinementTest, Proximity) {
  struct Case {
    const char16_t* keyword;
    uint32_t near;
    Hits hits;
  } cases[] = {
      {u"甲 乙", 2, {{4, 2}, {5, 2}, {6, 2}, {8, 3}, {9, 2}}},  // either order; keyless not counted
      {u"甲 乙", 1, {{5, 2}, {6, 2}, {8, 3}, {9, 2}}},
      {u"甲 乙", 4, {{4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 3}, {9, 2}}},
      {u"甲乙 乙丙", 5, {{8, 2}}},         // sharing 乙 in 甲乙丙 is not near
      {u"甲 乙 丙", 1, {{6, 3}, {8, 2}}},  // in 8 甲 and 丙 lie apart: only the 乙s count
      {u"甲", 0, {{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}}},  // one term: every match
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(Make(c.keyword, Near(c.near)), false), c.hits)
        << static_cast<int>(c.keyword[0]) << " near " << c.near;
    // Proximity is a method of its own: "or" asked with it is ignored.
    EXPECT_EQ(Search(Make(c.keyword, Near(c.near)), true), c.hits);
  }
}

TEST_F(RefinementTest, ExcludedWordsDropPages) {
  EXPECT_EQ(Search(Make(u"舍利", Excluded(u"見")), false), (Hits{{1, 1}, {9, 1}}));
  EXPECT_EQ(Search(Make(u"舍利", Excluded(u"見 佛")), false), (Hits{{1, 1}}));
  EXPECT_EQ(Search(Make(u"甲 舍利", Excluded(u"佛")), true),
            (Hits{{4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {0, 2}, {1, 1}}));
  // Words that cannot be searched drop nothing; neither does a phrase found
  // nowhere.
  EXPECT_EQ(Search(Make(u"舍利", Excluded(u"x見 。 無")), false), (Hits{{0, 2}, {1, 1}, {9, 1}}));
  // With the other refinements: the pages left are tested.
  const QueryRefinements both{u"佛", u"舍利弗", std::nullopt};
  EXPECT_EQ(Search(Make(u"舍利", both), false), (Hits{{0, 1}}));
}

// The hit page marks exactly the matches the search counts: one anchor per
// counted match, and no mark on the text left out.
TEST_F(RefinementTest, HitPagesMarkWhatIsCounted) {
  const std::vector<std::pair<std::u16string, QueryRefinements>> queries = {
      {u"舍利", NotPartOf(u"舍利弗")},
      {u"漢漢", NotPartOf(u"漢漢漢漢漢")},
      {u"舍利 見", NotPartOf(u"舍利弗")},
      {u"甲 乙", Near(1)},
      {u"甲 乙 丙", Near(0)},
      {u"甲*乙", NotPartOf(u"甲乙丙")},
  };
  for (const auto& [keyword, refinements] : queries) {
    const Query query = Make(keyword, refinements);
    const Hits hits = Search(query, false);
    EXPECT_FALSE(hits.empty());
    for (const auto& [record, count] : hits) {
      std::string page;
      EXPECT_EQ(index_.ComposeHitPage(static_cast<int32_t>(record), page, query, 0),
                static_cast<int>(count))
          << "record " << record;
    }
  }
  std::string page;
  const Query query = Make(u"舍利", NotPartOf(u"舍利弗"));
  Search(query, false);
  ASSERT_EQ(index_.ComposeHitPage(0, page, query, 0), 1);
  EXPECT_NE(page.find("舍利弗見" + std::string("<a name=\"0000\"></a>") + std::string(kHitStart) +
                      "舍利" + std::string(kHitEnd)),
            std::string::npos);
}

}  // namespace
