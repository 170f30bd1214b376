// Where the reader looks for its collection and its own files: the order of
// the folders, what makes a folder open, and the report when none does.
#include "app/datafolders.h"

#include <fstream>

#include <gtest/gtest.h>

#include "support/collectionfixture.h"
#include "support/tempdir.h"
#include "collection/catalog.h"

namespace fs = std::filesystem;

namespace {

// A collection that opens: one document, its index sets and a catalog.
void BuildOpenable(const fs::path& folder) {
  fs::create_directories(folder);
  // One fixture document gives the index sets, and the catalog written next adds three entries, so
  // this folder opens in the cases below.
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("v\\0001.htm", {MainRun(u"學而時習之")})}));
  std::string error;
  ASSERT_TRUE(WriteCatalogFile(folder / kCatalogFileName,
                               {{u"經", 1, 1, 1, 0}, {u"論語", 2, 1, 1, 0}, {u"學而", 3, 1, 1, 1}},
                               error))
      << error;
}

void Touch(const fs::path& file, const std::string& bytes = "x") {
  fs::create_directories(file.parent_path());
  // Parent folders are made first so a file can sit deep in a fresh tree; the default content
  // keeps the file non-empty.
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(CollectionCandidates, FollowTheSearchOrderWithoutEmptiesOrRepeats) {
  TempDir dir;
  const fs::path program = dir.path() / "bin";
  // The arguments are the --data folder, the remembered folder, the program folder and two base
  // folders that get morvane/collection and demo/collection appended; the empty remembered folder
  // adds no entry.
  const auto list = CollectionCandidates("/d", "", program, dir.path() / "xdg", dir.path() / "src");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].folder, "/d");
  EXPECT_EQ(list[0].origin, "--data");
  EXPECT_EQ(list[1].folder, program);
  EXPECT_EQ(list[2].folder, dir.path() / "xdg" / "morvane" / "collection");
  EXPECT_EQ(list[3].folder, dir.path() / "src" / "demo" / "collection");

  // The remembered folder comes second; one that is the program folder too
  // (spelled differently) is listed once.
  fs::create_directories(program);
  // Empty --data and base arguments add nothing, and program/. names the same folder as the
  // program folder, so one entry remains, spelled as remembered.
  const auto again = CollectionCandidates("", program / ".", program, "", "");
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].folder, program / ".");
}

