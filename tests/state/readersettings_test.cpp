// What the reader keeps that names catalog records (bookmarks, the place,
// the search range) belongs to one collection: another collection neither
// sees nor changes it.
#include <fstream>

#include <gtest/gtest.h>

#include <QString>

#include "support/tempdir.h"
#include "views/readersettings.h"

namespace {

// Converts through the path's narrow string form, so every folder and ini name reaches the
// settings code as the same QString each time.
QString Q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

void Write(const std::filesystem::path& file, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the next line reads it or computes a key from it.
  std::ofstream(file, std::ios::binary) << bytes;
}

class KeyedSettingsTest : public ::testing::Test {
 protected:
  // Gives folders a and b the same two files with the same contents, so their keys can differ only
  // by folder.
  void SetUp() override {
    std::filesystem::create_directories(dir_.path() / "a");
    std::filesystem::create_directories(dir_.path() / "b");
    for (const char* folder : {"a", "b"}) {
      Write(dir_.path() / folder / "qel.dir", "catalog");
      Write(dir_.path() / folder / "Index-fl.h", "header");
    }
  }
  // The current collection is static state on CReaderSettings; resetting it keeps the next test
  // from starting bound to this test's collection.
  void TearDown() override { CReaderSettings::SetCurrentCollection(QString()); }

  // Every CReaderSettings in a test opens this one file, so what one object writes, the next one
  // reads.
  QString Ini() const { return Q(dir_.path() / "settings.ini"); }

  TempDir dir_;
};

TEST_F(KeyedSettingsTest, CollectionKeyNamesFolderAndBuild) {
  const QString a = CollectionKey(Q(dir_.path() / "a"));
  EXPECT_EQ(a.size(), 16);
  EXPECT_EQ(a, CollectionKey(Q(dir_.path() / "a")));
  EXPECT_NE(a, CollectionKey(Q(dir_.path() / "b")));
  // An empty folder gives an empty key rather than a 16-character one.
  EXPECT_TRUE(CollectionKey(QString()).isEmpty());
  // Rebuilt in the same folder: another catalog, another key.
  Write(dir_.path() / "a" / "qel.dir", "a longer catalog");
  // Only the catalog file's contents changed, not the folder, yet the key differs.
  EXPECT_NE(a, CollectionKey(Q(dir_.path() / "a")));
}

TEST_F(KeyedSettingsTest, RegressionRecordsOfOneCollectionAreNotAppliedToAnother) {
  // Issue 23, fault 7: a bookmark made in one collection opened an unrelated
  // page of another.
  const QString a = CollectionKey(Q(dir_.path() / "a"));
  const QString b = CollectionKey(Q(dir_.path() / "b"));
  CReaderSettings::SetCurrentCollection(a, Q(dir_.path() / "a"));
  {
    // Each block's object ends before the current collection changes, so it acts for one
    // collection only.
    CReaderSettings settings(Ini());
    settings.SetBookmarks({QStringLiteral("3\t1\t《詩經》国风・周南 第1頁")});
    settings.SetPlace({3, 1, {}});
    settings.SetSearchRange(2);
    settings.SetKeywords({QStringLiteral("明月")});
  }
  CReaderSettings::SetCurrentCollection(b, Q(dir_.path() / "b"));
  {
    CReaderSettings settings(Ini());
    EXPECT_TRUE(settings.Bookmarks().isEmpty());
    EXPECT_FALSE(settings.Place());
    EXPECT_FALSE(settings.SearchRange());
    // Keywords are not bound to a collection.
    EXPECT_EQ(settings.Keywords(), QStringList{QStringLiteral("明月")});
    settings.SetPlace({5, 7, {}});
  }
  CReaderSettings::SetCurrentCollection(a, Q(dir_.path() / "a"));
  CReaderSettings settings(Ini());
  ASSERT_EQ(settings.Bookmarks().size(), 1);
  ASSERT_TRUE(settings.Place());
  EXPECT_EQ(settings.Place()->record, 3);
  EXPECT_EQ(settings.SearchRange(), 2);
  // Besides the records, the collection's section keeps the folder given to SetCurrentCollection.
  EXPECT_EQ(settings.Value(CReaderSettings::CollectionSection(a), QStringLiteral("Folder")),
            Q(dir_.path() / "a"));
}

TEST_F(KeyedSettingsTest, SavedScopesBelongToTheirCollection) {
  const QString a = CollectionKey(Q(dir_.path() / "a"));
  const QString b = CollectionKey(Q(dir_.path() / "b"));
  CReaderSettings::SetCurrentCollection(a, Q(dir_.path() / "a"));
  {
    CReaderSettings settings(Ini());
    settings.SetScopes({{u"詩書", {2, 5}}, {u"史", {7}}});
    // This range value defers to a named saved scope, so SetRangeScope must name one of the scopes
    // just set.
    settings.SetSearchRange(kSavedScopeRange);
    settings.SetRangeScope(QStringLiteral("詩書"));
    // A hand-edited entry that is no scope is skipped.
    QStringList texts = settings.Value(CReaderSettings::CollectionSection(a),
                                       QStringLiteral("Reader/Scopes"))
                            .toStringList();
    texts.insert(1, QStringLiteral("壊れ\t3,x"));
    settings.SetValue(CReaderSettings::CollectionSection(a), QStringLiteral("Reader/Scopes"),
                      texts);
  }
  CReaderSettings::SetCurrentCollection(b, Q(dir_.path() / "b"));
  {
    CReaderSettings settings(Ini());
    EXPECT_TRUE(settings.Scopes().empty());
    EXPECT_TRUE(settings.RangeScope().isEmpty());
  }
  CReaderSettings::SetCurrentCollection(a, Q(dir_.path() / "a"));
  CReaderSettings settings(Ini());
  EXPECT_EQ(settings.Scopes(),
            (std::vector<SearchScope>{{u"詩書", {2, 5}}, {u"史", {7}}}));
  EXPECT_EQ(settings.SearchRange(), kSavedScopeRange);
  EXPECT_EQ(settings.RangeScope(), QStringLiteral("詩書"));
}

}  // namespace
