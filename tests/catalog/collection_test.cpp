// The collection as a whole: opening a folder (index set, store, catalog),
// the build stamp's format check, and writing a folder through the staging
// folder.
#include "collection/collection.h"

#include <string>

#include <gtest/gtest.h>

#include "collection/collectionwriter.h"
#include "collection/manifest.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Builds a one-document collection whose text has a main run and a note run, plus a three-record
// catalog, which Open needs alongside the index.
void BuildOpenable(const fs::path& folder) {
  fs::create_directories(folder);
  ASSERT_TRUE(BuildCollection(
      folder, {FixtureDocument("v\\0001.htm", {MainRun(u"學而時習之"), NoteRun(u"注")})}));
  std::string error;
  ASSERT_TRUE(WriteCatalogFile(folder / kCatalogFileName,
                               {{u"經", 1, 1, 1, 0}, {u"論語", 2, 1, 1, 0}, {u"學而", 3, 1, 1, 1}},
                               error))
      << error;
}

}  // namespace

TEST(Collection, OpensIndexStoreAndCatalogFromOneFolder) {
  TempDir dir;
  BuildOpenable(dir.path());
  Collection collection;
  ASSERT_TRUE(collection.Open(dir.path())) << collection.Error().detail;
  EXPECT_TRUE(collection.IsOpen());
  EXPECT_EQ(collection.Catalog().NextRecord(), 4);
  EXPECT_EQ(collection.Index().GetHeaderValue(), 1);
  EXPECT_EQ(collection.Index().Search(collection.Index().MakeQuery(u"學而", false), false), 1);

  // Another set of the same folder: the annotations alone.
  ASSERT_TRUE(collection.OpenSet(indexKindNotes));
  // The notes set finds the note run's 注 but not the main text's 學.
  EXPECT_EQ(collection.Index().Search(collection.Index().MakeQuery(u"學", false), false), 0);
  EXPECT_EQ(collection.Index().Search(collection.Index().MakeQuery(u"注", false), false), 1);

  collection.Close();
  EXPECT_FALSE(collection.IsOpen());
  // Close also empties the catalog, so NextRecord falls back to 1.
  EXPECT_EQ(collection.Catalog().NextRecord(), 1);
}

TEST(Collection, TellsWhyAFolderDoesNotOpen) {
  TempDir dir;
  const fs::path noIndex = dir.path() / "noindex";
  fs::create_directories(noIndex);
  // This folder has a catalog file of exactly one record's size but no index, so it fails only at
  // the index.
  WriteAll(noIndex / kCatalogFileName, std::string(216, '\0'));
  const fs::path noCatalog = dir.path() / "nocatalog";
  BuildOpenable(noCatalog);
  // Removing the catalog from a built folder leaves the index in place, so only the catalog is
  // missing.
  fs::remove(noCatalog / kCatalogFileName);
  WriteAll(dir.path() / "plainfile", "x");

  const struct {
    const char* name;
    fs::path folder;
    CollectionFailure failure;
  } cases[] = {
      {"missing folder", dir.path() / "missing", CollectionFailure::missingFolder},
      {"a file", dir.path() / "plainfile", CollectionFailure::notAFolder},
      {"no catalog", noCatalog, CollectionFailure::missingCatalog},
      {"no index", noIndex, CollectionFailure::unopenedIndex},
  };
  // Each case must fail to open, leave the collection closed, record its own failure kind and give
  // a non-empty description.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Collection collection;
    EXPECT_FALSE(collection.Open(c.folder));
    EXPECT_FALSE(collection.IsOpen());
    EXPECT_EQ(collection.Error().failure, c.failure);
    EXPECT_FALSE(DescribeCollectionError(c.folder, collection.Error()).empty());
  }
}

