// Refined queries over a small built collection: matches inside a longer
// phrase left out, proximity, excluded words; the counts of the search and
// the marks of the hit page agree for each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "index/index.h"
#include "index/nearmatcher.h"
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

// A term given twice: a place is one match, counted once however many terms
// find it, and a match never pairs with itself. 乙 乙 within 0 on 甲乙乙丙
// counted 4 places (each 乙 once per term) where the hit page marks 2.
TEST_F(RefinementTest, TermGivenTwiceCountsEachPlaceOnce) {
  struct Case {
    const char16_t* keyword;
    QueryRefinements refinements;
    Hits hits;
  } cases[] = {
      {u"乙 乙", Near(0), {{8, 2}}},     // 甲乙丙 (6) has one 乙: no pair
      {u"乙 乙 乙", Near(0), {{8, 2}}},  // a third time changes nothing
      // 8: the second 乙 (beside 乙 and 丙) and 丙; 6: 丙 has a 乙 of each
      // term beside it, the 乙 no other 乙.
      {u"乙 乙 丙", Near(0), {{6, 1}, {8, 2}}},
      {u"漢 漢", Near(0), {{3, 4}}},
      // Through whole matches (a phrase to leave out that fits the term).
      {u"乙 乙", {u"", u"見乙", 0}, {{8, 2}}},
      {u"甲*丙 甲*丙", Near(3), {}},  // one match a page: never near itself
  };
  for (const Case& c : cases) {
    const Query query = Make(c.keyword, c.refinements);
    const Hits hits = Search(query, false);
    EXPECT_EQ(hits, c.hits) << "keyword " << static_cast<int>(c.keyword[0]) << " of "
                            << std::u16string(c.keyword).size();
    for (const auto& [record, count] : hits) {
      std::string page;
      EXPECT_EQ(index_.ComposeHitPage(static_cast<int32_t>(record), page, query, 0),
                static_cast<int>(count))
          << "record " << record;
    }
  }
}

// The search counts proximity from each term's alignedPositions, taken
// along the walk of its lists (pairs, triples, one key repeated, '?'), or
// from whole matches ('*', a phrase to leave out); the hit page counts from
// the page's text. Every record must agree, listed or not.
TEST_F(RefinementTest, ProximityOfEveryTermKindAgreesWithTheHitPage) {
  const std::vector<std::pair<std::u16string, QueryRefinements>> queries = {
      {u"甲 乙", Near(2)},    {u"甲乙 丙", Near(0)},  {u"甲乙丙 舍利", Near(5)},
      {u"漢漢 漢", Near(0)},  {u"一?乙 甲", Near(1)}, {u"甲*乙 丙", Near(1)},
      {u"甲 乙 丙", Near(1)}, {u"舍利 見", Near(1)},  {u"舍利 見", {u"", u"舍利弗", 1}},
  };
  for (const auto& [keyword, refinements] : queries) {
    const Query query = Make(keyword, refinements);
    const Hits hits = Search(query, false);
    std::vector<uint32_t> counted(Documents().size(), 0);
    for (const auto& [record, count] : hits) {
      ASSERT_LT(record, counted.size());
      EXPECT_GT(count, 0u);
      counted[record] = count;
    }
    for (uint32_t record = 0; record < counted.size(); ++record) {
      std::string page;
      EXPECT_EQ(index_.ComposeHitPage(static_cast<int32_t>(record), page, query, 0),
                static_cast<int>(counted[record]))
          << "keyword " << static_cast<int>(keyword[0]) << " record " << record;
    }
  }
}

