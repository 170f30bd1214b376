// The builder's replacement of a collection folder, stopped at every one of
// its steps as a kill would stop it: the folder is always the complete old or
// the complete new collection (or, between the two renames of the path
// without an exchange, missing with both beside it), and the next build's
// recovery leaves the complete collection and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "collection.h"
#include "file/mappedfile.h"
#include "collection/replace.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

struct Killed {};

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A collection stand-in: its store header names the collection; complete
// ones carry the format stamp.
void MakeCollection(const fs::path& folder, const std::string& label, bool complete = true) {
  fs::create_directories(folder);
  Write(folder / "Index-fl.h", label);
  Write(folder / "qel.dir", label);
  if (complete) Write(folder / kBuildStampName, "format 2\n");
}

// "old" or "new" when the folder holds that complete collection; "missing"
// when there is no folder; "mixed" for anything else.
std::string State(const fs::path& folder) {
  if (!fs::exists(folder)) return "missing";
  std::ifstream store(folder / "Index-fl.h", std::ios::binary);
  std::ifstream catalog(folder / "qel.dir", std::ios::binary);
  const std::string a{std::istreambuf_iterator<char>(store), std::istreambuf_iterator<char>()};
  const std::string b{std::istreambuf_iterator<char>(catalog), std::istreambuf_iterator<char>()};
  if (a != b || !IsCompleteCollection(folder)) return "mixed";
  return a;
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace

TEST(ReplaceCollection, KillAtEveryStepLeavesACompleteCollection) {
  struct Case {
    bool exchange;
    bool targetExists;
    ReplaceStep killAt;
    const char* stateAtKill;     // the folder right after the kill
    const char* stateRecovered;  // after the next build's recovery
  } cases[] = {
      {true, true, ReplaceStep::exchange, "old", "old"},
      {true, true, ReplaceStep::retireOld, "new", "new"},
      {true, true, ReplaceStep::removeOld, "new", "new"},
      {false, true, ReplaceStep::moveOldAside, "old", "old"},
      {false, true, ReplaceStep::moveNewIn, "missing", "new"},
      {false, true, ReplaceStep::removeOld, "new", "new"},
      {true, false, ReplaceStep::moveNewIn, "missing", "new"},
      {false, false, ReplaceStep::moveNewIn, "missing", "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "exchange " << c.exchange << " target " << c.targetExists
                                    << " step " << static_cast<int>(c.killAt));
    TempDir dir;
    const fs::path target = dir.path() / "collection";
    if (c.targetExists) MakeCollection(target, "old");
    MakeCollection(StagingFolder(target), "new");

    ReplaceOptions options;
    options.useExchange = c.exchange;
    options.beforeStep = [&](ReplaceStep step) {
      if (step == c.killAt) throw Killed{};
    };
    std::string error;
    EXPECT_THROW(InstallStaged(target, error, options), Killed);
    EXPECT_EQ(State(target), c.stateAtKill);

    ASSERT_TRUE(RecoverTarget(target, error)) << error;
    EXPECT_EQ(State(target), c.stateRecovered);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"collection"});
  }
}

TEST(ReplaceCollection, KilledBuildLeavesAnIncompleteStagingThatRecoveryRemoves) {
  TempDir dir;
  const fs::path target = dir.path() / "collection";
  MakeCollection(target, "old");
  MakeCollection(StagingFolder(target), "new", /*complete=*/false);
  std::string error;
  ASSERT_TRUE(RecoverTarget(target, error)) << error;
  EXPECT_EQ(State(target), "old");
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"collection"});

  // Without a target, an incomplete staging folder never becomes one.
  fs::remove_all(target);
  MakeCollection(StagingFolder(target), "new", /*complete=*/false);
  ASSERT_TRUE(RecoverTarget(target, error)) << error;
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST(ReplaceCollection, UncompletedReplacementsEndInTheirOwnResults) {
  for (bool exchange : {true, false}) {
    SCOPED_TRACE(exchange);
    TempDir dir;
    const fs::path target = dir.path() / "collection";
    MakeCollection(target, "old");
    MakeCollection(StagingFolder(target), "new");
    ReplaceOptions options;
    options.useExchange = exchange;
    std::string error;
    ASSERT_TRUE(InstallStaged(target, error, options)) << error;
    EXPECT_EQ(State(target), "new");
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"collection"});
  }
}

// A reader holding the old collection keeps it, complete, after the
// replacement; once it lets go, the next build's recovery removes it.
TEST(ReplaceCollection, OldCollectionHeldByAReaderStaysUntilReleased) {
  TempDir dir;
  const fs::path target = dir.path() / "collection";
  MakeCollection(target, "old");
  std::optional<CFolder> reader(std::in_place);
  std::string error;
  ASSERT_TRUE(reader->Open(target, error)) << error;

  MakeCollection(StagingFolder(target), "new");
  ASSERT_TRUE(InstallStaged(target, error)) << error;
  EXPECT_EQ(State(target), "new");
  EXPECT_TRUE(reader->Exists());
  EXPECT_FALSE(reader->IsCurrent());
  CMappedFile file;
  ASSERT_TRUE(file.Open(*reader, "qel.dir", error)) << error;
  std::string bytes;
  ASSERT_TRUE(file.ReadAll(bytes, error)) << error;
  EXPECT_EQ(bytes, "old");

  ASSERT_TRUE(RecoverTarget(target, error)) << error;
  EXPECT_EQ(Entries(dir.path()), (std::set<std::string>{"collection", "collection.old-1"}));
  file.Close();
  reader.reset();
  ASSERT_TRUE(RecoverTarget(target, error)) << error;
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"collection"});
}

TEST(ReplaceCollection, OnlyACollectionFolderIsReplaced) {
  TempDir dir;
  std::string error;
  EXPECT_TRUE(CheckReplaceable(dir.path() / "missing", error));
  fs::create_directory(dir.path() / "empty");
  EXPECT_TRUE(CheckReplaceable(dir.path() / "empty", error));
  MakeCollection(dir.path() / "collection", "old");
  Write(dir.path() / "collection" / "Index-idx.m.part", "");
  Write(dir.path() / "collection" / ".prepared", "");
  EXPECT_TRUE(CheckReplaceable(dir.path() / "collection", error)) << error;

  Write(dir.path() / "collection" / "notes.txt", "mine");
  EXPECT_FALSE(CheckReplaceable(dir.path() / "collection", error));
  EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
  Write(dir.path() / "file", "");
  EXPECT_FALSE(CheckReplaceable(dir.path() / "file", error));
  EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
}
