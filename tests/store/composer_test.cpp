// The page composer: parsing a stored page into title and cells, splitting a
// cell into main text and annotations, the parity rule and the composed page.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "store/filelist.h"
#include "store/pagetext.h"
#include "support/pagemarkup.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

// Bytes every composed page starts with, up to and including the opening title tag. The golden
// page below shows that a stored page's own head, with its style and meta tags, is replaced by
// these.
const std::string kHead =
    "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; "
    "charset=UTF-8\"><title>";
// Closes the title and opens the first cell of an odd page (parity 1). That cell is the narrow,
// ruled label cell with the background image, so on odd pages the text lands in the wide second
// cell.
const std::string kFirstMiddle =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
// Closes the odd page's narrow label cell and opens its wide text cell.
const std::string kSecondMiddle = "</TD>\t\t<TD height=477 width=450 vAlign=top align=\"center\">";
// Even pages hold their text in the first cell: it is the wide plain one, the
// label cell the narrow ruled one.
const std::string kEvenFirstMiddle =
    "</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 cellPadding=0 "
    "cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">\t\t<tr>  <TD "
    "height=477 width=450 vAlign=top align=\"center\">";
// Closes the even page's wide text cell and opens the narrow label cell that follows it.
const std::string kEvenSecondMiddle =
    "</TD>\t\t<TD height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">";
// Closing bytes after the second cell, the same for either parity.
const std::string kTail = "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";
// The one font tag that is read as the start of an annotation; a font tag with other attributes
// stays main text, as the split cases show.
const std::string kNoteStart = "<font size=-1 color=\"#993366\">";
// Ends an annotation; met in main text it is kept as plain text.
const std::string kNoteEnd = "</font>";
// Wraps text as a single annotation, the way composed cells hold notes.
std::string Note(const std::string& text) { return kNoteStart + text + kNoteEnd; }

// The composed frame of an even page (parity 0), or of an odd one (parity 1).
std::string Frame(const std::string& title, const std::string& first, const std::string& second,
                  int parity = 0) {
  // Only parity 1 takes the odd layout; 0 or any other value builds the even one, so Frame("T", a,
  // b) puts a in the wide first cell.
  if (parity == 1) return kHead + title + kFirstMiddle + first + kSecondMiddle + second + kTail;
  return kHead + title + kEvenFirstMiddle + first + kEvenSecondMiddle + second + kTail;
}

// Counts matches that may overlap, because each search restarts one byte after the previous hit:
// "aaa" holds "aa" twice. The tests use it to count anchor tags and highlighted hits in a page.
int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos;
       at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// ParsePage

struct ParseCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  // The whole stored page handed to ParsePage.
  std::string document;
  // Expected text of the three nodes (title, first cell, second cell), each without its enclosing
  // tags.
  std::string title, first, second;
};

TEST(ParsePage, KeepsTitleAndTwoCells) {
  // Each case pins one parsing rule named in its label. Across them, text outside the title and
  // the cells is dropped, tags inside a part are kept as written, and bytes of a tag left open at
  // the end vanish.
  const std::vector<ParseCase> cases = {
      {"ordinary page",
       "<html><head><style>p{}</style><title>T</title></head><body><table><tr>"
       "<TD width=80>x</TD>between<TD width=450>y</TD></tr></table>after</body></html>",
       "T", "x", "y"},
      {"tags inside parts stay", "<title>a<i>b</i></title><TD><p>x<br></TD><TD>y<h4>z</TD>",
       "a<i>b</i>", "<p>x<br>", "y<h4>z"},
      {"lower-case cells are not cells", "<title>T</title><td>x</td><td>y</td>", "T", "", ""},
      {"cells before the title are ignored", "<TD>x</TD><TD>y</TD>", "", "", ""},
      {"nested cell ends the outer cell", "<title>T</title><TD>a<TD>b</TD>c</TD><TD>d</TD>", "T",
       "ab", "d"},
      {"a closing title ends a cell", "<title>T</title><TD>x</title>dropped<TD>z</TD><TD>w</TD>",
       "T", "xz", "w"},
      {"title tag inside the title is kept", "<title>a<title>b</title>", "a<title>b", "", ""},
      {"a '<' inside a tag is a tag byte", "<title>T</title><TD><a<b>x</TD>", "T", "<a<b>x", ""},
      {"a '>' outside a tag is text", "<title>1>0</title>", "1>0", "", ""},
      {"open tag at the end is dropped", "<title>T<b", "T", "", ""},
      {"third cell is dropped", "<title>T</title><TD>x</TD><TD>y</TD><TD>z</TD>", "T", "x", "y"},
      {"empty document", "", "", "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HTMLNode> nodes;
    CFileList::ParsePage(c.document, nodes);
    // Three nodes come back for every case, the empty document included, with missing parts as
    // empty strings.
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].text, c.title);
    EXPECT_EQ(nodes[1].text, c.first);
    EXPECT_EQ(nodes[2].text, c.second);
  }
}

