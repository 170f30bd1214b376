// Running searches on a small built collection: "and" / "or", the checks and
// their messages, the range, result pages, the variant option, the target
// buttons and composing a result with the last search's keyword.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "index/index.h"
#include "store/hitmarks.h"
#include "views/spellingline.h"
#include "support/catalogfixture.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/searchcollection.h"
#include "support/storefixture.h"
#include "support/tempdir.h"
#include "views/rangesummary.h"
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
  EXPECT_EQ(Search(u"漢\u3000典").outcome, SearchOutcome::searched);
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
  // Collection order: all of A1, then B1 (both start at page 1).
  for (size_t i = 1; i < state_.results.size(); ++i) {
    EXPECT_LT(state_.results[i - 1].recordIndex, state_.results[i].recordIndex);
  }
}

TEST_F(RunSearchTest, RegressionHeadersSortTheWholeResultSet) {
  // Issue 23, item 8: a header sorted only the 100 rows on screen, and the
  // next result page came in the old order. Every column sorts all of the
  // results, both ways, ties in collection order; a new search goes back to
  // collection order.
  Search(u"漢");
  ASSERT_EQ(state_.results.size(), 250u);
  EXPECT_TRUE(state_.NextPage());
  ASSERT_TRUE(state_.SortResults(index_, 3, false));
  EXPECT_EQ(state_.currentPage, 1);
  EXPECT_EQ(state_.sortColumn, 3);
  // Page 1 of A1, page 1 of B1, page 2 of A1, ...: across result pages.
  EXPECT_EQ(state_.results[0].recordIndex, 0);
  EXPECT_EQ(state_.results[1].recordIndex, 200);
  EXPECT_EQ(state_.results[2].recordIndex, 1);
  for (size_t i = 1; i < state_.results.size(); ++i) {
    EXPECT_LE(state_.results[i - 1].pageNumber, state_.results[i].pageNumber);
  }
  ASSERT_TRUE(state_.SortResults(index_, 1, true));
  EXPECT_EQ(state_.results.front().bookTitle, u"B");
  EXPECT_EQ(state_.results.back().bookTitle, u"A");
  EXPECT_EQ(state_.results.front().recordIndex, 200);
  ASSERT_TRUE(state_.SortResults(index_, 4, false));
  EXPECT_EQ(state_.results.size(), 250u);
  EXPECT_FALSE(state_.SortResults(index_, 5, false));
  // The saved file follows the list.
  ASSERT_TRUE(state_.SortResults(index_, 1, true));
  const std::string tsv = state_.ExportAllResults(index_, ExportFormat::tsv, u"全体");
  EXPECT_LT(tsv.find("\tB\t"), tsv.find("\tA\t"));
  Search(u"漢");
  EXPECT_EQ(state_.sortColumn, -1);
  EXPECT_EQ(state_.results.front().recordIndex, 0);
}

TEST_F(RunSearchTest, RegressionRangedSearchCountsTheWholeCollection) {
  // Issue 23, fault 4: a ranged search that found nothing said only "0 頁".
  // The whole collection's count comes with every search.
  Search(u"漢", 0, kBookB);
  EXPECT_EQ(state_.results.size(), 50u);
  EXPECT_EQ(state_.wholePages, 250);
  EXPECT_EQ(state_.wholePlaces, 250);
  const RangedSummary ranged =
      MakeRangedSummary(state_.Summary(), u"經\\B", 50, state_.wholePages, state_.wholePlaces);
  EXPECT_EQ(ranged.text, u"全部で 50 頁で、50 箇所でした。\n範囲：經\\B");
  EXPECT_FALSE(ranged.offerWholeCollection);
  // Nothing in the range while the whole collection has hits: how many,
  // and the offer to search the whole collection.
  const RangedSummary none =
      MakeRangedSummary(u"全部で 0 頁で、0 箇所でした。", u"經\\B", 0, 12, 15);
  EXPECT_EQ(none.text, u"全部で 0 頁で、0 箇所でした。\n範囲：經\\B（全体では 12 頁、15 箇所）");
  EXPECT_TRUE(none.offerWholeCollection);
  EXPECT_FALSE(MakeRangedSummary(u"s", u"經", 0, 0, 0).offerWholeCollection);
  // The whole collection as range: the plain summary.
  EXPECT_EQ(MakeRangedSummary(u"s", u"", 0, 12, 15).text, u"s");
}

