// Running searches on a small built collection: "and" / "or", the checks and
// their messages, the range, result pages, the variant option, the target
// buttons and composing a result with the last search's keyword.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "index/index.h"
#include "support/catalogfixture.h"
#include "support/collectionfixture.h"
#include "support/searchcollection.h"
#include "support/storefixture.h"
#include "support/tempdir.h"
#include "views/searchlogic.h"

namespace {

// The collection of SearchDocuments without the birds (0..260).
// Record 1: everything; 2/3: book A with volume A1 (recordIndex 0..199, pages
// from 1); 4/5: book B with volume B1 (200..260, pages from 1).
constexpr int kAll = 1;
constexpr int kBookB = 4;

class RunSearchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(BuildCollection(dir_->path(), SearchDocuments(false), kSearchGroups));
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(index_.OpenIndex(dir_->path(), kFixtureBase, indexKindFull));
    catalog_.LoadRecords({Rec(u"經", 1, 1, 261, 1), Rec(u"A", 2, 1, 200, 1),
                          Rec(u"A1", 3, 1, 200, 1), Rec(u"B", 2, 201, 61, 1),
                          Rec(u"B1", 3, 201, 61, 1)});
  }
  SearchReport Search(std::u16string keyword, int mode = 0, int range = kAll) {
    state_.searchMode = mode;
    return state_.RunSearch(index_, catalog_, range, keyword);
  }

  static TempDir* dir_;
  CIndex index_;
  CCatalog catalog_;
  SearchPanelState state_;
};
TempDir* RunSearchTest::dir_ = nullptr;

TEST_F(RunSearchTest, AndOrWithIdeographicSpaces) {
  EXPECT_EQ(Search(u"漢\u3000典").outcome, SearchOutcome::kSearched);
  EXPECT_EQ(state_.results.size(), 100u);
  // The index keeps the terms apart with U+3000 for composing later.
  EXPECT_EQ(state_.keyword, u"漢\u3000典");
  EXPECT_EQ(state_.Summary(), u"全部で 100 頁で、200 箇所でした。");

  Search(u"典 字", 1);
  EXPECT_EQ(state_.results.size(), 110u);
  EXPECT_EQ(state_.places, 100 + 5 + 5 * 2);
}

TEST_F(RunSearchTest, TwoHundredFiftyEntriesMakeThreePages) {
  Search(u"漢");
  EXPECT_EQ(state_.totalPages, 3);
  EXPECT_EQ(state_.currentPage, 1);
  EXPECT_TRUE(state_.NextPage());
  EXPECT_TRUE(state_.NextPage());
  const RowRange rows = state_.CurrentRows();
  EXPECT_EQ(rows.first, 200u);
  EXPECT_EQ(rows.count, 50u);
  const PagerState pager = state_.Pager();
  EXPECT_TRUE(pager.previousEnabled);
  EXPECT_FALSE(pager.nextEnabled);
  EXPECT_EQ(pager.boxText, u"3");
  EXPECT_EQ(pager.totalText, u"/3");
  // Sorted by page number; A1 and B1 both start at page 1.
  for (size_t i = 1; i < state_.results.size(); ++i) {
    EXPECT_LE(state_.results[i - 1].pageNumber, state_.results[i].pageNumber);
  }
}

TEST_F(RunSearchTest, ExactlyOneHundredEntriesMakeOnePage) {
  Search(u"典");
  EXPECT_EQ(state_.totalPages, 1);
  const PagerState pager = state_.Pager();
  EXPECT_FALSE(pager.previousEnabled);
  EXPECT_FALSE(pager.nextEnabled);
  EXPECT_TRUE(pager.boxReadOnly);
  EXPECT_EQ(EnterKeyAction(state_.totalPages), EnterAction::kRunSearch);
}

TEST_F(RunSearchTest, NoEntries) {
  Search(u"漢");
  Search(u"鳥");
  EXPECT_TRUE(state_.results.empty());
  EXPECT_EQ(state_.totalPages, 0);
  EXPECT_EQ(state_.currentPage, 0);
  EXPECT_EQ(state_.Summary(), u"全部で 0 頁で、0 箇所でした。");
  EXPECT_EQ(state_.CurrentRows().count, 0u);
}

TEST_F(RunSearchTest, RangeKeepsOnlyItsDocumentsAndPlaces) {
  Search(u"漢", 0, kBookB);
  EXPECT_EQ(state_.results.size(), 50u);
  EXPECT_EQ(state_.places, 50);
  for (const auto& r : state_.results) {
    EXPECT_GE(r.recordIndex, 200);
    EXPECT_EQ(r.bookTitle, u"B");
    EXPECT_EQ(r.pageNumber, r.recordIndex - 200 + 1);
  }
}

TEST_F(RunSearchTest, ChecksThatStopASearch) {
  Search(u"典");
  const auto before = state_.results.size();

  struct Case {
    std::u16string keyword;
    int range;
    SearchOutcome outcome;
    std::u16string message;
  };
  const Case cases[] = {
      {u"漢", 0, SearchOutcome::kNoRange, u"検索範囲をまた指定していません。"},
      {u"", kAll, SearchOutcome::kEmptyKeyword, u"何かキーワードを入力して検索をして下さい。"},
      {u"漢 ab", kAll, SearchOutcome::kRejected,
       u"「a」は検索できない文字です。漢字か仮名で入力して下さい。"},
  };
  for (const auto& c : cases) {
    const SearchReport report = Search(c.keyword, 0, c.range);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_EQ(report.message, c.message);
    // Nothing of the last search changes: its keyword still composes its pages.
    EXPECT_EQ(state_.keyword, u"典");
    EXPECT_EQ(state_.results.size(), before);
    EXPECT_EQ(state_.totalPages, 1);
  }
  EXPECT_EQ(state_.RunSearch(index_, catalog_, kAll, std::nullopt).outcome,
            SearchOutcome::kNoValue);
  EXPECT_EQ(state_.keyword, u"典");
}

