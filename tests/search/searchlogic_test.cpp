// The search panel's rules without windows: keyword reading, refused
// characters, result pages, the pager, the page box, the Enter key, the
// target buttons, the page-number sort and the alternating result files.
#include "views/searchlogic.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// NormalizeKeyword replaces each U+3000 with one ASCII space, so two ideographic spaces in a row
// become two spaces, not one. Other characters pass unchanged, and the empty keyword stays empty.
TEST(KeywordTest, IdeographicSpacesBecomeSpaces) {
  EXPECT_EQ(NormalizeKeyword(u"漢\u3000字\u3000\u3000典"), u"漢 字  典");
  EXPECT_EQ(NormalizeKeyword(u""), u"");
}

// FindUnsearchable returns the index of the first refused UTF-16 unit, or npos when every unit is
// taken. ASCII letters, digits, the tab and characters below U+0100 are refused. The space, '*',
// '?' and full-width letters and digits pass.
TEST(KeywordTest, FirstRefusedCharacterIsFound) {
  struct Case {
    std::u16string keyword;
    std::size_t position;
  };
  const Case cases[] = {
      {u"漢字 *典?", std::u16string::npos},  // space, '*' and '?' are taken
      {u"漢ab", 1},
      {u"1漢", 0},
      {u"漢\t字", 1},
      {u"漢\u00E9", 1},                           // below U+0100
      {u"漢\uFF41\uFF11", std::u16string::npos},  // full-width letters and digits
      {u"", std::u16string::npos},
  };
  for (const auto& c : cases) {
    // The streamed text narrows each UTF-16 unit to a char only to label a failing case; it plays
    // no part in the check.
    EXPECT_EQ(FindUnsearchable(c.keyword), c.position)
        << std::string(c.keyword.begin(), c.keyword.end());
  }
}

// A printable refused character is quoted as itself. The tab and the no-break space are written
// instead as "U+" followed by four upper-case hex digits.
TEST(KeywordTest, RefusalMessageNamesTheCharacter) {
  EXPECT_EQ(RejectedKeywordMessage(u'a'),
            u"「a」は検索できない文字です。漢字か仮名で入力して下さい。");
  EXPECT_EQ(RejectedKeywordMessage(u'\t'),
            u"「U+0009」は検索できない文字です。漢字か仮名で入力して下さい。");
  EXPECT_EQ(RejectedKeywordMessage(u'\u00A0'),
            u"「U+00A0」は検索できない文字です。漢字か仮名で入力して下さい。");
}

// TotalPages rounds up at 100 rows a page: 250 entries give 3 pages, and page 3 starts at row 200
// with 50 rows. Page 0, negative pages and pages past the last all give zero rows. For those,
// first is left unchecked.
TEST(PagingTest, PagesAndRowsOfAPage) {
  struct Case {
    std::size_t entries;
    int page;
    int totalPages;
    std::size_t first, count;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0},     {1, 1, 1, 0, 1},      {100, 1, 1, 0, 100},
      {101, 2, 2, 100, 1}, {250, 3, 3, 200, 50}, {250, 1, 3, 0, 100},
      {250, 0, 3, 0, 0},   {250, 4, 3, 0, 0},    {250, -1, 3, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TotalPages(c.entries), c.totalPages) << c.entries;
    const RowRange rows = ResultPageRows(c.entries, c.page);
    EXPECT_EQ(rows.count, c.count) << c.entries << " page " << c.page;
    if (c.count != 0) {
      EXPECT_EQ(rows.first, c.first) << c.entries << " page " << c.page;
    }
  }
}

// With a single page, both buttons are off and the box is read-only. Otherwise, previous is on
// above page 1 and next is on below the last page. The box shows the current number, and the total
// text is a slash before the total.
TEST(PagingTest, PagerStates) {
  struct Case {
    int current, total;
    bool previous, next, readOnly;
    std::u16string box, totalText;
  };
  const Case cases[] = {
      {1, 1, false, false, true, u"1", u"/1"},
      {1, 3, false, true, false, u"1", u"/3"},
      {2, 3, true, true, false, u"2", u"/3"},
      {3, 3, true, false, false, u"3", u"/3"},
  };
  for (const auto& c : cases) {
    const PagerState s = ComputePager(c.current, c.total);
    EXPECT_EQ(s.previousEnabled, c.previous) << c.current << "/" << c.total;
    EXPECT_EQ(s.nextEnabled, c.next) << c.current << "/" << c.total;
    EXPECT_EQ(s.boxReadOnly, c.readOnly) << c.current << "/" << c.total;
    EXPECT_EQ(s.boxText, c.box);
    EXPECT_EQ(s.totalText, c.totalText);
  }
}

