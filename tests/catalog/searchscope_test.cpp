// Saved scopes: the documents a set of catalog branches covers, the scope's
// settings text, its label and the list of scopes kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/catalogfixture.h"
#include "views/searchscope.h"

namespace {

// 1 category 經 (documents 1..10): 2 book 詩 (1..6) with 3 volume 一 (1..3)
// and 4 volume 二 (4..6); 5 book 書 (7..10) with 6 volume 一 (7..10).
// 7 category 史 (11..12) with 8 book 記 and 9 volume 一.
class SearchScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_.LoadRecords({Rec(u"經", 1, 1, 10, 1), Rec(u"詩", 2, 1, 6, 1), Rec(u"一", 3, 1, 3, 1),
                          Rec(u"二", 3, 4, 3, 1), Rec(u"書", 2, 7, 4, 1), Rec(u"一", 3, 7, 4, 1),
                          Rec(u"史", 1, 11, 2, 1), Rec(u"記", 2, 11, 2, 1),
                          Rec(u"一", 3, 11, 2, 1)});
  }
  DocumentRange RangeOf(const std::vector<int>& records) {
    std::vector<const ContentsNodeTag*> nodes;
    int missing = 0;
    EXPECT_TRUE(ScopeNodes(catalog_, records, nodes, missing));
    return RangeOfNodes(nodes);
  }
  CCatalog catalog_;
};

TEST_F(SearchScopeTest, KeepsTheDocumentsOfEveryBranchOnce) {
  // recordIndexes 0..11 with counts 100 + recordIndex, out of order.
  const std::vector<uint32_t> all = {11, 0, 3, 2, 6, 9, 10, 1, 4, 5, 7, 8};
  struct Case {
    std::vector<int> records;
    std::vector<uint32_t> kept;  // in the order given
  };
  const Case cases[] = {
      {{3}, {0, 2, 1}},
      // Disjoint branches of two categories.
      {{4, 9}, {11, 3, 10, 4, 5}},
      // A book with one of its volumes, and the volume first: no repeats.
      {{6, 5}, {6, 9, 7, 8}},
      {{2, 3}, {0, 3, 2, 1, 4, 5}},
      // Neighbouring volumes merge into one span.
      {{3, 4, 6}, {0, 3, 2, 6, 9, 1, 4, 5, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.records));
    const DocumentRange range = RangeOf(c.records);
    std::vector<uint32_t> documents = all;
    std::vector<uint32_t> counts;
    for (uint32_t d : all) counts.push_back(100 + d);
    range.Keep(documents, counts);
    EXPECT_EQ(documents, c.kept);
    ASSERT_EQ(counts.size(), documents.size());
    for (size_t i = 0; i < documents.size(); ++i) EXPECT_EQ(counts[i], 100 + documents[i]);
  }
  // Short count lists stay short; documents past the catalog are outside.
  const DocumentRange books = RangeOf({2});
  std::vector<uint32_t> documents = {0, 1, 99, 5};
  std::vector<uint32_t> counts = {7};
  books.Keep(documents, counts);
  EXPECT_EQ(documents, (std::vector<uint32_t>{0, 1, 5}));
  EXPECT_EQ(counts, (std::vector<uint32_t>{7}));
  EXPECT_FALSE(books.Holds(6));
  EXPECT_TRUE(DocumentRange().Empty());
  EXPECT_FALSE(DocumentRange().Holds(0));
}

TEST(DocumentRange, ListedDocumentsAndTheWholeCollection) {
  // The pages of a wider result: any order, repeats, neighbours merged.
  const DocumentRange listed = DocumentRange::OfDocuments({9, 3, 5, 4, 3});
  EXPECT_EQ(listed.Spans(), (std::vector<DocumentRange::Span>{{3, 6}, {9, 10}}));
  for (const uint32_t d : {0u, 2u, 6u, 8u, 10u}) EXPECT_FALSE(listed.Holds(d)) << d;
  EXPECT_TRUE(DocumentRange::OfDocuments({}).Empty());
  EXPECT_TRUE(DocumentRange::Whole().Holds(0));
  EXPECT_TRUE(DocumentRange::Whole().Holds(UINT32_MAX));
  // Empty and reversed spans hold nothing.
  EXPECT_TRUE(DocumentRange({{4, 4}, {7, 2}}).Empty());
}

TEST_F(SearchScopeTest, NodesLabelAndAMissingRecord) {
  std::vector<const ContentsNodeTag*> nodes;
  int missing = 0;
  EXPECT_FALSE(ScopeNodes(catalog_, {3, 42, 0}, nodes, missing));
  EXPECT_EQ(missing, 42);
  EXPECT_TRUE(nodes.empty());
  EXPECT_EQ(ScopeLabel({u"詩と史", {2, 7}}, catalog_), u"詩と史（詩・史）");
}

TEST(ScopeTextTest, RoundTripAndTextsThatAreNoScope) {
  const SearchScope scope{u"唐詩 二", {12, 3, 9999}};
  EXPECT_EQ(ScopeText(scope), u"唐詩 二\t12,3,9999");
  EXPECT_EQ(ParseScope(ScopeText(scope)), scope);
  const char16_t* const bad[] = {
      u"",       u"名",      u"\t3",      u"名\t",      u"名\t3,",
      u"名\t,3", u"名\t3,3", u"名\t0",    u"名\t10000", u"名\t-3",
      u"名\t3 ", u"名\tx",   u"名\t3\t4", u"行\n名\t3", u"名\t99999999999"};
  for (size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ParseScope(bad[i]), std::nullopt);
  }
}

TEST(ScopeListTest, SavingANameAgainReplacesItInPlace) {
  std::vector<SearchScope> scopes;
  SaveScope(scopes, {u"甲", {1}});
  SaveScope(scopes, {u"乙", {2}});
  SaveScope(scopes, {u"甲", {3, 4}});
  ASSERT_EQ(scopes.size(), 2u);
  EXPECT_EQ(scopes[0], (SearchScope{u"甲", {3, 4}}));
  ASSERT_NE(FindScope(scopes, u"乙"), nullptr);
  EXPECT_TRUE(RemoveScope(scopes, u"乙"));
  EXPECT_FALSE(RemoveScope(scopes, u"乙"));
  EXPECT_EQ(FindScope(scopes, u"乙"), nullptr);
}

}  // namespace