TEST(ProbeCollection, TellsWhyAFolderDoesNotOpen) {
  TempDir dir;
  const fs::path good = dir.path() / "good";
  BuildOpenable(good);
  const fs::path noIndex = dir.path() / "noindex";
  fs::create_directories(noIndex);
  fs::copy_file(good / kCatalogFileName, noIndex / kCatalogFileName);
  const fs::path noCatalog = dir.path() / "nocatalog";
  BuildOpenable(noCatalog);
  fs::remove(noCatalog / kCatalogFileName);
  Touch(dir.path() / "plainfile");
  const fs::path catalogFolder = dir.path() / "catalogfolder";
  // A folder standing where the catalog file belongs counts the same as no catalog.
  fs::create_directories(catalogFolder / kCatalogFileName);

  struct Case {
    const char* name;
    fs::path folder;
    bool opens;
    const char* reasonPart;
  };
  const Case cases[] = {
      {"a built collection", good, true, ""},
      {"missing folder", dir.path() / "missing", false, "フォルダがありません"},
      {"a file, not a folder", dir.path() / "plainfile", false, "フォルダではありません"},
      {"no catalog", noCatalog, false, "qel.dir がありません"},
      {"catalog name taken by a folder", catalogFolder, false, "qel.dir がありません"},
      {"catalog without index", noIndex, false, "索引を開けません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataProbe probe = ProbeCollection(c.folder);
    EXPECT_EQ(probe.opens, c.opens);
    // Finding an empty part always succeeds, so for the openable case the real check is that the
    // reason is empty.
    EXPECT_NE(probe.reason.find(c.reasonPart), std::string::npos) << probe.reason;
    if (c.opens) {
      EXPECT_TRUE(probe.reason.empty());
    }
  }
}

TEST(ChooseCollection, StopsAtTheFirstThatOpensAndReportsAllWhenNoneDoes) {
  TempDir dir;
  const fs::path good = dir.path() / "xdg" / "morvane" / "collection";
  BuildOpenable(good);
  fs::create_directories(dir.path() / "bin");

  // The list is gone, bin and the collection under xdg; gone is missing and bin holds no
  // collection, so the third, index 2, is chosen.
  auto candidates =
      CollectionCandidates("", dir.path() / "gone", dir.path() / "bin", dir.path() / "xdg", "");
  Library opened;
  // The collection that passed is left open in opened, so the caller need not open it a second
  // time.
  DataChoice choice = ChooseCollection(candidates, opened);
  EXPECT_EQ(choice.chosen, 2);
  ASSERT_EQ(choice.probes.size(), 3u);
  EXPECT_FALSE(choice.probes[0].opens);
  EXPECT_FALSE(choice.probes[1].opens);
  // The chosen folder stays open for the reader: it is not opened again.
  EXPECT_TRUE(opened.IsOpen());
  EXPECT_EQ(opened.Folder(), good);
  EXPECT_TRUE(opened.IsPlainCollection());
  // NextRecord above 1 shows the catalog's records were read.
  EXPECT_GT(opened.MemberCollection(0).Catalog().NextRecord(), 1);

  fs::remove_all(good);
  // With nothing openable, opened ends closed, every candidate is still probed, and the report
  // names each folder with its origin, the missing-folder reason and a hint containing 開く.
  choice = ChooseCollection(candidates, opened);
  EXPECT_FALSE(opened.IsOpen());
  EXPECT_EQ(choice.chosen, -1);
  ASSERT_EQ(choice.probes.size(), 3u);
  const std::string report = DescribeFailedSearch(candidates, choice);
  for (const DataCandidate& c : candidates) {
    EXPECT_NE(report.find(c.folder.string()), std::string::npos) << report;
    EXPECT_NE(report.find(c.origin), std::string::npos) << report;
  }
  EXPECT_NE(report.find("フォルダがありません"), std::string::npos);
  EXPECT_NE(report.find("開く"), std::string::npos);

  // No candidates at all: nothing opens, the report still says what to do.
  const DataChoice none = ChooseCollection({});
  EXPECT_EQ(none.chosen, -1);
  EXPECT_NE(DescribeFailedSearch({}, none).find("開く"), std::string::npos);
}

TEST(FindProgramFile, NextToTheProgramThenInstalledThenSourceTree) {
  TempDir dir;
  const fs::path prefix = dir.path() / "usr";
  const fs::path program = prefix / "bin";
  const fs::path source = dir.path() / "src-checkout";
  fs::create_directories(program);
  const fs::path page = "help/index.html";

  // The order tried is the program folder, then share/morvane under the program folder's parent,
  // then src/resources of the source tree; each Touch below adds a file at an earlier place, which
  // then wins, and with none present the result is an empty path.
  EXPECT_TRUE(FindProgramFile(program, source, page).empty());
  Touch(source / "src" / "resources" / page);
  EXPECT_EQ(FindProgramFile(program, source, page), source / "src" / "resources" / page);
  Touch(source / "src" / "resources" / "art" / "main.gif");
  // main.gif is found in the art subfolder of src/resources, not directly in it.
  EXPECT_EQ(FindProgramFile(program, source, "main.gif"),
            source / "src" / "resources" / "art" / "main.gif");
  Touch(prefix / "share" / "morvane" / page);
  EXPECT_EQ(FindProgramFile(program, source, page), prefix / "share" / "morvane" / page);
  Touch(program / page);
  EXPECT_EQ(FindProgramFile(program, source, page), program / page);
  // A folder in the place of the file does not count.
  fs::remove(program / page);
  // A folder at the program-side path is passed over, so the search falls back to the installed
  // copy.
  fs::create_directories(program / page);
  EXPECT_EQ(FindProgramFile(program, source, page), prefix / "share" / "morvane" / page);
}

}  // namespace
