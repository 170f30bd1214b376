#include "views/navigation.h"

#include <gtest/gtest.h>

namespace {

// Category 1, book 2 with volumes 3 (pages 1..40) and 4 (pages 5..7),
// book 5 with volume 6 (pages 12..13).
class ReaderNavigation : public ::testing::Test {
 protected:
  ReaderNavigation() {
    catalog.LoadRecords({
        {u"cat", 1, 1, 45, 0},
        {u"book", 2, 1, 43, 0},
        {u"v1", 3, 1, 40, 1},
        {u"v2", 3, 41, 3, 5},
        {u"book2", 2, 44, 2, 0},
        {u"v3", 3, 44, 2, 12},
    });
  }
  CCatalog catalog;
};

TEST_F(ReaderNavigation, PageRulesAtFirstAndLastPageOfAVolume) {
  struct {
    int record, page;
    bool previous, next;
  } const cases[] = {
      {0, 5, false, false},                         // no volume shown
      {3, 1, false, true},                          // first page
      {3, 12, true, true},   {3, 40, true, false},  // last page
      {4, 5, false, true},   {4, 7, true, false},
      {4, 3, false, false},   // two below the first page: unsigned compare disables next
      {99, 3, false, false},  // a record that does not exist
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanPreviousPage(catalog, c.record, c.page), c.previous) << c.record << "/" << c.page;
    EXPECT_EQ(CanNextPage(catalog, c.record, c.page), c.next) << c.record << "/" << c.page;
  }
}

TEST_F(ReaderNavigation, VolumeStepsFindTheNeighbouringVolumeRecords) {
  EXPECT_EQ(NextVolumeRecord(catalog, 3), 4);
  EXPECT_EQ(NextVolumeRecord(catalog, 4), 6);  // across books
  EXPECT_EQ(NextVolumeRecord(catalog, 6), 0);
  EXPECT_EQ(PreviousVolumeRecord(catalog, 6), 4);
  EXPECT_EQ(PreviousVolumeRecord(catalog, 3), 0);
  EXPECT_EQ(PreviousVolumeRecord(catalog, 50), 6);  // beyond the catalog
  EXPECT_FALSE(CanNextVolume(catalog, 0));
  EXPECT_FALSE(CanPreviousVolume(catalog, 0));
  EXPECT_TRUE(CanNextVolume(catalog, 3));
  EXPECT_FALSE(CanNextVolume(catalog, 6));
  EXPECT_TRUE(CanPreviousVolume(catalog, 4));
  EXPECT_FALSE(CanPreviousVolume(catalog, 3));
}

TEST(ReaderVolumeSteps, EmptyCatalogHasNoVolumes) {
  const CCatalog catalog;
  EXPECT_EQ(NextVolumeRecord(catalog, 0), 0);
  EXPECT_EQ(PreviousVolumeRecord(catalog, 5), 0);
}

TEST(ReaderHitRules, StepThroughTheAnchors) {
  EXPECT_FALSE(CanPreviousHit(0));
  EXPECT_TRUE(CanPreviousHit(1));
  EXPECT_TRUE(CanNextHit(0, 3));
  EXPECT_TRUE(CanNextHit(1, 3));
  EXPECT_FALSE(CanNextHit(2, 3));
  EXPECT_FALSE(CanNextHit(0, 0));
  EXPECT_FALSE(CanNextHit(2147483647, 5));  // no overflow
}

TEST(ReaderTexts, PageBoxAndHitFragment) {
  EXPECT_EQ(PageBoxText(12, 7), "12/7");
  EXPECT_EQ(PageBoxText(0, -1), "0/-1");
  EXPECT_EQ(HitFragment(0), "#0000");
  EXPECT_EQ(HitFragment(17), "#0017");
  EXPECT_EQ(HitFragment(12345), "#12345");
  const PageRange range = VolumePageRange({u"v", 3, 1, 40, 5});
  EXPECT_EQ(range.first, 5);
  EXPECT_EQ(range.last, 44);
}

}  // namespace