TEST_F(RunSearchTest, ExactlyOneHundredEntriesMakeOnePage) {
  Search(u"典");
  EXPECT_EQ(state_.totalPages, 1);
  const PagerState pager = state_.Pager();
  EXPECT_FALSE(pager.previousEnabled);
  EXPECT_FALSE(pager.nextEnabled);
  EXPECT_TRUE(pager.boxReadOnly);
  EXPECT_EQ(EnterKeyAction(state_.totalPages), EnterAction::runSearch);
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

TEST_F(RunSearchTest, SavedScopeSearchesItsBranchesTogether) {
  struct Case {
    std::vector<int> records;
    size_t pages;
    int places;
    size_t distributionRows;
  };
  // A book with its own volume counts each page once; two books together
  // give every page, named as in the whole collection.
  for (const Case& c : {Case{{kBookB, 5}, 50, 50, 3}, Case{{3, kBookB}, 250, 250, 5}}) {
    SCOPED_TRACE(::testing::PrintToString(c.records));
    std::vector<const ContentsNodeTag*> nodes;
    int missing = 0;
    ASSERT_TRUE(ScopeNodes(catalog_, c.records, nodes, missing));
    state_.scopeRange = RangeOfNodes(nodes);
    ASSERT_EQ(Search(u"漢", 0, kSavedScopeRange).outcome, SearchOutcome::searched);
    EXPECT_EQ(state_.results.size(), c.pages);
    EXPECT_EQ(state_.places, c.places);
    EXPECT_EQ(state_.wholePages, 250);
    EXPECT_EQ(state_.results.back().category, u"經");
    EXPECT_EQ(state_.results.back().bookTitle, u"B");
    EXPECT_EQ(state_.results.back().pageNumber, 50);
    EXPECT_EQ(state_.Distribution(index_, catalog_, kSavedScopeRange).size(), c.distributionRows);
  }
  // A search within the results keeps to the scope too.
  ASSERT_EQ(state_.RunSearchWithin(index_, catalog_, kSavedScopeRange, u"典").outcome,
            SearchOutcome::searched);
  EXPECT_EQ(state_.results.size(), 100u);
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
      {u"漢", 0, SearchOutcome::noRange, u"検索範囲をまた指定していません。"},
      {u"", kAll, SearchOutcome::emptyKeyword, u"何かキーワードを入力して検索をして下さい。"},
      {u"漢 ab", kAll, SearchOutcome::rejected,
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
            SearchOutcome::noValue);
  EXPECT_EQ(state_.keyword, u"典");
}

TEST_F(RunSearchTest, RegressionKeywordsThatCanFindNothingSayWhy) {
  // Issue 23, fault 5: these gave "0 頁" without a word.
  Search(u"典");
  const std::u16string longTerm(320, u'漢');
  const struct {
    std::u16string keyword;
    std::u16string part;
  } cases[] = {
      {longTerm, u"320 字"}, {u"漢*" + std::u16string(298, u'典'), u"300 字"},
      {u"?", u"「?」"},      {u"**", u"「**」"},
      {u"?*?", u"「?*?」"},  {u"漢 ?", u"「?」"},
  };
  for (const auto& c : cases) {
    const SearchReport report = Search(c.keyword);
    EXPECT_EQ(report.outcome, SearchOutcome::rejected) << report.message.size();
    EXPECT_NE(report.message.find(c.part), std::u16string::npos)
        << std::string(report.message.begin(), report.message.end()).size();
    EXPECT_EQ(state_.keyword, u"典");
  }
  EXPECT_NE(Search(longTerm).message.find(u"298"), std::u16string::npos);
  // At the limit, and a leading '*' or a final one not counted: searched.
  for (const std::u16string& fine : {std::u16string(298, u'漢'), u"*" + std::u16string(298, u'漢'),
                                     std::u16string(298, u'漢') + u"*", std::u16string(u"漢?典")}) {
    EXPECT_EQ(Search(fine).outcome, SearchOutcome::searched);
  }
}

// Regression: a keyword with Latin letters was refused by the index, which
// kept its previous hit list, and the form listed those hits again as if
// they were the new search's.
TEST_F(RunSearchTest, RefusedKeywordDoesNotListThePreviousHits) {
  Search(u"典");
  const SearchReport report = Search(u"ab");
  EXPECT_EQ(report.outcome, SearchOutcome::rejected);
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
    EXPECT_EQ(report.outcome, SearchOutcome::emptyKeyword);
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

// Sharper questions from the panel: 除外語, the near method with its n; the
// export records them.
TEST_F(RunSearchTest, ExcludedWordsAndTheNearMethod) {
  state_.excludedWords = u"典";
  Search(u"漢");
  EXPECT_EQ(state_.results.size(), 150u);
  state_.excludedWords = u"x";  // refused like a keyword
  EXPECT_EQ(Search(u"漢").outcome, SearchOutcome::rejected);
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
            SearchOutcome::searched);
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
            SearchOutcome::rejected);
  EXPECT_TRUE(state_.Narrowed());
  EXPECT_EQ(state_.results.size(), 100u);  // moved aside and back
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

// Regression: a result page of a keyword of two terms was marked with the
// keyword text parsed again, whose U+3000 made the terms one phrase; the
// match across the two paragraphs (counted by the search) stayed unmarked.
TEST(ResultPage, RegressionMarksWithTheQueryTheSearchCounted) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(
      dir.path(),
      {FixtureDocument("vol1\\0000.htm", {MainRun(u"白日依山盡"), MainRun(u"黃河入海流")})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, indexKindFull));
  CCatalog catalog;
  catalog.LoadRecords({Rec(u"詩", 1, 1, 1, 1), Rec(u"唐", 2, 1, 1, 1), Rec(u"一", 3, 1, 1, 1)});
  SearchPanelState state;
  state.searchMode = 0;
  ASSERT_EQ(state.RunSearch(index, catalog, 1, std::u16string(u"盡黃 白日")).outcome,
            SearchOutcome::searched);
  ASSERT_EQ(state.results.size(), 1u);
  EXPECT_EQ(state.places, 2);

  std::string page, tool;
  EXPECT_EQ(state.ComposeResultPage(index, 0, page), 2);
  // The same page as the command-line tool composes from the query it ran.
  EXPECT_EQ(index.ComposeHitPage(0, tool, index.MakeQuery(u"盡黃 白日", true), 0), 2);
  EXPECT_EQ(page, tool);
  EXPECT_NE(page.find("盡" + std::string(kHitEnd)), std::string::npos);
}

