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

// Sharper questions from the panel: 除外語, the near method with its n; the
// export records them.
TEST_F(RunSearchTest, ExcludedWordsAndTheNearMethod) {
  state_.excludedWords = u"典";
  Search(u"漢");
  EXPECT_EQ(state_.results.size(), 150u);
  state_.excludedWords = u"x";  // refused like a keyword
  EXPECT_EQ(Search(u"漢").outcome, SearchOutcome::kRejected);
  EXPECT_EQ(state_.results.size(), 150u);
  state_.excludedWords.clear();

  // 漢文典籍: one character between 漢 and 典.
  state_.nearDistance = 1;
  Search(u"漢 典", kSearchModeNear);
  EXPECT_EQ(state_.results.size(), 100u);
  EXPECT_EQ(state_.places, 200);
  std::string page;
  EXPECT_EQ(state_.ComposeResultPage(index_, 0, page), 2);
  state_.nearDistance = 0;
  Search(u"漢 典", kSearchModeNear);
  EXPECT_TRUE(state_.results.empty());

  state_.excludedWords = u"坤";
  state_.nearDistance = 1;
  Search(u"漢 典", kSearchModeNear);
  const std::string exported = state_.ExportAllResults(index_, ExportFormat::tsv, u"全体");
  EXPECT_EQ(exported.substr(0, exported.find('\n')),
            "keyword\t漢 典\tmode\tnear 1\tvariants\ton\ttarget\t全文\trange\t全体\tnot\t坤");
}

// 結果内検索: the new keyword among the pages of the current result; the
// summary says so; stepping back restores the wider result.
TEST_F(RunSearchTest, SearchWithinResultsAndBack) {
  EXPECT_EQ(state_.RunSearchWithin(index_, catalog_, kAll, std::u16string(u"典")).message,
            kNoResultsToNarrowMessage);
  Search(u"漢");
  state_.NextPage();
  EXPECT_EQ(state_.RunSearchWithin(index_, catalog_, kAll, std::u16string(u"典")).outcome,
            SearchOutcome::kSearched);
  EXPECT_EQ(state_.results.size(), 100u);
  EXPECT_EQ(state_.places, 100);
  EXPECT_EQ(state_.Summary(), u"結果内検索（漢）：全部で 100 頁で、100 箇所でした。");
  // A keyword the wider result does not hold finds nothing there.
  state_.RunSearchWithin(index_, catalog_, kAll, std::u16string(u"字"));
  EXPECT_TRUE(state_.results.empty());
  EXPECT_EQ(state_.wider.size(), 2u);

  ASSERT_TRUE(state_.Widen());
  EXPECT_EQ(state_.results.size(), 100u);
  ASSERT_TRUE(state_.Widen());
  EXPECT_EQ(state_.results.size(), 250u);
  EXPECT_EQ(state_.currentPage, 2);  // where the reader was
  EXPECT_EQ(state_.keyword, u"漢");
  EXPECT_EQ(state_.Summary(), u"全部で 250 頁で、250 箇所でした。");
  EXPECT_FALSE(state_.Widen());

  // A refused keyword keeps the narrowed result; a new search forgets it.
  state_.RunSearchWithin(index_, catalog_, kAll, std::u16string(u"典"));
  EXPECT_EQ(state_.RunSearchWithin(index_, catalog_, kAll, std::u16string(u"a")).outcome,
            SearchOutcome::kRejected);
  EXPECT_TRUE(state_.Narrowed());
  Search(u"字");
  EXPECT_FALSE(state_.Narrowed());
}

// Regression: the count read every record's cells from the first page.
// Characters: A 100 × 漢文典籍 + 100 × 漢文 = 600; B 50 × 漢文, 5 × 本字,
// 5 × 本字注字, 乾坤 = 132.
TEST_F(RunSearchTest, DistributionOfTheResults) {
  Search(u"漢");
  const std::vector<DistributionRow> rows = state_.Distribution(index_, catalog_, kAll);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].name, u"經");
  EXPECT_EQ(rows[0].characters, 732u);
  EXPECT_EQ(rows[1].name, u"A");
  EXPECT_EQ(rows[1].pages, 200u);
  EXPECT_EQ(rows[1].characters, 600u);
  EXPECT_EQ(rows[3].name, u"B");
  EXPECT_EQ(rows[3].places, 50u);
  EXPECT_EQ(FormatRate(rows[3].rate), "3787.88");
  // Another target counts its own characters: the main text of B lacks 注字.
  ASSERT_TRUE(state_.SwitchIndex(index_, dir_->path(), kTargetMainText));
  Search(u"漢", 0, kBookB);
  const std::vector<DistributionRow> main = state_.Distribution(index_, catalog_, kBookB);
  ASSERT_EQ(main.size(), 2u);
  EXPECT_EQ(main[0].characters, 122u);

  // A bar chosen: the results of its branch, and back.
  Search(u"漢");
  ASSERT_TRUE(state_.NarrowToBranch(*catalog_.Node(kBookB)));
  EXPECT_EQ(state_.results.size(), 50u);
  EXPECT_EQ(state_.Summary(), u"分布で絞り込み（B）：全部で 50 頁で、50 箇所でした。");
  ASSERT_TRUE(state_.Widen());
  EXPECT_EQ(state_.results.size(), 250u);
}

}  // namespace