// ParseDecimal skips leading whitespace and takes one sign only when it sits directly before a
// digit. It stops at the first non-digit and saturates at INT_MAX or INT_MIN. Text without a
// leading ASCII digit reads as 0.
TEST(PageBoxTest, DecimalReading) {
  struct Case {
    std::u16string text;
    int value;
  };
  const Case cases[] = {
      {u"12", 12},
      {u"  7x", 7},
      {u"+3", 3},
      {u"-2", -2},
      {u"", 0},
      {u"abc", 0},
      {u"- 4", 0},
      {u"\t\n5", 5},
      {u"00042", 42},
      {u"99999999999999", INT_MAX},
      {u"-99999999999999", INT_MIN},
      {u"２", 0},  // full-width digits are not digits here
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDecimal(c.text), c.value);
}

// The box text is read with ParseDecimal. A page in 1..total other than the current one gives
// kShow, and the current page gives kNothing. Anything out of range gives kRestore with the
// current page, so the box can be reset: " 1z" reads as 1 and shows page 1.
TEST(PageBoxTest, TypedPageOutcome) {
  struct Case {
    std::u16string text;
    int current, total;
    TypedPage::Action action;
    int page;
  };
  const Case cases[] = {
      {u"2", 1, 3, TypedPage::kShow, 2},    {u"3", 3, 3, TypedPage::kNothing, 3},
      {u"0", 2, 3, TypedPage::kRestore, 2}, {u"4", 2, 3, TypedPage::kRestore, 2},
      {u"x", 2, 3, TypedPage::kRestore, 2}, {u"-1", 2, 3, TypedPage::kRestore, 2},
      {u" 1z", 3, 3, TypedPage::kShow, 1},
  };
  for (const auto& c : cases) {
    const TypedPage t = ResolveTypedPage(c.text, c.current, c.total);
    EXPECT_EQ(t.action, c.action) << std::string(c.text.begin(), c.text.end());
    EXPECT_EQ(t.page, c.page) << std::string(c.text.begin(), c.text.end());
  }
}

// PreviousPage and NextPage return whether they moved, refusing at page 1 and at totalPages.
// GoToTypedPage changes currentPage only on kShow, so typing 9 with 3 pages leaves it at 3.
TEST(PageBoxTest, ButtonsAndBoxMoveTheCurrentPage) {
  SearchPanelState state;
  state.totalPages = 3;
  state.currentPage = 1;
  EXPECT_FALSE(state.PreviousPage());
  EXPECT_TRUE(state.NextPage());
  EXPECT_TRUE(state.NextPage());
  EXPECT_FALSE(state.NextPage());
  EXPECT_EQ(state.currentPage, 3);
  EXPECT_EQ(state.GoToTypedPage(u"9").action, TypedPage::kRestore);
  EXPECT_EQ(state.currentPage, 3);
  EXPECT_EQ(state.GoToTypedPage(u"1").action, TypedPage::kShow);
  EXPECT_EQ(state.currentPage, 1);
}

// The first argument is the page count. Enter goes to the typed page only with two or more pages
// and an unchanged keyword; a changed keyword always searches.
TEST(EnterKeyTest, PageBoxOnlyWithSeveralPages) {
  EXPECT_EQ(EnterKeyAction(0), EnterAction::runSearch);
  EXPECT_EQ(EnterKeyAction(1), EnterAction::runSearch);
  EXPECT_EQ(EnterKeyAction(2), EnterAction::goToTypedPage);
  // A new keyword searches even with several pages.
  EXPECT_EQ(EnterKeyAction(2, true), EnterAction::runSearch);
  EXPECT_EQ(EnterKeyAction(0, true), EnterAction::runSearch);
}

