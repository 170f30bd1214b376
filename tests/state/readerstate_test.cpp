// The reader state without windows: volumes, pages and hits stepped through
// on a small built collection, with the signals the frame's controls follow.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QString>

#include "support/collectionfixture.h"
#include "support/tempdir.h"
#include "views/readerstate.h"

namespace {

// Documents 0..6. Catalog: 1 category; 2 book 詩 with 3 volume 一 (pages
// 1..3, documents 0..2) and 4 volume 二 (pages 1..2, documents 3..4); 5 book
// 書 with 6 volume 一 (pages 5..6, documents 5..6). Document 6 holds 鳥 three
// times, document 1 once.
std::vector<FixtureDocument> Documents() {
  const char* const names[] = {"a\\0001.htm", "a\\0002.htm", "a\\0003.htm", "b\\0001.htm",
                               "b\\0002.htm", "c\\0005.htm", "c\\0006.htm"};
  std::vector<FixtureDocument> documents;
  for (int i = 0; i < 7; ++i) {
    std::u16string text = u"文" + std::u16string(1, static_cast<char16_t>(u'〇' + i));
    if (i == 1) text += u"鳥";
    if (i == 6) text = u"鳥飛鳥鳴鳥";
    documents.emplace_back(names[i], std::vector<IndexedRun>{MainRun(text)});
  }
  return documents;
}

// Everything the state announced, in order.
struct Recorder {
  std::vector<std::string> events;
  std::map<ReaderPageFile, std::string> written;
  bool failWrites = false;

  void Attach(CReaderState& state) {
    state.SetPageWriter([this](ReaderPageFile which, const std::string& bytes) {
      if (failWrites) return QString();
      written[which] = bytes;
      return QStringLiteral("/pages/%1.html").arg(static_cast<int>(which));
    });
    QObject::connect(&state, &CReaderState::navigateRequested, [this](const QString& target) {
      events.push_back("show " + target.toStdString());
    });
    QObject::connect(&state, &CReaderState::volumeChanged, [this](int first, int last) {
      events.push_back("slider " + std::to_string(first) + ".." + std::to_string(last));
    });
    QObject::connect(&state, &CReaderState::pageChanged, [this](int page, const QString& box) {
      events.push_back("page " + std::to_string(page) + " " + box.toStdString());
    });
    QObject::connect(&state, &CReaderState::volumeSelected,
                     [this](int record) { events.push_back("tree " + std::to_string(record)); });
    QObject::connect(&state, &CReaderState::rangeChanged, [this](const QString& path) {
      events.push_back("range " + path.toStdString());
    });
    QObject::connect(&state, &CReaderState::hitsChanged, [this](int hit, int hits) {
      events.push_back("hits " + std::to_string(hit) + "/" + std::to_string(hits));
    });
  }
  std::vector<std::string> Take() { return std::exchange(events, {}); }
};

class ReaderStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(BuildCollection(dir_.path(), Documents()));
    ASSERT_TRUE(state_.Index().OpenIndex(dir_.path(), u"Index", 0));
    state_.Catalog().LoadRecords({{u"經", 1, 1, 7, 1},
                                  {u"詩", 2, 1, 5, 1},
                                  {u"一", 3, 1, 3, 1},
                                  {u"二", 3, 4, 2, 1},
                                  {u"書", 2, 6, 2, 5},
                                  {u"一", 3, 6, 2, 5}});
    recorder_.Attach(state_);
  }

  // What a search of keyword leaves for its hit pages.
  void Searched(const std::u16string& keyword, const QueryRefinements& refinements = {}) {
    state_.Search().keyword = keyword;
    state_.Search().query =
        state_.Index().MakeQuery(keyword, state_.Search().variantFlag, refinements);
  }

  // The stored page of a document, as the catalog page file gets it.
  std::string Stored(int32_t recordIndex) {
    std::string page;
    EXPECT_TRUE(state_.Index().ReadDocument(recordIndex, page));
    return page;
  }

  TempDir dir_;
  // No library opens: the state's stand-in collection is the one the
  // fixture opens and fills.
  Library library_;
  CReaderState state_{library_};
  Recorder recorder_;
};