// CountNear (the search's count) and KeepNear (the hit page's test) keep
// what testing every pair of matches keeps, on matches of one-group terms
// of several widths, overlapping and apart.
TEST(CountNear, CountsWhatKeepNearKeeps) {
  struct Term {
    std::vector<uint64_t> aligned;  // ascending
    uint64_t toFirst, toLast;
  };
  auto keepNear = [](const std::vector<Term>& terms, uint32_t near) {
    std::vector<std::vector<MatchSpan>> spans;
    for (const Term& t : terms) {
      spans.emplace_back();
      for (const uint64_t v : t.aligned) spans.back().push_back({v - t.toFirst, v - t.toLast, 0});
    }
    KeepNear(spans, near);
    uint64_t kept = 0;
    for (const auto& s : spans) kept += s.size();
    return kept;
  };
  // Every match tested against every match of the other terms.
  auto everyPair = [](const std::vector<Term>& terms, uint32_t near) {
    uint64_t kept = 0;
    for (size_t t = 0; t < terms.size(); ++t) {
      for (const uint64_t v : terms[t].aligned) {
        const uint64_t first = v - terms[t].toFirst, last = v - terms[t].toLast;
        bool nearAll = true;
        for (size_t u = 0; u < terms.size(); ++u) {
          if (u == t) continue;
          bool found = false;
          for (const uint64_t w : terms[u].aligned) {
            const uint64_t f = w - terms[u].toFirst, l = w - terms[u].toLast;
            found =
                found || (f > last && f - last - 1 <= near) || (l < first && first - l - 1 <= near);
          }
          nearAll = nearAll && found;
        }
        kept += nearAll;
      }
    }
    return kept;
  };
  auto countNear = [](const std::vector<Term>& terms, uint32_t near) {
    std::vector<AlignedMatches> matches;
    for (const Term& t : terms) {
      matches.push_back({t.aligned.data(), t.aligned.size(), t.toFirst, t.toLast});
    }
    return CountNear(matches.data(), matches.size(), near);
  };
  // Hand cases: a term of width 1 against one of width 3 (toFirst 2), both
  // orders, touching, overlapping and one place too far.
  const std::vector<std::pair<std::vector<Term>, uint32_t>> cases = {
      {{{{10}, 0, 0}, {{13}, 2, 0}}, 0},  // 10 | 11..13: neighbours
      {{{{10}, 0, 0}, {{14}, 2, 0}}, 0},  // 10 | 12..14: one between
      {{{{10}, 0, 0}, {{14}, 2, 0}}, 1},
      {{{{12}, 0, 0}, {{13}, 2, 0}}, 5},  // 12 inside 11..13: never near
      {{{{20}, 0, 0}, {{13}, 2, 0}}, 6},  // 11..13 then 20: six between
      {{{{20}, 0, 0}, {{13}, 2, 0}}, 5},
      {{{{5, 9}, 0, 0}, {{7}, 0, 0}, {{30}, 0, 0}}, 25},
      {{{{5}, 0, 0}, {}}, 3},  // a term without matches here
  };
  for (const auto& [terms, near] : cases) {
    EXPECT_EQ(countNear(terms, near), everyPair(terms, near)) << "near " << near;
    EXPECT_EQ(keepNear(terms, near), everyPair(terms, near)) << "near " << near;
  }
  std::mt19937_64 random(28);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Term> terms(2 + round % 3);
    for (Term& t : terms) {
      const uint64_t width = 1 + random() % 4;
      t.toLast = random() % 2;
      t.toFirst = t.toLast + width - 1;
      uint64_t v = t.toFirst + random() % 6;
      // Mostly a few matches (every pair tested), now and then many (the
      // merges).
      for (size_t k = random() % (round % 8 == 0 ? 40 : 7); k > 0; --k) {
        t.aligned.push_back(v);
        v += random() % 9;
      }
    }
    const auto near = static_cast<uint32_t>(random() % 5);
    ASSERT_EQ(countNear(terms, near), everyPair(terms, near)) << "round " << round;
    ASSERT_EQ(keepNear(terms, near), everyPair(terms, near)) << "round " << round;
    // Out of order (a term with '*' finds its matches so): KeepNear still
    // keeps the same.
    for (Term& t : terms) std::shuffle(t.aligned.begin(), t.aligned.end(), random);
    ASSERT_EQ(keepNear(terms, near), everyPair(terms, near)) << "round " << round;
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
