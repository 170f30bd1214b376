// History of pages shown, the keyword list and the bookmarks.
#include <gtest/gtest.h>

#include "views/bookmarks.h"
#include "views/history.h"

namespace {

ReaderLocation Page(int record, int page) {
  ReaderLocation location;
  location.record = record;
  location.page = page;
  return location;
}

// Each call makes a new Query object, so the equal results below show that locations compare by
// query content, not by pointer alone.
ReaderLocation Hit(int32_t recordIndex, std::u16string keyword) {
  ReaderLocation location;
  location.kind = ReaderLocation::kHitPage;
  location.recordIndex = recordIndex;
  location.query = std::make_shared<const Query>(keyword);
  return location;
}

TEST(HistoryTest, BackAndForwardAndANewPageDropsWhatLayAhead) {
  CHistory history;
  EXPECT_FALSE(history.CanGoBack());
  // Back gives an empty result when there is nothing behind, testable as a boolean.
  EXPECT_FALSE(history.Back());
  history.Visit(Page(3, 1));
  history.Visit(Page(3, 1));  // the same page again is one entry
  history.Visit(Hit(7, u"鳥"));
  history.Visit(Page(3, 2));
  ASSERT_EQ(history.Entries().size(), 3u);
  EXPECT_EQ(history.Back(), Hit(7, u"鳥"));
  EXPECT_EQ(history.Back(), Page(3, 1));
  EXPECT_FALSE(history.Back());
  EXPECT_EQ(history.Forward(), Hit(7, u"鳥"));
  // Another page from the middle: the forward entry is gone.
  history.Visit(Hit(7, u"魚"));
  EXPECT_FALSE(history.CanGoForward());
  // After Forward the current entry is Hit 鳥 at index 1; visiting from there drops Page(3, 2) and
  // appends, so the count stays 3.
  EXPECT_EQ(history.Entries().size(), 3u);
  EXPECT_EQ(history.Back(), Hit(7, u"鳥"));
}

TEST(HistoryTest, HitPagesOfTheSameQuestionAreOneEntryAndRefinementsTellThemApart) {
  CHistory history;
  history.Visit(Hit(7, u"舍利"));
  history.Visit(Hit(7, u"舍利"));  // parsed again: the same question
  ASSERT_EQ(history.Entries().size(), 1u);
  QueryRefinements notPartOf;
  notPartOf.notPartOf = u"舍利弗";
  ReaderLocation refined = Hit(7, u"舍利");
  refined.query = std::make_shared<const Query>(u"舍利", nullptr, notPartOf);
  // The same keyword with a notPartOf or near refinement is a different question, so each adds an
  // entry.
  history.Visit(refined);
  QueryRefinements near;
  near.near = 10;
  ReaderLocation nearby = Hit(7, u"舍利");
  nearby.query = std::make_shared<const Query>(u"舍利", nullptr, near);
  history.Visit(nearby);
  ASSERT_EQ(history.Entries().size(), 3u);
  EXPECT_EQ(history.Back()->query->Refinements().notPartOf, u"舍利弗");
}

TEST(HistoryTest, KeepsTheNewestEntriesOnly) {
  CHistory history;
  // Five visits past kMaxEntries drop the five oldest pages, 0 to 4, and the current index stays
  // on the newest.
  for (int i = 0; i < static_cast<int>(CHistory::kMaxEntries) + 5; ++i) history.Visit(Page(3, i));
  EXPECT_EQ(history.Entries().size(), CHistory::kMaxEntries);
  EXPECT_EQ(history.Entries().front(), Page(3, 5));
  EXPECT_EQ(history.CurrentIndex(), CHistory::kMaxEntries - 1);
}

TEST(KeywordListTest, NewestFirstWithoutRepeatsAndAtMostTwenty) {
  std::vector<std::u16string> keywords;
  keywords = RememberKeyword(keywords, u"漢");
  keywords = RememberKeyword(keywords, u"鳥\u3000魚");
  keywords = RememberKeyword(keywords, u"漢");
  keywords = RememberKeyword(keywords, u"鳥 魚");  // the same keyword spaced otherwise
  keywords = RememberKeyword(keywords, u"");
  keywords = RememberKeyword(keywords, u"\u3000");
  // A repeat moves to the front in its newest spelling, and an empty keyword or one of only U+3000
  // is not added.
  EXPECT_EQ(keywords, (std::vector<std::u16string>{u"鳥 魚", u"漢"}));
  // Thirty more distinct keywords push past kMaxKeywords; the oldest fall off the end and the
  // newest is first.
  for (int i = 0; i < 30; ++i) keywords = RememberKeyword(keywords, std::u16string(1, u'一' + i));
  ASSERT_EQ(keywords.size(), kMaxKeywords);
  EXPECT_EQ(keywords.front(), std::u16string(1, u'一' + 29));
}

TEST(BookmarksTest, AddRemoveAndKeep) {
  CBookmarks bookmarks;
  EXPECT_TRUE(bookmarks.Add({3, 12, u"《詩經》卷一 第12頁", u""}));
  // A bookmark is told apart by record, page and member, so a second record 3 page 12 with no
  // member is refused whatever its title.
  EXPECT_FALSE(bookmarks.Add({3, 12, u"again", u""}));
  EXPECT_TRUE(bookmarks.Add({6, 7, u"tab\there", u""}));
  // In a library the same record and page of another member is another page.
  EXPECT_TRUE(bookmarks.Add({3, 12, u"乙編 《詩經》卷一 第12頁", u"shu"}));
  // Remove takes a list position; 3 is past the last of the three bookmarks, so it fails.
  EXPECT_FALSE(bookmarks.Remove(3));

  CBookmarks kept;
  std::vector<std::u16string> texts = bookmarks.Save();
  // A saved text is record, page and title joined by tabs, with the member added only when set; a
  // tab inside the title becomes a space.
  EXPECT_EQ(texts[1], u"6\t7\ttab here");
  EXPECT_EQ(texts[2], u"3\t12\t乙編 《詩經》卷一 第12頁\tshu");
  // Texts that break the grammar are skipped.
  texts.insert(texts.end(), {u"", u"x\t1\tt", u"3\t\tt", u"3\t4", u"0\t4\tt", u"9999999999\t1\tt"});
  kept.Load(texts);
  ASSERT_EQ(kept.List().size(), 3u);
  EXPECT_EQ(kept.List()[0], (Bookmark{3, 12, u"《詩經》卷一 第12頁", u""}));
  EXPECT_EQ(kept.List()[2], (Bookmark{3, 12, u"乙編 《詩經》卷一 第12頁", u"shu"}));
  // Removing position 0 shifts the others up, so record 6 becomes first.
  EXPECT_TRUE(kept.Remove(0));
  EXPECT_EQ(kept.List()[0].record, 6);
}

}  // namespace