TEST(Collection, RefusesANewerFormatAndAcceptsOlderOrUnstampedOnes) {
  const int supported = kCollectionFormatVersion;
  const struct {
    const char* name;
    std::string stamp;  // empty: no stamp file
    bool opens;
  } cases[] = {
      {"no stamp: an older collection", "", true},
      {"this format", "format " + std::to_string(supported) + "\n", true},
      {"an older format", "format 2\n", true},
      {"a stamp without a format line", "positions sections\n", true},
      {"a newer format", "format " + std::to_string(supported + 1) + "\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BuildOpenable(dir.path());
    if (!c.stamp.empty()) WriteAll(dir.path() / kBuildStampName, c.stamp);
    Collection collection;
    EXPECT_EQ(collection.Open(dir.path()), c.opens);
    EXPECT_EQ(collection.IsOpen(), c.opens);
    // Only a newer format is refused, and the error carries the format number that was found.
    if (!c.opens) {
      EXPECT_EQ(collection.Error().failure, CollectionFailure::newerFormat);
      EXPECT_EQ(collection.Error().format, supported + 1);
      // Both numbers named.
      const std::string text = DescribeCollectionError(dir.path(), collection.Error());
      EXPECT_NE(text.find("format " + std::to_string(supported + 1)), std::string::npos) << text;
      // The trailing space makes the supported number match as a whole, not as the prefix of a
      // longer number.
      EXPECT_NE(text.find("format " + std::to_string(supported) + " "), std::string::npos) << text;
    }
  }
}

TEST(CollectionWriter, InstallsAStampedFolderAndLeavesItAsItWasWhenAbandoned) {
  TempDir dir;
  const fs::path target = dir.path() / "collection";
  std::string error;
  {
    CollectionWriter writer;
    // Finish is what puts the staged file at the target. It also writes a build stamp that begins
    // with the position rule's text and lists the catalog file name after a space.
    ASSERT_TRUE(writer.Begin(target, error)) << error;
    ASSERT_TRUE(writer.WriteFile(kCatalogFileName, "first", error)) << error;
    ASSERT_TRUE(writer.Finish(PositionRule::sections, error)) << error;
  }
  EXPECT_EQ(ReadAll(target / kCatalogFileName), "first");
  const std::string stamp = ReadAll(target / kBuildStampName);
  // Using rfind at position 0 is a prefix test: the stamp must begin with the format text.
  EXPECT_EQ(stamp.rfind(FormatStampText(PositionRule::sections), 0), 0u) << stamp;
  EXPECT_NE(stamp.find(std::string(" ") + kCatalogFileName + "\n"), std::string::npos) << stamp;

  // A build that stops before Finish: the staging folder goes, the
  // collection stays.
  {
    CollectionWriter writer;
    ASSERT_TRUE(writer.Begin(target, error)) << error;
    ASSERT_TRUE(writer.WriteFile(kCatalogFileName, "second", error)) << error;
    EXPECT_TRUE(fs::exists(writer.Staging()));
  }
  // This writer was destroyed without Finish, so the target still holds the first build's file.
  EXPECT_EQ(ReadAll(target / kCatalogFileName), "first");
  // No staging or leftover entry remains beside the target.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "collection");
  }
}

TEST(CollectionWriter, ReplacesAFileOnlyOnceItIsComplete) {
  TempDir dir;
  const fs::path file = dir.path() / "out.txt";
  WriteAll(file, "old");
  std::string error;
  // The callback fills a part file and then fails. The target keeps its old content, the part file
  // is removed, and the callback's reason becomes the error.
  EXPECT_FALSE(ReplaceFileBy(
      file,
      [](const fs::path& part, std::string& why) {
        WriteAll(part, "half");
        why = "stopped";
        return false;
      },
      error));
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(ReadAll(file), "old");
  EXPECT_FALSE(fs::exists(dir.path() / "out.txt.part"));
  ASSERT_TRUE(ReplaceFileWith(file, "new", error)) << error;
  EXPECT_EQ(ReadAll(file), "new");
}