TEST_F(ReaderStateTest, OpeningAVolumeShowsItsFirstPageAndSetsTheControls) {
  EXPECT_FALSE(state_.CanNextPage());
  EXPECT_FALSE(state_.CanNextVolume());
  state_.OpenVolume(6);
  EXPECT_EQ(recorder_.Take(),
            (std::vector<std::string>{"show /pages/0.html", "slider 5..6", "page 5 7/5"}));
  EXPECT_EQ(recorder_.written[kCatalogPageFile], Stored(5));
  EXPECT_EQ(state_.CurrentRecord(), 6);
  EXPECT_EQ(state_.ShownDocument(), 5);
  EXPECT_FALSE(state_.ShowsResultPage());
}

TEST_F(ReaderStateTest, PageStepsGoOnIntoTheNextVolume) {
  state_.OpenVolume(3);
  recorder_.Take();
  EXPECT_FALSE(state_.CanPreviousPage());
  state_.NextPage();
  state_.NextPage();
  // Issue 23, item 9: on a volume's last page 次の頁 goes on into the next
  // volume; on the last volume's last page it is disabled.
  EXPECT_TRUE(state_.CanNextPage());
  EXPECT_TRUE(state_.CanPreviousPage());
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/0.html", "page 2 7/2",
                                                        "show /pages/0.html", "page 3 7/3"}));
  EXPECT_EQ(state_.ShownDocument(), 2);
  state_.PreviousPage();
  EXPECT_EQ(state_.CurrentPageNumber(), 2);
  EXPECT_EQ(recorder_.written[kCatalogPageFile], Stored(1));
  state_.NextPage();
  recorder_.Take();
  state_.NextPage();
  EXPECT_EQ(state_.CurrentRecord(), 4);
  EXPECT_EQ(state_.ShownDocument(), 3);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/0.html", "slider 1..2",
                                                        "page 1 7/1", "tree 4"}));
  state_.OpenVolume(6);
  state_.NextPage();
  EXPECT_FALSE(state_.CanNextPage());
  state_.NextPage();
  EXPECT_EQ(state_.ShownDocument(), 6);
}

TEST_F(ReaderStateTest, GoToPageTakesPagesOfTheVolumeShown) {
  EXPECT_FALSE(state_.GoToPage(1));
  state_.OpenVolume(6);
  EXPECT_EQ(state_.CurrentVolumePages().first, 5);
  EXPECT_EQ(state_.CurrentVolumePages().last, 6);
  EXPECT_FALSE(state_.GoToPage(4));
  EXPECT_FALSE(state_.GoToPage(7));
  EXPECT_TRUE(state_.GoToPage(6));
  EXPECT_EQ(state_.ShownDocument(), 6);
  EXPECT_EQ(state_.CurrentPageNumber(), 6);
}

TEST_F(ReaderStateTest, SliderMovesOnlyWithAVolume) {
  state_.PageSliderMoved(2);
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(state_.CurrentPageNumber(), 0);
  state_.OpenVolume(4);
  recorder_.Take();
  state_.PageSliderMoved(2);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/0.html", "page 2 7/2"}));
  EXPECT_EQ(state_.ShownDocument(), 4);
}

TEST_F(ReaderStateTest, VolumeStepsCrossBooksAndStopAtTheEnds) {
  state_.OpenVolume(4);
  recorder_.Take();
  EXPECT_EQ(state_.NextVolume(), 6);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/0.html", "slider 5..6",
                                                        "page 5 7/5", "tree 6"}));
  EXPECT_FALSE(state_.CanNextVolume());
  EXPECT_EQ(state_.NextVolume(), 0);
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(state_.CurrentRecord(), 6);
  EXPECT_EQ(state_.PreviousVolume(), 4);
  EXPECT_EQ(state_.PreviousVolume(), 3);
  EXPECT_EQ(state_.PreviousVolume(), 0);
  EXPECT_EQ(state_.CurrentRecord(), 3);
}

TEST_F(ReaderStateTest, AFailedWriteKeepsWhatIsShown) {
  state_.OpenVolume(3);
  recorder_.Take();
  recorder_.failWrites = true;
  Searched(u"鳥");
  EXPECT_FALSE(state_.ShowHitPage(6));
  EXPECT_FALSE(state_.ShowCatalogPage(3, 0, 2));
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(state_.ShownDocument(), 0);
  EXPECT_EQ(state_.HitsOnPage(), 0);
}