// Parsing the frame composed around a title and cells gives those parts back byte for byte, with
// the frame's own cell attributes gone. This is what lets a composed page be stored and composed
// again.
TEST(ParsePage, ComposedPageParsesIntoTheSameParts) {
  std::vector<HTMLNode> nodes;
  CFileList::ParsePage(Frame("T<i>t</i>", "x<br>" + Note("n"), "y"), nodes);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_EQ(nodes[0].text, "T<i>t</i>");
  EXPECT_EQ(nodes[1].text, "x<br>" + Note("n"));
  EXPECT_EQ(nodes[2].text, "y");
}

// ---------------------------------------------------------------------------
// SplitAnnotations

struct SplitCase {
  const char* name;
  std::string cell;
  // Expected runs in order; kind 0 is main text and kind 1 an annotation.
  std::vector<FilterItem> expected;
};

TEST(SplitAnnotations, SplitsCellIntoRuns) {
  // A cell that starts with a note still yields an empty main run first, and a closed note is
  // followed by a main run even when that run is empty. A note start inside a note opens a new
  // note run, and a note never closed runs to the cell's end with no main run after it.
  const std::vector<SplitCase> cases = {
      {"main text only", "x<br>y", {{"x<br>y", 0}}},
      {"empty cell", "", {{"", 0}}},
      {"cell beginning with a note",
       kNoteStart + "n" + kNoteEnd + "x",
       {{"", 0}, {"n", 1}, {"x", 0}}},
      {"note between text",
       "a" + kNoteStart + "n<br>m" + kNoteEnd + "b",
       {{"a", 0}, {"n<br>m", 1}, {"b", 0}}},
      {"font end in main text stays", "x</font>y", {{"x</font>y", 0}}},
      {"other font tags stay", "<font color=red>x</font>", {{"<font color=red>x</font>", 0}}},
      {"note start inside a note",
       kNoteStart + "a" + kNoteStart + "b" + kNoteEnd,
       {{"", 0}, {"a", 1}, {"b", 1}, {"", 0}}},
      {"note never closed", "x" + kNoteStart + "n", {{"x", 0}, {"n", 1}}},
      {"open tag at the end is dropped", "x<br", {{"x", 0}}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FilterItem> items;
    // The node is built from the cell text alone.
    CFileList::SplitAnnotations(HTMLNode{c.cell}, items);
    // Sizes are compared first, so the loop below never indexes past either vector.
    ASSERT_EQ(items.size(), c.expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(items[i].kind, c.expected[i].kind) << i;
      EXPECT_EQ(items[i].text, c.expected[i].text) << i;
    }
  }
}

// ---------------------------------------------------------------------------
// Parity

TEST(ParityOfNumber, EvenNumbersSelectTheFirstCell) {
  // Odd numbers give 1 and even ones 0, negatives included: -13 gives 1 and -2 gives 0.
  const std::vector<std::pair<int32_t, int>> cases = {
      {0, 0}, {12, 0}, {13, 1}, {INT32_MAX, 1}, {-2, 0}, {-13, 1},
  };
  for (const auto& [number, parity] : cases)
    EXPECT_EQ(CFileList::ParityOfNumber(number), parity) << number;
}

// A negative document number takes the parity of its absolute value, without
// overflow at the most negative number.
TEST(ParityOfNumber, NegativeNumberTakesParityOfAbsoluteValue) {
  EXPECT_EQ(CFileList::ParityOfNumber(-1), 1);
  EXPECT_EQ(CFileList::ParityOfNumber(-7), 1);
  // INT32_MIN is even and INT32_MIN + 1 is odd, at the very bottom of the int32_t range.
  EXPECT_EQ(CFileList::ParityOfNumber(INT32_MIN), 0);
  EXPECT_EQ(CFileList::ParityOfNumber(INT32_MIN + 1), 1);
}

// ---------------------------------------------------------------------------
// BuildPage

TEST(BuildPage, CellWithoutNoteEndGetsOne) {
  // BuildPage adds the anchors it writes to this counter, so the first anchor of this call is
  // number 0.
  int counter = 0;
  std::string page;
  // The arguments are the stored page, the output, the word as UTF-8, the parity, the scope mode
  // and the counter. The word "none" has no hit, so only the frame and the added note end are
  // written.
  CFileList::BuildPage("<title>T</title><TD>x" + kNoteStart + "n</TD><TD>y</TD>", page, "none", 0,
                       0, counter);
  EXPECT_EQ(page, Frame("T", "x" + Note("n"), "y"));
  EXPECT_EQ(counter, 0);
}

TEST(BuildPage, UnknownScopeMarksBothRuns) {
  int counter = 0;
  std::string page;
  // Scope 7 is none of 0 to 2 and marks both runs as scope 0 does. The main-text hit takes anchor
  // 0 and the note hit anchor 1, so the counter ends at 2.
  CFileList::BuildPage("<title>T</title><TD>甲" + Note("甲") + "</TD><TD>y</TD>", page, "甲", 0, 7,
                       counter);
  EXPECT_EQ(page, Frame("T", Lit(0, "甲") + Note(Lit(1, "甲")), "y"));
  EXPECT_EQ(counter, 2);
}

// ---------------------------------------------------------------------------
// ComposePage through a store

// A small stored page: a title, text between the cells (dropped), a note in
// the first cell, and 甲 in the title, in both runs of the first cell and in
// the second cell.
const std::string kStoredPage =
    "<html><head><meta charset=utf-8><title>T甲</title></head><body><table><tr>"
    "<TD width=80>甲x" +
    kNoteStart + "甲注" + kNoteEnd +
    "</TD>中间<TD width=450>乙甲</TD>"
    "</tr></table></body></html>";

// Six stored pages that share one body but differ in name, so the parity comes from the name's
// number. Record indexes follow the order in which they are written.
class ComposePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteStore(dir_.path(), {
                                            {"vol1\\0012.htm", kStoredPage},  // 0: even
                                            {"vol1\\0013.htm", kStoredPage},  // 1: odd
                                            {"vol1.htm", kStoredPage},        // 2: no number
                                            {"vol1\\-13.htm", kStoredPage},   // 3: negative odd
                                            {"vol1\\-2147483648.htm", kStoredPage},  // 4: INT32_MIN
                                            {"vol1\\0014.htm",  // 5: lower case
                                             "<title>T</title><td>甲</td><td>甲</td>"},
                                        }));
    // kFixtureBase names the store's files in the temporary directory.
    ASSERT_TRUE(store_.Open(dir_.path(), kFixtureBase));
  }

  // dir_ is declared before store_, so store_ is destroyed first, before the directory goes.
  TempDir dir_;
  CFileList store_;
};

