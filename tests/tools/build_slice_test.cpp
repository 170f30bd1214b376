// The slice of the demo collection (論語 and 詩經 from chinese-poetry), built
// by scripts/test into build/slice: a known phrase is found on its page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "index/index.h"
#include "collection/catalog.h"
#include "views/resultlist.h"

namespace fs = std::filesystem;

namespace {

// MORVANE_SLICE_DIR, or "slice" beside the bin folder of this build.
fs::path SliceDir() {
  if (const char* dir = std::getenv("MORVANE_SLICE_DIR")) return dir;
  return fs::path(MORVANE_BIN_DIR).parent_path() / "slice";
}

class SliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(SliceDir() / "qel.dir")) {
      GTEST_SKIP() << "no slice in " << SliceDir()
                   << "; scripts/test builds it (scripts/prepare-demo --slice DIR)";
    }
    ASSERT_TRUE(catalog.Load(SliceDir() / "qel.dir"));
    ASSERT_TRUE(index.OpenIndex(SliceDir(), u"Index", indexKindFull));
  }

  // The record index of the first catalog record with this name.
  int RecordNamed(const std::u16string& name) {
    for (int i = 1; i < catalog.NextRecord(); ++i) {
      if (catalog.Record(i)->name == name) return i;
    }
    return 0;
  }

  std::vector<SearchNodeTag> Search(std::u16string query, bool variants, int range) {
    index.Search(index.MakeQuery(query, variants), false);
    HitList hits = index.GetHitList();
    std::vector<SearchNodeTag> results;
    BuildResultList(catalog.ScopeNode(range), hits.hitDocuments, hits.hitCounts, results);
    return results;
  }

  CCatalog catalog;
  CIndex index;
};

TEST_F(SliceTest, KnownPhraseOfTheAnalectsIsOnItsPage) {
  const int lunyu = RecordNamed(u"論語");
  ASSERT_NE(lunyu, 0);
  // The package gives the Analects in simplified characters.
  const auto results = Search(u"学而时习之", false, lunyu);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].category, u"經");
  EXPECT_EQ(results[0].bookTitle, u"論語");
  EXPECT_EQ(results[0].volumeName, u"学而篇");
  EXPECT_EQ(results[0].pageNumber, 1);

  // The traditional form finds it through the variant groups.
  const auto variants = Search(u"學而時習之", true, lunyu);
  ASSERT_EQ(variants.size(), 1u);
  EXPECT_EQ(variants[0].recordIndex, results[0].recordIndex);
  EXPECT_TRUE(Search(u"學而時習之", false, lunyu).empty());

  std::string page;
  EXPECT_EQ(
      index.ComposeHitPage(results[0].recordIndex, page, index.MakeQuery(u"学而时习之", false), 0),
      1);
}

TEST_F(SliceTest, PoemOfTheOdesIsInItsVolumeNotInTheAnalects) {
  const int shijing = RecordNamed(u"詩經");
  ASSERT_NE(shijing, 0);
  const auto results = Search(u"关关雎鸠", false, shijing);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].volumeName, u"国风・周南");
  EXPECT_EQ(results[0].pageNumber, 1);
  EXPECT_TRUE(Search(u"关关雎鸠", false, RecordNamed(u"論語")).empty());
}

}  // namespace