TEST_F(ReaderStateTest, HitPagesAlternateFilesAndKeepTheirHitsOverCatalogPages) {
  Searched(u"鳥");
  ASSERT_TRUE(state_.ShowHitPage(6));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/1.html#0000", "hits 0/3",
                                                        "slider 5..6", "page 6 7/6"}));
  EXPECT_FALSE(state_.CanPreviousHit());
  state_.NextHit();
  state_.NextHit();
  EXPECT_FALSE(state_.CanNextHit());
  EXPECT_EQ(state_.CurrentHit(), 2);
  recorder_.Take();

  // A catalog page in between: the hits stay, the next hit brings the result back.
  state_.OpenVolume(3);
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/0.html", "hits 2/3",
                                                        "slider 1..3", "page 1 7/1"}));
  EXPECT_FALSE(state_.ShowsResultPage());
  state_.PreviousHit();
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/1.html#0001", "hits 1/3",
                                                        "slider 5..6", "page 6 7/6"}));
  EXPECT_TRUE(state_.ShowsResultPage());
  EXPECT_EQ(state_.ShownDocument(), 6);

  ASSERT_TRUE(state_.ShowHitPage(1));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"show /pages/2.html#0000", "hits 0/1",
                                                        "slider 1..3", "page 2 7/2"}));
  EXPECT_EQ(state_.CurrentResultFile(), QStringLiteral("/pages/2.html"));
}

TEST_F(ReaderStateTest, OpenInCatalogMakesAHitPageTheCatalogPage) {
  QObject::connect(&state_, &CReaderState::catalogPositionChanged, [this](int record) {
    recorder_.events.push_back("catalog " + std::to_string(record));
  });
  Searched(u"鳥");
  ASSERT_TRUE(state_.ShowHitPage(6));
  recorder_.Take();
  // The hit page stays on screen at volume 書一 page 6, which the tree now marks.
  ASSERT_TRUE(state_.OpenInCatalog(6));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"page 6 7/6", "catalog 6"}));
  EXPECT_TRUE(state_.ShowsResultPage());
  EXPECT_TRUE(state_.CanPreviousPage());
  EXPECT_FALSE(state_.CanNextPage());
  state_.PreviousPage();
  EXPECT_EQ(state_.ShownDocument(), 5);
  recorder_.Take();
  // Another document than the one on screen is shown as its catalog page;
  // within the same volume the slider keeps its range.
  ASSERT_TRUE(state_.OpenInCatalog(1));
  ASSERT_TRUE(state_.OpenInCatalog(2));
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{
                                  "show /pages/0.html", "slider 1..3", "page 2 7/2", "catalog 3",
                                  "show /pages/0.html", "page 3 7/3", "catalog 3"}));
  EXPECT_EQ(state_.ShownDocument(), 2);
  // A document outside every volume changes nothing.
  EXPECT_FALSE(state_.OpenInCatalog(7));
  EXPECT_FALSE(state_.OpenInCatalog(-1));
  EXPECT_TRUE(recorder_.Take().empty());
}

TEST_F(ReaderStateTest, HistoryGoesBackOverCatalogAndHitPages) {
  state_.OpenVolume(3);
  state_.NextPage();
  Searched(u"鳥");
  ASSERT_TRUE(state_.ShowHitPage(6));
  // A later search does not change how the hit page comes back.
  Searched(u"文");
  recorder_.Take();

  state_.GoBack();
  EXPECT_EQ(state_.CurrentRecord(), 3);
  EXPECT_EQ(state_.CurrentPageNumber(), 2);
  EXPECT_EQ(state_.ShownDocument(), 1);
  state_.GoBack();
  EXPECT_EQ(state_.CurrentPageNumber(), 1);
  EXPECT_FALSE(state_.CanGoBack());
  recorder_.Take();
  state_.GoForward();
  state_.GoForward();
  const std::vector<std::string> events = recorder_.Take();
  EXPECT_NE(std::find(events.begin(), events.end(), "hits 0/3"), events.end());
  EXPECT_TRUE(state_.ShowsResultPage());
  EXPECT_EQ(state_.HitsOnPage(), 3);
  EXPECT_EQ(state_.ShownDocument(), 6);
  EXPECT_NE(recorder_.written[kResultPageFile2].find("鳥"), std::string::npos);
  EXPECT_FALSE(state_.CanGoForward());
  // Stepping through history adds nothing to it.
  EXPECT_EQ(state_.History().Entries().size(), 3u);
}