TEST_F(ComposePageTest, GoldenPage) {
  std::string page;
  // Record 0 is number 12, which is even, so the first stored cell becomes the wide, marked one.
  // Its two 甲 hits give anchors 0000 and 0001 and the result 2, while the title and the second
  // cell keep their 甲 unmarked and the text between the cells is gone.
  EXPECT_EQ(store_.ComposePage(0, page, u"甲", 0), 2);
  const std::string golden =
      "<html><head>\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
      "<title>T甲</title></head><div align=\"center\"><center><BODY>\t\t<TABLE border=1 "
      "cellPadding=0 cellSpacing=1 class=wd_gray height=477 width=635 bordercolor=\"#FFCC66\">"
      "\t\t<tr>  <TD height=477 width=450 vAlign=top align=\"center\">"
      "<a name=\"0000\"></a><b style='color:red;background:#D9D9D9;'>甲</b>x"
      "<font size=-1 color=\"#993366\"><a name=\"0001\"></a>"
      "<b style='color:red;background:#D9D9D9;'>甲</b>注</font>"
      "</TD>\t\t<TD height=477 width=80 vAlign=top align=\"center\" background=\"../Back.gif\">乙甲"
      "</TD> \t\t</tr></table></div></div>\t\t</center></BODY></html>";
  EXPECT_EQ(page, golden);
}

