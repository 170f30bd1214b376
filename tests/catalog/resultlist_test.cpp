// Result entries of a search inside a catalog range.
#include "views/resultlist.h"

#include <gtest/gtest.h>

#include "support/catalogfixture.h"

namespace {

// Category 1..400: book A (1..300: volume A1 1..100 from page 1, A2
// 101..300 from page 5), book B (301..400: volume B1 from page 10).
class ResultListTest : public ::testing::Test {
 protected:
  // Rec reads name, level, first docID, count and first page; recordIndex is docID − 1, so A2
  // holds recordIndex 100..299.
  void SetUp() override {
    catalog.LoadRecords({Rec(u"經", 1, 1, 400, 1), Rec(u"A", 2, 1, 300, 1),
                         Rec(u"A1", 3, 1, 100, 1), Rec(u"A2", 3, 101, 200, 5),
                         Rec(u"B", 2, 301, 100, 10), Rec(u"B1", 3, 301, 100, 10)});
  }
  // Documents and counts are kept as members because BuildResultList takes them by reference and
  // empties them. It returns the sum of the hits it lists.
  int Build(int range, std::vector<uint32_t> docs, std::vector<uint32_t> counts) {
    documents = std::move(docs);
    hitCounts = std::move(counts);
    return BuildResultList(catalog.Node(range), documents, hitCounts, results);
  }

  CCatalog catalog;
  std::vector<uint32_t> documents, hitCounts;
  std::vector<SearchNodeTag> results;
};

TEST_F(ResultListTest, BookRangeDropsDocumentsOutsideAndTheirCounts) {
  // Node 2 is book A, recordIndex 0..299. Records 300 and 350 fall in B and are dropped with their
  // counts 40 and 50, leaving 1 + 2 + 3 = 6 places.
  const int places = Build(2, {5, 150, 299, 300, 350}, {1, 2, 3, 40, 50});
  EXPECT_EQ(places, 6);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_TRUE(documents.empty());
  EXPECT_TRUE(hitCounts.empty());
  for (const auto& r : results) {
    EXPECT_EQ(r.category, u"經");
    EXPECT_EQ(r.bookTitle, u"A");
  }
}

TEST_F(ResultListTest, PageNumberComesFromTheVolume) {
  // docID 101, curFileName 5: recordIndex 102 is the third document, page 7.
  Build(4, {102}, {1});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].pageNumber, 7);
  EXPECT_EQ(results[0].volumeName, u"A2");
  EXPECT_EQ(results[0].bookTitle, u"A");
  EXPECT_EQ(results[0].category, u"經");
  EXPECT_EQ(results[0].recordIndex, 102);
}

TEST_F(ResultListTest, CategoryRangeFindsBookAndVolumeOfEachDocument) {
  Build(1, {0, 102, 300, 399}, {1, 1, 1, 1});
  ASSERT_EQ(results.size(), 4u);
  struct Expected {
    int32_t recordIndex;
    const char16_t* book;
    const char16_t* volume;
    int32_t page;
  };
  const Expected expected[] = {
      {0, u"A", u"A1", 1}, {102, u"A", u"A2", 7}, {300, u"B", u"B1", 10}, {399, u"B", u"B1", 109}};
  for (const Expected& e : expected) {
    auto it = std::find_if(results.begin(), results.end(),
                           [&](const SearchNodeTag& r) { return r.recordIndex == e.recordIndex; });
    ASSERT_NE(it, results.end()) << e.recordIndex;
    EXPECT_EQ(it->bookTitle, e.book);
    EXPECT_EQ(it->volumeName, e.volume);
    EXPECT_EQ(it->pageNumber, e.page);
  }
}

TEST_F(ResultListTest, RegressionListsInCollectionOrder) {
  // Issue 23, item 8: ordered by page number alone, every book's page 1 came
  // first, then every page 2. The list goes book after book, whatever order
  // the hit list has.
  for (const auto& order :
       {std::vector<uint32_t>{303, 107, 0, 302, 106}, std::vector<uint32_t>{0, 106, 107, 302, 303},
        std::vector<uint32_t>{302, 0, 303, 107, 106}}) {
    // Three orders of the same five hits all give the records in collection order.
    Build(1, order, {1, 1, 1, 1, 1});
    ASSERT_EQ(results.size(), 5u);
    std::vector<int32_t> records;
    for (const auto& r : results) records.push_back(r.recordIndex);
    EXPECT_EQ(records, (std::vector<int32_t>{0, 106, 107, 302, 303}));
  }
}

TEST_F(ResultListTest, WholeCollectionListsEveryDocumentWithItsNames) {
  // A second category 401..410 with one book and volume; 450 lies outside
  // every category and is still listed, without names.
  catalog.LoadRecords({Rec(u"經", 1, 1, 400, 1), Rec(u"A", 2, 1, 300, 1), Rec(u"A1", 3, 1, 100, 1),
                       Rec(u"A2", 3, 101, 200, 5), Rec(u"B", 2, 301, 100, 10),
                       Rec(u"B1", 3, 301, 100, 10), Rec(u"史", 1, 401, 10, 1),
                       Rec(u"C", 2, 401, 10, 1), Rec(u"C1", 3, 401, 10, 3)});
  // Record 449 is docID 450, past 史's 401..410, yet it is still listed, last and with empty names;
  // places are 1 + 2 + 4 = 7.
  documents = {102, 400, 449};
  hitCounts = {1, 2, 4};
  EXPECT_EQ(BuildResultList(&catalog.Root(), documents, hitCounts, results), 7);
  ASSERT_EQ(results.size(), 3u);
  // Collection order.
  EXPECT_EQ(results[0].category, u"經");
  EXPECT_EQ(results[0].volumeName, u"A2");
  EXPECT_EQ(results[0].pageNumber, 7);
  EXPECT_EQ(results[1].recordIndex, 400);
  EXPECT_EQ(results[1].category, u"史");
  EXPECT_EQ(results[1].bookTitle, u"C");
  EXPECT_EQ(results[1].volumeName, u"C1");
  // Record 400 is docID 401, the first of C1, so its page is C1's first page, 3.
  EXPECT_EQ(results[1].pageNumber, 3);
  EXPECT_EQ(results[2].recordIndex, 449);
  EXPECT_EQ(results[2].category, u"");
}