TEST_F(ReaderStateTest, RegressionHistoryBringsBackARefinedHitPageWithItsRefinements) {
  // History rebuilt a hit page from its keyword text alone: a page marked
  // under 除外句 or 近接 came back with the plain search's marks, so its
  // count differed from the list's. Document 6 is 鳥飛鳥鳴鳥.
  struct Case {
    const char* name;
    std::u16string keyword;
    QueryRefinements refinements;
    int anchors;  // as the refined search marks the page
  };
  QueryRefinements notPartOf;
  notPartOf.notPartOf = u"鳥飛";
  QueryRefinements near;
  near.near = 0;
  for (const Case& c : {Case{"not part of 鳥飛", u"鳥", notPartOf, 2},
                        Case{"near 0", u"鳥 鳴", near, 3}}) {
    SCOPED_TRACE(c.name);
    Searched(c.keyword, c.refinements);
    ASSERT_TRUE(state_.ShowHitPage(6));
    ASSERT_EQ(state_.HitsOnPage(), c.anchors);
    const std::string marked = recorder_.written[state_.CurrentResultFile().endsWith("1.html")
                                                     ? kResultPageFile1
                                                     : kResultPageFile2];
    state_.OpenVolume(3);
    Searched(u"文");  // a later search changes nothing either
    state_.GoBack();
    ASSERT_TRUE(state_.ShowsResultPage());
    EXPECT_EQ(state_.HitsOnPage(), c.anchors);
    EXPECT_EQ(recorder_.written[state_.CurrentResultFile().endsWith("1.html") ? kResultPageFile1
                                                                               : kResultPageFile2],
              marked);
    state_.GoForward();
  }
}

TEST_F(ReaderStateTest, RegressionPageCommandsFollowTheHitPageShown) {
  // Issue 23, fault 3: a catalog page of one volume, then a hit page of
  // another: 次の頁 went on from the catalog page, and the page box and
  // slider kept describing it.
  state_.OpenVolume(3);
  Searched(u"鳥");
  ASSERT_TRUE(state_.ShowHitPage(6));
  EXPECT_EQ(state_.CurrentRecord(), 6);
  EXPECT_EQ(state_.CurrentPageNumber(), 6);
  EXPECT_EQ(recorder_.Take().back(), "page 6 7/6");
  EXPECT_TRUE(state_.CanPreviousPage());
  EXPECT_FALSE(state_.CanNextPage());
  state_.PreviousPage();
  EXPECT_EQ(state_.ShownDocument(), 5);
  EXPECT_EQ(recorder_.written[kCatalogPageFile], Stored(5));

  // A hit page in the first volume, then history: each page brings back its
  // own page box and slider.
  ASSERT_TRUE(state_.ShowHitPage(1));
  EXPECT_EQ(state_.CurrentRecord(), 3);
  EXPECT_EQ(state_.CurrentPageNumber(), 2);
  state_.NextPage();
  EXPECT_EQ(state_.ShownDocument(), 2);
  recorder_.Take();
  state_.GoBack();
  EXPECT_EQ(state_.ShownDocument(), 1);
  EXPECT_EQ(recorder_.Take().back(), "page 2 7/2");
  state_.GoBack();
  EXPECT_EQ(state_.ShownDocument(), 5);
  EXPECT_EQ(state_.CurrentRecord(), 6);
  EXPECT_EQ(state_.CurrentPageNumber(), 5);
  state_.GoBack();
  EXPECT_EQ(state_.ShownDocument(), 6);
  EXPECT_EQ(state_.CurrentPageNumber(), 6);
  EXPECT_EQ(recorder_.Take().back(), "page 6 7/6");
}

TEST_F(ReaderStateTest, RegressionOpenCatalogPageTakesVolumesOnly) {
  // A bookmark kept from another collection may name a book or no record.
  for (int record : {0, 2, 99}) state_.OpenCatalogPage(record, 1);
  EXPECT_TRUE(recorder_.Take().empty());
  EXPECT_EQ(state_.CurrentRecord(), 0);
  state_.OpenCatalogPage(4, 2);
  EXPECT_EQ(state_.ShownDocument(), 4);
}

TEST_F(ReaderStateTest, RangeAndRecordPaths) {
  EXPECT_EQ(state_.RecordPath(6), QStringLiteral("經\\書\\一"));
  EXPECT_EQ(state_.RecordPath(1), QStringLiteral("經"));
  EXPECT_EQ(state_.RecordPath(0), QString());
  EXPECT_EQ(state_.RecordPath(99), QString());
  state_.SetRange(2, state_.RecordPath(2));
  state_.SetWholeCollectionRange();
  EXPECT_EQ(recorder_.Take(), (std::vector<std::string>{"range 經\\詩", "range 全体"}));
  EXPECT_TRUE(state_.IsWholeCollection());
}

}  // namespace