struct ScopeCase {
  const char* name;
  // Index into the fixture's six records.
  int32_t record;
  // 0 marks main text and notes, 1 main text only, 2 notes only.
  int scope;
  std::string first, second;
  // The result ComposePage must return, one per anchor written.
  int anchors;
};

// Anchor numbers restart at 0 for each composition and follow the hits in the marked cell. An odd
// record marks only its second cell, whose single hit is main text, so with notes only nothing is
// marked at all.
TEST_F(ComposePageTest, MarksTheParityCellInTheChosenScope) {
  const std::string firstCell = "甲x" + Note("甲注");
  const std::vector<ScopeCase> cases = {
      {"even, both runs", 0, 0, Lit(0, "甲") + "x" + Note(Lit(1, "甲") + "注"), "乙甲", 2},
      {"even, main text only", 0, 1, Lit(0, "甲") + "x" + Note("甲注"), "乙甲", 1},
      {"even, notes only", 0, 2, "甲x" + Note(Lit(0, "甲") + "注"), "乙甲", 1},
      {"odd marks the second cell", 1, 0, firstCell, "乙" + Lit(0, "甲"), 1},
      {"odd, notes only", 1, 2, firstCell, "乙甲", 0},
      {"name without a number counts as even", 2, 1, Lit(0, "甲") + "x" + Note("甲注"), "乙甲", 1},
      {"negative odd number marks the second cell", 3, 0, firstCell, "乙" + Lit(0, "甲"), 1},
      {"most negative number is even", 4, 1, Lit(0, "甲") + "x" + Note("甲注"), "乙甲", 1},
  };
  for (const ScopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page;
    EXPECT_EQ(store_.ComposePage(c.record, page, u"甲", c.scope), c.anchors);
    // Records 1 and 3 have odd numbers.
    EXPECT_EQ(page, Frame("T甲", c.first, c.second, c.record == 1 || c.record == 3 ? 1 : 0));
  }
}

