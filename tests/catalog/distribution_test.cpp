// The distribution of hits over catalog branches: catalog order, pages,
// places, characters and rate per branch, ranges, the TSV form.
#include "views/distribution.h"

#include <gtest/gtest.h>

#include "index/charactercount.h"
#include "support/catalogfixture.h"
#include "text/codeconverter.h"

namespace {

// Two categories: 經 (records 0..5: book A with volumes A1 0..1 and A2
// 2..3, book B 4..5 without volumes) and 史 (6..7: book C, volume C1).
class DistributionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog.LoadRecords({Rec(u"經", 1, 1, 6, 1), Rec(u"A", 2, 1, 4, 1), Rec(u"A1", 3, 1, 2, 1),
                         Rec(u"A2", 3, 3, 2, 1), Rec(u"B", 2, 5, 2, 1), Rec(u"史", 1, 7, 2, 1),
                         Rec(u"C", 2, 7, 2, 1), Rec(u"C1", 3, 7, 2, 1)});
    characters.Assign({100, 100, 200, 200, 50, 50, 1000, 0});
  }
  // "level name pages places characters rate" per row.
  std::vector<std::string> Rows(const ContentsNodeTag& range, std::vector<uint32_t> documents,
                                std::vector<uint32_t> counts) {
    std::vector<std::string> out;
    for (const DistributionRow& row : BuildDistribution(range, documents, counts, characters)) {
      out.push_back(std::to_string(row.level) + " " + Utf16ToUtf8Replacing(row.name) + " " +
                    std::to_string(row.pages) + " " + std::to_string(row.places) + " " +
                    std::to_string(row.characters) + " " + FormatRate(row.rate));
    }
    return out;
  }

  CCatalog catalog;
  CharacterCounts characters;
};

TEST_F(DistributionTest, BranchesWithHitsInCatalogOrder) {
  // The hit list in any order (an "or" appends); branches without hits and
  // their children are left out.
  const auto rows = Rows(catalog.Root(), {7, 5, 0, 1}, {3, 2, 1, 4});
  const std::vector<std::string> expected = {
      "1 經 3 7 700 100.00",  // 經: records 0, 1, 5
      "2 A 2 5 600 83.33",   "3 A1 2 5 200 250.00", "2 B 1 2 100 200.00",
      "1 史 1 3 1000 30.00",  // 史
      "2 C 1 3 1000 30.00",  "3 C1 1 3 1000 30.00",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(DistributionTest, RangeAndEdges) {
  // A book as range: itself and its volumes.
  EXPECT_EQ(
      Rows(*catalog.Node(2), {3, 0, 6}, {1, 1, 1}),
      (std::vector<std::string>{"2 A 2 2 600 33.33", "3 A1 1 1 200 50.00", "3 A2 1 1 400 25.00"}));
  // No hits, no rows; a missing count is 0; a branch without characters
  // has rate 0.
  EXPECT_TRUE(Rows(catalog.Root(), {}, {}).empty());
  CharacterCounts none;
  EXPECT_EQ(BuildDistribution(*catalog.Node(8), {7}, {}, none).front().rate, 0.0);
  EXPECT_EQ(BuildDistribution(*catalog.Node(8), {7}, {}, none).front().places, 0u);
  // Characters past the counted records count 0.
  EXPECT_EQ(characters.Range(6, 10), 1000u);
  EXPECT_EQ(characters.Range(9, 1), 0u);
}

TEST_F(DistributionTest, TsvHasAHeaderAndOneLinePerRow) {
  std::vector<DistributionRow> rows = BuildDistribution(*catalog.Node(4), {2}, {7}, characters);
  rows.front().name = u"巻\t二";
  EXPECT_EQ(DistributionTsv(rows),
            "level\tname\tpages\tplaces\tcharacters\trate\n3\t巻 二\t1\t7\t400\t175.00\n");
}

}  // namespace