namespace {

// A catalog's docNo may hold any number: the range stays within the store's
// documents and never overflows.
TEST(ReaderTexts, RegressionVolumePageRangeClampsDocNo) {
  const PageRange huge = VolumePageRange({u"v", 3, 1, INT32_MAX, 65535}, 12);
  EXPECT_EQ(huge.first, 65535);
  EXPECT_EQ(huge.last, 65535 + 11);
  const PageRange unbounded = VolumePageRange({u"v", 3, 1, INT32_MAX, 65535});
  EXPECT_EQ(unbounded.last, INT32_MAX);
  const PageRange negative = VolumePageRange({u"v", 3, 1, INT32_MIN, 5}, 12);
  EXPECT_EQ(negative.first, 5);
  EXPECT_EQ(negative.last, 5);
  const PageRange ordinary = VolumePageRange({u"v", 3, 1, 3, 5}, 12);
  EXPECT_EQ(ordinary.last, 7);
}

}  // namespace

namespace {

TEST_F(ReaderNavigation, CatalogPositionAndCitationOfADocument) {
  struct {
    int32_t recordIndex;
    int record, page;
    const char16_t* citation;
  } const cases[] = {
      {0, 3, 1, u"《book》v1 第1頁"},     // first document
      {39, 3, 40, u"《book》v1 第40頁"},  // last of a volume
      {40, 4, 5, u"《book》v2 第5頁"},    // first of the next, its pages from 5
      {44, 6, 13, u"《book2》v3 第13頁"},
      {45, 0, 0, u""},  // outside every volume
      {-1, 0, 0, u""},
  };
  for (const auto& c : cases) {
    const CatalogPosition position = FindCatalogPosition(catalog, c.recordIndex);
    EXPECT_EQ(position.record, c.record) << c.recordIndex;
    EXPECT_EQ(position.page, c.page) << c.recordIndex;
    EXPECT_EQ(Citation(catalog, c.recordIndex), c.citation) << c.recordIndex;
  }
}

// A stored page as the builder writes it: the label cell (volume name and
// page number) first on this odd page, then headings and paragraphs.
constexpr char kPoemsPage[] =
    "<html><head><title>卷一</title></head><TABLE><tr>"
    "<TD width=80 background=\"../Back.gif\">卷一<br>3</TD>"
    "<TD width=450><h4>靜夜思</h4><p>床前明月光，疑是地上霜。</p>"
    "<h4>春曉</h4><p>春眠不覺曉，處處聞啼&amp;鳥。</p>"
    "<p>夜來風雨聲，<font size=-1 color=\"#993366\">注</font>花落知多少。</p></TD>"
    "</tr></TABLE></html>";

TEST(CitationHeading, TheHeadingASelectionStandsUnder) {
  struct {
    const char16_t* selected;
    const char16_t* heading;
  } const cases[] = {
      {u"床前明月光", u"靜夜思"},
      {u"疑是地上霜。\n\n春曉\n春眠", u"靜夜思"},  // begins under the first, runs on
      {u"春曉", u"春曉"},                            // the heading itself
      {u"曉，處處聞啼&鳥", u"春曉"},                 // an escape read back
      {u"風雨聲， 注花落", u"春曉"},                 // across a note, a space between
      {u"卷一 3", u"靜夜思"},  // the label cell is not the text: the first heading
      {u"", u"靜夜思"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectionHeading(kPoemsPage, c.selected), c.heading);
  }
  EXPECT_EQ(SelectionHeading("<TD>卷一<br>3</TD><TD><p>無題</p></TD>", u"無題"), u"");
  EXPECT_EQ(SelectionHeading("<h4>\xE5</h4>", u"x"), u"");  // not UTF-8: no text
  EXPECT_EQ(CitationWithHeading(u"《唐詩》卷一 第3頁", u"春曉"), u"《唐詩》卷一 第3頁 〈春曉〉");
  EXPECT_EQ(CitationWithHeading(u"《唐詩》卷一 第3頁", u""), u"《唐詩》卷一 第3頁");
}

}  // namespace