TEST_F(ComposePageTest, TextCellIsTheOneTheParityMarks) {
  // The page text reads the same cell the composer marks: the first for
  // even numbers and names without one, the second for odd numbers.
  const std::string firstCell = "甲x" + Note("甲注");
  // Expected parity and text cell for each record, including record 5 with its lower-case cells.
  const struct {
    int32_t record;
    int parity;
    std::string cell;
  } cases[] = {{0, 0, firstCell}, {1, 1, "乙甲"}, {2, 0, firstCell}, {3, 1, "乙甲"},
               {4, 0, firstCell}, {5, 0, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    // Record 5, number 14, is even like the rest that hold an even number or none.
    EXPECT_EQ(RecordParity(store_, c.record), c.parity);
    // "old" shows that a successful read replaces the string instead of appending to it.
    std::string cell = "old";
    ASSERT_TRUE(ReadTextCell(store_, c.record, cell));
    EXPECT_EQ(cell, c.cell);
  }
  std::string cell;
  // Record 6 is one past the six written and -1 is negative: both reads fail.
  EXPECT_FALSE(ReadTextCell(store_, 6, cell));
  EXPECT_FALSE(ReadTextCell(store_, -1, cell));
  // A record outside the store reads as parity 0.
  EXPECT_EQ(RecordParity(store_, 6), 0);
}

TEST_F(ComposePageTest, LowerCaseCellsComposeEmpty) {
  std::string page;
  // Record 5's lower-case cells are not cells, so both composed cells are empty and nothing is
  // marked, yet a full even frame with the title is still written.
  EXPECT_EQ(store_.ComposePage(5, page, u"甲", 0), 0);
  EXPECT_EQ(page, Frame("T", "", ""));
}

struct QueryCase {
  const char* name;
  // UTF-16 query, split into words at U+0020 and U+3000.
  std::u16string query;
  // Expected composed first cell; the second stays "乙甲" since record 0 is even.
  std::string first;
  int anchors;
};

TEST_F(ComposePageTest, SplitsQueryIntoDistinctWords) {
  const std::vector<QueryCase> cases = {
      {"one word", u"甲", Lit(0, "甲") + "x" + Note(Lit(1, "甲") + "注"), 2},
      {"same word twice is composed once", u"甲 甲", Lit(0, "甲") + "x" + Note(Lit(1, "甲") + "注"),
       2},
      // Anchors follow the order of the words, not of the page.
      {"ideographic space separates words", u"注\u3000甲",
       Lit(1, "甲") + "x" + Note(Lit(2, "甲") + Lit(0, "注")), 3},
      {"a star stays inside its word", u"甲*注", "甲x" + Note(Lit(0, "甲") + Lit(1, "注")), 2},
      {"surrounding and doubled spaces", u"  甲  \u3000 ",
       Lit(0, "甲") + "x" + Note(Lit(1, "甲") + "注"), 2},
      {"word without hits", u"无", "甲x" + Note("甲注"), 0},
      {"query ends at a NUL", std::u16string(u"甲\0注", 3),
       Lit(0, "甲") + "x" + Note(Lit(1, "甲") + "注"), 2},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string page;
    EXPECT_EQ(store_.ComposePage(0, page, c.query, 0), c.anchors);
    // The second cell 乙甲 stays as stored, since record 0's marked cell is the first.
    EXPECT_EQ(page, Frame("T甲", c.first, "乙甲"));
  }
}

TEST_F(ComposePageTest, NothingToComposeLeavesPageUntouched) {
  // Each query yields no word at all: empty, separators only, or a NUL before anything else.
  const std::vector<std::pair<const char*, std::u16string>> queries = {
      {"empty query", u""},
      {"spaces only", u" \u3000 "},
      {"NUL first", std::u16string(u"\0甲", 2)}};
  for (const auto& [name, query] : queries) {
    SCOPED_TRACE(name);
    std::string page;
    // With no word nothing is built: the result is 0 and the page stays empty.
    EXPECT_EQ(store_.ComposePage(0, page, query, 0), 0);
    EXPECT_EQ(page, "");
  }
}

TEST_F(ComposePageTest, RecordOutsideTheStoreComposesNothing) {
  // Indexes 6, 1000 and -1 all lie outside the six records.
  for (int32_t record : {6, 1000, -1}) {
    std::string page = "keep";
    EXPECT_EQ(store_.ComposePage(record, page, u"甲", 0), 0) << record;
    // A failed composition keeps the page's earlier bytes.
    EXPECT_EQ(page, "keep") << record;
  }
}

TEST_F(ComposePageTest, ClosedStoreComposesNothing) {
  // After Close every composition fails like an index outside the store.
  store_.Close();
  std::string page = "keep";
  EXPECT_EQ(store_.ComposePage(0, page, u"甲", 0), 0);
  EXPECT_EQ(page, "keep");
}

// The result names exactly the anchors written: 0000 up to result - 1.
TEST_F(ComposePageTest, ResultCountsTheAnchorsWritten) {
  // Queries with one-character gaps, stars and several words, some hitting nothing; whatever each
  // writes, the count must match.
  const std::vector<std::u16string> queries = {u"甲",      u"甲?注", u"甲*注 x",
                                               u"T 甲 乙", u"*",     u"甲? ?甲 注"};
  for (const std::u16string& query : queries) {
    std::string page;
    const int anchors = store_.ComposePage(0, page, query, 0);
    // Every anchor tag in the page is counted by the result.
    EXPECT_EQ(CountOf(page, "<a name=\""), anchors);
    // Each number from 0 to result - 1 occurs exactly once, so the numbering has neither gaps nor
    // repeats.
    for (int n = 0; n < anchors; ++n) EXPECT_EQ(CountOf(page, Anchor(n)), 1) << n;
  }
}

TEST(BuildPage, GapMatchAddsThreeAnchors) {
  int counter = 0;
  std::string page;
  // 甲?注 matches 甲子注 with one character in the gap; the second cell is empty and parity 0 marks the
  // first.
  CFileList::BuildPage("<title>T</title><TD>甲子注</TD><TD></TD>", page, "甲?注", 0, 0, counter);
  EXPECT_EQ(counter, 3);  // literal, gap, literal
}

// Composing a composed page again with a word that has no hits gives back the
// same bytes, for either parity and for cells with unusual notes.
TEST(ComposePage, ComposedPageComposesToItself) {
  // A plain stored page, cells with a note nested in a note and a note left open, and a stray font
  // end in main text.
  const std::vector<std::string> documents = {
      kStoredPage,
      "<title>T</title><TD>a" + kNoteStart + "n" + kNoteStart + "m" + kNoteEnd + "b</TD><TD>" +
          kNoteStart + "open</TD>",
      "<title></title><TD></TD><TD>x</font>y</TD>",
  };
  for (const std::string& document : documents) {
    for (int32_t parity : {0, 1}) {
      TempDir first;
      // The names' numbers 2 and 3 select parity 0 and 1.
      const std::string name = parity == 0 ? "v\\0002.htm" : "v\\0003.htm";
      ASSERT_TRUE(WriteStore(first.path(), {{name, document}}));
      CFileList store;
      ASSERT_TRUE(store.Open(first.path(), kFixtureBase));
      std::string composed;
      // The marks of this first composition become stored bytes of the second store.
      store.ComposePage(0, composed, u"甲 n", 0);

      TempDir second;
      ASSERT_TRUE(WriteStore(second.path(), {{name, composed}}));
      CFileList again;
      ASSERT_TRUE(again.Open(second.path(), kFixtureBase));
      std::string recomposed;
      // 无 hits nothing, so only parsing and reframing act on the page, and they must give it back
      // byte for byte.
      EXPECT_EQ(again.ComposePage(0, recomposed, u"无", 0), 0);
      EXPECT_EQ(recomposed, composed) << document << " parity " << parity;
    }
  }
}

// Past anchor 9999 no anchor is written but every hit is still highlighted;
// the result stops at 10000.
TEST(ComposePage, AnchorsStopAt9999WhileMarkingGoesOn) {
  std::string cell;
  // 10005 hits in one cell, five more than the anchors can number.
  for (int i = 0; i < 10005; ++i) cell += "甲";
  TempDir dir;
  ASSERT_TRUE(
      WriteStore(dir.path(), {{"v\\0002.htm", "<title>T</title><TD>" + cell + "</TD><TD></TD>"}}));
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), kFixtureBase));
  std::string page;
  // The result stops at 10000, the count of anchors 0000 to 9999.
  EXPECT_EQ(store.ComposePage(0, page, u"甲", 0), 10000);
  EXPECT_EQ(CountOf(page, "<a name=\""), 10000);
  EXPECT_EQ(CountOf(page, Anchor(9999)), 1);
  // All 10005 hits are highlighted, the last five without an anchor.
  EXPECT_EQ(CountOf(page, kHitStart + "甲" + kHitEnd), 10005);
}

}  // namespace