TEST_F(ResultListTest, NoRangeMakesNoEntries) {
  std::vector<uint32_t> docs{1, 2}, counts{1, 1};
  // A stale entry shows that the list is cleared even when nothing is built.
  results.push_back({});
  EXPECT_EQ(BuildResultList(nullptr, docs, counts, results), 0);
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(docs.empty());
}

TEST_F(ResultListTest, BookWithoutMatchingVolumeGivesEmptyVolumeAndPageZero) {
  // A book whose range reaches past its volumes.
  catalog.LoadRecords({Rec(u"C", 1, 1, 10, 1), Rec(u"B", 2, 1, 10, 1), Rec(u"V", 3, 1, 5, 1)});
  // Record 7 is docID 8, inside book B (1..10) but past V (1..5). The entry keeps its 2 hits but
  // has no volume and page 0.
  Build(2, {7}, {2});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].volumeName, u"");
  EXPECT_EQ(results[0].pageNumber, 0);
  EXPECT_EQ(results[0].hits, 2);
}

TEST_F(ResultListTest, MissingCountsCountZeroAndHugeCountsDoNotOverflow) {
  // There are two counts for three documents, so the third counts 0. The sum 2 × 0xFFFFFFFF is
  // held at INT32_MAX instead of wrapping, and no entry's hits turn negative.
  EXPECT_EQ(Build(1, {0, 1, 2}, {0xFFFFFFFFu, 0xFFFFFFFFu}), INT32_MAX);
  ASSERT_EQ(results.size(), 3u);
  for (const auto& r : results) EXPECT_GE(r.hits, 0);
}

TEST(ResultSummaryTest, FillsBothNumbers) {
  // ResultSummary fills in the page count first and then the place count.
  EXPECT_EQ(ResultSummary(3, 17), u"全部で 3 頁で、17 箇所でした。");
}

}  // namespace

namespace {

// Books and volumes looked up among many siblings: in document order the
// lookup may search; out of order, overlapping or empty ranges keep the
// first node in catalog order that holds the page.
TEST(ResultListLookupTest, FirstNodeInOrderHoldsThePage) {
  struct Case {
    const char* what;
    std::vector<CatalogRecord> records;
    uint32_t document;  // recordIndex
    const char16_t* book;
    const char16_t* volume;
  };
  // Ordered: 260 is docID 261, in D2 (251..300). Overlapping: docID 121 is in both A (1..150) and
  // B (100..199), and A, first in the catalog, wins. Out of order: B comes first, but docID 21
  // lies only in A. Empty book: E starts at 1 with no documents and is passed over.
  const Case cases[] = {
      {"ordered",
       {Rec(u"C", 1, 1, 300, 1), Rec(u"A", 2, 1, 100, 1), Rec(u"A1", 3, 1, 100, 1),
        Rec(u"B", 2, 101, 100, 1), Rec(u"B1", 3, 101, 100, 1), Rec(u"D", 2, 201, 100, 1),
        Rec(u"D1", 3, 201, 50, 1), Rec(u"D2", 3, 251, 50, 1)},
       260, u"D", u"D2"},
      {"overlapping books",
       {Rec(u"C", 1, 1, 300, 1), Rec(u"A", 2, 1, 150, 1), Rec(u"A1", 3, 1, 150, 1),
        Rec(u"B", 2, 100, 100, 1), Rec(u"B1", 3, 100, 100, 1)},
       120, u"A", u"A1"},
      {"books out of order",
       {Rec(u"C", 1, 1, 300, 1), Rec(u"B", 2, 151, 100, 1), Rec(u"B1", 3, 151, 100, 1),
        Rec(u"A", 2, 1, 150, 1), Rec(u"A1", 3, 1, 150, 1)},
       20, u"A", u"A1"},
      {"an empty book first",
       {Rec(u"C", 1, 1, 300, 1), Rec(u"E", 2, 1, 0, 1), Rec(u"A", 2, 1, 300, 1),
        Rec(u"A1", 3, 1, 300, 1)},
       5, u"A", u"A1"},
  };
  for (const Case& c : cases) {
    CCatalog catalog;
    catalog.LoadRecords(c.records);
    std::vector<uint32_t> documents{c.document}, counts{1};
    std::vector<SearchNodeTag> results;
    // The whole catalog is the range, with one hit and one count; only the book and volume names
    // are checked.
    BuildResultList(&catalog.Root(), documents, counts, results);
    ASSERT_EQ(results.size(), 1u) << c.what;
    EXPECT_EQ(results[0].bookTitle, c.book) << c.what;
    EXPECT_EQ(results[0].volumeName, c.volume) << c.what;
  }
}

}  // namespace