// Regression: a keyword with Latin letters was refused by the index, which
// kept its previous hit list, and the form listed those hits again as if
// they were the new search's.
TEST_F(RunSearchTest, RefusedKeywordDoesNotListThePreviousHits) {
  Search(u"典");
  const SearchReport report = Search(u"ab");
  EXPECT_EQ(report.outcome, SearchOutcome::kRejected);
  EXPECT_EQ(state_.Summary(), u"全部で 100 頁で、100 箇所でした。");
  EXPECT_EQ(index_.GetHitList().hitDocuments.size(), 100u);
}

// Regression: a keyword of spaces only has no term; the index kept the
// previous hit list and the form listed those hits again under the blank
// keyword. It is refused as empty now, and the last search stays.
TEST_F(RunSearchTest, BlankKeywordIsEmpty) {
  Search(u"典");
  for (const std::u16string blank : {u"   ", u"\u3000 \u3000"}) {
    const SearchReport report = Search(blank);
    EXPECT_EQ(report.outcome, SearchOutcome::kEmptyKeyword);
    EXPECT_EQ(report.message, kEmptyKeywordMessage);
    EXPECT_EQ(state_.keyword, u"典");
  }
}

TEST_F(RunSearchTest, VariantOption) {
  state_.variantFlag = false;
  Search(u"干");
  EXPECT_TRUE(state_.results.empty());
  state_.variantFlag = true;
  Search(u"干");
  ASSERT_EQ(state_.results.size(), 1u);
  EXPECT_EQ(state_.results[0].recordIndex, 260);
  std::string page;
  EXPECT_EQ(state_.ComposeResultPage(index_, 260, page), 1);
  EXPECT_FALSE(page.empty());
}

TEST_F(RunSearchTest, SpellingsNarrowTheListAndASecondClickRestoresIt) {
  state_.variantFlag = true;
  Search(u"干");
  // The group (乾 干 U+4E81) in its order; only 乾 stands on the result's page.
  const auto& spellings = state_.spellings.spellings;
  ASSERT_EQ(spellings.size(), 3u);
  EXPECT_EQ(spellings[0].text, u"乾");
  EXPECT_EQ(spellings[0].documents, (std::vector<uint32_t>{260}));
  EXPECT_TRUE(spellings[1].documents.empty());
  EXPECT_EQ(SpellingSummary(state_.query, state_.spellings), u"干 → 乾 1 · 干 0 · \u4E81 0");
  const std::u16string summary = state_.Summary();

  ASSERT_TRUE(state_.ToggleSpelling(1));  // 干 itself: no page
  EXPECT_TRUE(state_.results.empty());
  EXPECT_EQ(state_.totalPages, 0);
  EXPECT_EQ(state_.Summary(), summary);   // the summary stays the whole search's
  ASSERT_TRUE(state_.ToggleSpelling(0));  // another spelling narrows from all
  ASSERT_EQ(state_.results.size(), 1u);
  EXPECT_EQ(state_.narrowedSpelling, 0);
  ASSERT_TRUE(state_.ToggleSpelling(0));  // the same again: all
  EXPECT_EQ(state_.narrowedSpelling, -1);
  EXPECT_EQ(state_.results.size(), 1u);
  EXPECT_EQ(state_.currentPage, 1);
  EXPECT_FALSE(state_.ToggleSpelling(3));

  // Without variants there is nothing to show.
  state_.variantFlag = false;
  Search(u"乾");
  EXPECT_TRUE(state_.spellings.spellings.empty());
}

TEST_F(RunSearchTest, TargetSwitchKeepsResultsAndChangesMarking) {
  Search(u"字");
  ASSERT_EQ(state_.results.size(), 10u);
  std::string page;
  EXPECT_EQ(state_.ComposeResultPage(index_, 257, page), 2);

  ASSERT_TRUE(state_.SwitchIndex(index_, dir_->path(), kTargetMainText));
  EXPECT_EQ(state_.scopeMode, 1);
  EXPECT_EQ(state_.results.size(), 10u);
  EXPECT_EQ(state_.ComposeResultPage(index_, 257, page), 1);

  ASSERT_TRUE(state_.SwitchIndex(index_, dir_->path(), kTargetAnnotations));
  EXPECT_EQ(state_.scopeMode, 2);
  Search(u"字");
  EXPECT_EQ(state_.results.size(), 5u);  // only the annotated pages
  EXPECT_EQ(state_.ComposeResultPage(index_, 257, page), 1);

  EXPECT_FALSE(state_.SwitchIndex(index_, dir_->path(), 1041));
  EXPECT_EQ(state_.scopeMode, 2);
}

TEST_F(RunSearchTest, ResultIsComposedWithTheLastSearchedKeyword) {
  Search(u"典");
  Search(u"");  // refused: the keyword of the last search stays
  std::string page;
  EXPECT_EQ(state_.ComposeResultPage(index_, 5, page), 1);
  EXPECT_NE(page.find("0000"), std::string::npos);
}

}  // namespace