// ---------------------------------------------------------------------------
// ComposePage keeps the page's parts between words instead of writing and
// parsing the page again for every word. It must give exactly the bytes of
// the word-by-word composition, also on pages whose marks land inside tags.

// Builds the page once per distinct word, each time from the page so far.
int ComposeWordByWord(std::string document, const std::u16string& query, int parity, int scopeMode,
                      std::string& page) {
  // Carried through every BuildPage call, so anchor numbers go on from one word to the next.
  int counter = 0;
  // UTF-8 forms of the words composed so far; a repeat is skipped.
  std::vector<std::string> seen;
  std::u16string word;
  // Runs one past the end, so the last word is flushed even without a trailing separator.
  for (std::size_t i = 0; i <= query.size(); ++i) {
    if (i < query.size() && query[i] != u' ' && query[i] != u'\u3000') {
      word += query[i];
      continue;
    }
    // Leading or doubled separators give empty words, which are skipped.
    if (word.empty()) continue;
    std::string bytes;
    for (char16_t unit : word) {  // the test's words hold ASCII and BMP characters only
      if (unit < 0x80) {
        bytes += static_cast<char>(unit);
      } else {
        // Three-byte UTF-8 form: for 甲, U+7532, the bytes are E7, 94 and B2.
        bytes += static_cast<char>(0xE0 | (unit >> 12));
        bytes += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        bytes += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    word.clear();
    // Repeats are found after encoding, matching ComposePage composing a repeated word once.
    if (std::find(seen.begin(), seen.end(), bytes) != seen.end()) continue;
    seen.push_back(bytes);
    // Cleared so that only this word's output becomes the next document.
    page.clear();
    CFileList::BuildPage(document, page, bytes, parity, scopeMode, counter);
    // The next word parses the page just built, so a mark that split a tag is read as the new
    // bytes.
    document = page;
  }
  return counter;
}

TEST(ComposePage, SameBytesAsComposingWordByWord) {
  const std::vector<std::string> pieces = {
      "甲",
      "乙",
      "甲",
      "乙",
      "x",
      "T",
      "D",
      "<p>",
      "<h4>",
      "<br>",
      "<p>",
      kNoteStart,
      kNoteEnd,
      kNoteStart,
      kNoteEnd,
      "<TD>",
      "</TD>",
      "<title>",
      "</title>",
      "<td>",
      "<img alt=\"甲\">",
      "<x <TD>",
      "<x 甲 <font size=-1 color=\"#993366\">",
      "<y 乙 </font>",
      "<z 甲</title>",
      "<",
      ">",
      "<a title='乙<TD'>",
      " ",
  };
  const std::vector<std::u16string> words = {
      u"甲", u"乙", u"甲乙", u"甲?乙", u"甲*乙",  u"*甲", u"?", u"x",  u"T", u"D",
      u"<",  u">",  u"<TD",  u"甲?",   u"乙??甲", u"a",   u"f", u"<a", u"*"};
  // The fixed seed 42 makes every run build the same 300 pages and queries.
  std::mt19937 random(42);
  std::vector<std::pair<std::string, std::string>> records;
  for (int r = 0; r < 300; ++r) {
    // Each document opens a title, so pieces can land inside it.
    std::string document = "<title>";
    const int length = static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) document += pieces[random() % pieces.size()];
    if (random() % 2)
      document = "<title>T</title><TD>" + document.substr(7) + "</TD><TD>" + document + "</TD>";
    // Numbers from 0 to 99 give both parities, and names may repeat.
    records.emplace_back("v\\" + std::to_string(random() % 100) + ".htm", document);
  }
  TempDir dir;
  ASSERT_TRUE(WriteStore(dir.path(), records));
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), kFixtureBase));
  for (int r = 0; r < static_cast<int>(records.size()); ++r) {
    int32_t number = 0;
    // The reference takes its parity from the name's number, as ComposePage does.
    ASSERT_TRUE(CFileList::DocumentNumberOfName(records[r].first, number));
    for (int q = 0; q < 8; ++q) {
      std::u16string query;
      // One to five words, each joined to the last by a space or U+3000.
      const int count = 1 + static_cast<int>(random() % 5);
      for (int i = 0; i < count; ++i) {
        if (i > 0) query += (random() % 2) ? u" " : u"\u3000";
        query += words[random() % words.size()];
      }
      // Scope 0, 1 or 2.
      const int scope = static_cast<int>(random() % 3);
      std::string expected;
      const int expectedCount = ComposeWordByWord(
          records[r].second, query, CFileList::ParityOfNumber(number), scope, expected);
      std::string page;
      // Index r is records[r], since the store keeps the order in which records are written.
      const int result = store.ComposePage(r, page, query, scope);
      // ASSERT stops at the first mismatch and prints the document that caused it.
      ASSERT_EQ(page, expected) << "record " << r << ": " << records[r].second;
      ASSERT_EQ(result, expectedCount) << "record " << r;
    }
  }
}