namespace {

// Regression: the reader searched damaged collections without a word. The
// damage is told once per search, naming the file.
TEST(SearchDamage, RegressionToldOncePerSearchNamingTheFile) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0000.htm", {MainRun(u"白日")})}));
  WriteAll(dir.path() / "yitizi.txt", "not a variant file\n");
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, indexKindFull));
  CCatalog catalog;
  catalog.LoadRecords({Rec(u"詩", 1, 1, 1, 1), Rec(u"唐", 2, 1, 1, 1), Rec(u"一", 3, 1, 1, 1)});
  SearchPanelState state;
  EXPECT_TRUE(state.TakeDamageMessage(index).empty());  // before any search
  for (int search = 0; search < 2; ++search) {
    ASSERT_EQ(state.RunSearch(index, catalog, 1, std::u16string(u"白")).outcome,
              SearchOutcome::searched);
    EXPECT_EQ(state.results.size(), 1u);  // what could be read is listed
    const std::u16string message = state.TakeDamageMessage(index);
    EXPECT_NE(message.find(u"yitizi.txt"), std::u16string::npos);
    EXPECT_NE(message.find(u"壊れて"), std::u16string::npos);
    EXPECT_TRUE(state.TakeDamageMessage(index).empty()) << "once per search";
  }
}

}  // namespace