TEST(EnterKeyTest, KeywordDiffersFromTheLastSearch) {
  SearchPanelState state;
  state.keyword = u"漢\u3000字";  // as the index rewrote "漢 字"
  // The new text is normalized before the comparison, so an ASCII space equals the stored U+3000.
  EXPECT_FALSE(state.KeywordDiffers(u"漢 字"));
  EXPECT_FALSE(state.KeywordDiffers(u"漢\u3000字"));
  EXPECT_TRUE(state.KeywordDiffers(u"漢字"));
  EXPECT_TRUE(state.KeywordDiffers(u""));
  EXPECT_FALSE(state.KeywordDiffers(std::nullopt));  // no value: nothing to search
}

// The cases fix three button numbers to an index kind and scope mode. Each reverse mapping, from
// kind, scope or target, must lead back to the same target and button.
TEST(TargetTest, ButtonsMapToIndexSetAndScope) {
  struct Case {
    int button, indexKind, scopeMode;
  };
  const Case cases[] = {{1042, 0, 0}, {1043, 2, 1}, {1044, 1, 2}};
  for (const auto& c : cases) {
    const auto target = TargetOfButton(c.button);
    ASSERT_TRUE(target.has_value()) << c.button;
    EXPECT_EQ(IndexKindOf(*target), c.indexKind) << c.button;
    EXPECT_EQ(ScopeModeOf(*target), c.scopeMode) << c.button;
    EXPECT_EQ(TargetOfIndexKind(c.indexKind), target) << c.button;
    EXPECT_EQ(TargetOfScopeMode(c.scopeMode), target) << c.button;
    EXPECT_EQ(ButtonOfScopeMode(c.scopeMode), c.button);
    EXPECT_EQ(ButtonOfTarget(*target), c.button);
  }
  // Numbers outside 0..2 are no target; a page of an unknown scope shows
  // the full-text button.
  for (const int n : {-1, 3}) {
    EXPECT_FALSE(TargetOfIndexKind(n).has_value()) << n;
    EXPECT_FALSE(TargetOfScopeMode(n).has_value()) << n;
    EXPECT_EQ(ButtonOfScopeMode(n), kTargetFullText) << n;
  }
  // Only the three target buttons map to a target: the number just below the first one, and zero,
  // give none.
  EXPECT_FALSE(TargetOfButton(1041).has_value());
  EXPECT_FALSE(TargetOfButton(0).has_value());
}

TEST(ResultRowTest, ColumnTextsAndPageSort) {
  SearchNodeTag entry;
  entry.category = u"經";
  entry.bookTitle = u"書";
  entry.volumeName = u"巻一";
  entry.pageNumber = 12;
  // The texts come back in column order: category, book title, volume name, then the page number
  // in decimal.
  const auto texts = ResultRowTexts(entry);
  EXPECT_EQ(texts[0], u"經");
  EXPECT_EQ(texts[1], u"書");
  EXPECT_EQ(texts[2], u"巻一");
  EXPECT_EQ(texts[3], u"12");

  // Numbers, not texts: 3, 12, 100; equal numbers keep their order.
  const std::vector<std::u16string> pages = {u"12", u"3", u"100", u"3", u"-1"};
  // PageNumberOrder returns row indices sorted by numeric value, keeping ties stable. Here -1
  // comes first (index 4), then both 3s in input order (1, 3), then 12 (0) and 100 (2).
  EXPECT_EQ(PageNumberOrder(pages), (std::vector<std::size_t>{4, 1, 3, 0, 2}));
  EXPECT_TRUE(PageNumberOrder({}).empty());
}

// FileName starts at the first file and Flip switches after each write, so three writes name files
// 1, 2, 1. Passing false to the constructor starts at file 2.
TEST(ResultFileTest, FilesAlternateAfterEachWrite) {
  ResultFileSwitch files;
  std::vector<std::string> written;
  for (int i = 0; i < 3; ++i) {
    written.push_back(files.FileName());
    files.Flip();
  }
  EXPECT_EQ(written, (std::vector<std::string>{"windows1.html", "windows2.html", "windows1.html"}));
  EXPECT_EQ(ResultFileSwitch(false).FileNumber(), 2);
}

}  // namespace