// A hit inside a tag splits it, and what was tag text may then read as a tag
// of its own: here the "</TD>" inside <x 甲 </TD>, in a cell short enough to
// be scanned byte by byte. The next word must see the page as parsed again:
// that "</TD>" now ends the cell and is dropped.
TEST(ComposePage, MarkInsideATagIsParsedAgainForTheNextWord) {
  // 甲 sits inside the tag "<x 甲 </TD>", and a second </TD> follows it.
  const std::string document = "<title>T</title><TD><x 甲 </TD></TD><TD>y</TD>";
  TempDir dir;
  ASSERT_TRUE(WriteStore(dir.path(), {{"v\\0002.htm", document}}));
  CFileList store;
  ASSERT_TRUE(store.Open(dir.path(), kFixtureBase));
  std::string page;
  // Only 甲 hits; once the page is parsed again 乙 finds nothing, so the result is 1.
  EXPECT_EQ(store.ComposePage(0, page, u"甲 乙", 0), 1);
  EXPECT_EQ(page, Frame("T", "<x " + Lit(0, "甲") + " ", "y"));
  std::string expected;
  // The reference builds the page once per word and parses it in between, and must give the same
  // bytes.
  ComposeWordByWord(document, u"甲 乙", 0, 0, expected);
  EXPECT_EQ(page, expected);
}
