// Opening and closing index sets: key table, file names, every open failure,
// readers sharing a collection, a replaced folder, the closed state.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "index/index.h"
#include "file/mappedfile.h"
#include "support/collectionfixture.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

constexpr size_t kTablesSize = 1400000;

// Records every failure report of an index.
struct FailureLog {
  std::vector<std::string> reports;
  void Attach(CIndex& index) {
    index.SetFailureHook([this](const std::string& reason) { reports.push_back(reason); });
  }
};

// A header of the given size: every key absent, zero tables, zero chain.
std::string EmptyHeader(size_t size) {
  std::string bytes(size, '\0');
  for (size_t k = 0; k < kIndexKeySlots && (k + 1) * 4 <= size; ++k) {
    std::memset(bytes.data() + k * 4, 0xFF, 4);
  }
  return bytes;
}

// A folder with a store of one document and a hand-made set of kind 0.
void WriteHandMadeSet(const std::filesystem::path& dir, size_t headerSize) {
  ASSERT_TRUE(WriteStore(dir, {{"vol1\\0001.htm", "<html><title>t</title></html>"}}, 1));
  ASSERT_TRUE(WriteFile(IndexHeaderPath(dir, kFixtureBase, 0), EmptyHeader(headerSize)));
  ASSERT_TRUE(WriteFile(IndexPostingsPath(dir, kFixtureBase, 0), ""));
}

}  // namespace

TEST(KeyOfCodePoint, MapsEachRangeAndNothingElse) {
  const struct {
    char32_t codePoint;
    std::optional<uint32_t> key;
  } cases[] = {
      {0x3400, 0},
      {0x9FFF, 27647},
      {0x4E00, 0x4E00 - 0x3400},
      {0xF900, 27904},
      {0xFAFF, 28415},
      {0x20000, 32512},
      {0x2A6DF, 75231},
      {0x2A6E0, std::nullopt},
      {0x2F800, 75232},
      {0x2FA1F, 75775},
      {0x3042, 75776},
      {0x30F6, 75956},
      {0x30F7, std::nullopt},
      {0x3041, std::nullopt},
      {0x3000, std::nullopt},
      {0x3002, std::nullopt},
      {0xE000, 75957},
      {0xFF1F, 83924},
      {0xFFFF, 84148},
      {0x10000, std::nullopt},
      {'A', std::nullopt},
      {0x33FF, std::nullopt},
      {0xD800, std::nullopt},
      {0x110000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CIndex::KeyOfCodePoint(c.codePoint), c.key) << std::hex << uint32_t(c.codePoint);
  }
}

TEST(IndexPaths, SuffixFollowsTheIndexKind) {
  const std::filesystem::path dir = "/data";
  EXPECT_EQ(IndexHeaderPath(dir, u"Index", 0), "/data/Index-idx.h");
  EXPECT_EQ(IndexPostingsPath(dir, u"Index", 0), "/data/Index-idx.m");
  EXPECT_EQ(IndexHeaderPath(dir, u"Index", 1), "/data/Index_desc-idx.h");
  EXPECT_EQ(IndexPostingsPath(dir, u"Index", 2), "/data/Index_content-idx.m");
  EXPECT_EQ(PairHeaderPath(dir, u"Index", 2), "/data/Index_content-pair.h");
  EXPECT_EQ(PairPostingsPath(dir, u"Index", 1), "/data/Index_desc-pair.m");
  // A kind outside 0..2 has no suffix, as the plain concatenation gives.
  EXPECT_EQ(IndexHeaderPath(dir, u"Index", 7), "/data/Index-idx.h");
  EXPECT_EQ(SetFileName(u"Index", SearchTarget::mainText, SetFile::header), u"Index_content-idx.h");
}

TEST(OpenIndex, OpensEveryKindOfABuiltCollection) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  for (int kind : {0, 1, 2}) {
    CIndex index;
    FailureLog log;
    log.Attach(index);
    EXPECT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, kind)) << kind;
    EXPECT_TRUE(index.IsOpen());
    EXPECT_TRUE(index.Store().IsOpen());
    EXPECT_TRUE(log.reports.empty());
    index.CloseIndex();
    EXPECT_FALSE(index.IsOpen());
    EXPECT_FALSE(index.Store().IsOpen());
    index.CloseIndex();  // closing twice is harmless
  }
}

TEST(OpenIndex, HeaderOfExactlyTheTablesHasNoChain) {
  for (size_t size : {kTablesSize, kTablesSize + 2, kTablesSize + 4}) {
    TempDir dir;
    WriteHandMadeSet(dir.path(), size);
    CIndex index;
    FailureLog log;
    log.Attach(index);
    EXPECT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0)) << size;
    std::u16string text = u"漢";
    index.Search(index.MakeQuery(text, false), false);
    EXPECT_EQ(index.GetHitList().hitCount, 0);
    EXPECT_TRUE(log.reports.empty());
  }
}

// Every failure: exactly one report with the one message, a closed index,
// false; the store is closed again too.
TEST(OpenIndex, EachFailureReportsOnceAndLeavesTheIndexClosed) {
  const struct {
    const char* name;
    void (*damage)(const std::filesystem::path& dir);
    const char* reasonHolds;
  } cases[] = {
      {"missing header",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(IndexHeaderPath(d, kFixtureBase, 0));
       },
       "Index-idx.h"},
      {"empty header",
       [](const std::filesystem::path& d) { WriteFile(IndexHeaderPath(d, kFixtureBase, 0), ""); },
       "empty"},
      {"header one byte short",
       [](const std::filesystem::path& d) {
         WriteFile(IndexHeaderPath(d, kFixtureBase, 0), EmptyHeader(kTablesSize - 1));
       },
       "too short"},
      {"missing postings",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(IndexPostingsPath(d, kFixtureBase, 0));
       },
       "Index-idx.m"},
      {"missing store header",
       [](const std::filesystem::path& d) { std::filesystem::remove(HeaderPath(d)); },
       "document store"},
      {"missing store content",
       [](const std::filesystem::path& d) { std::filesystem::remove(ContentPath(d)); },
       "document store"},
      {"header is a folder",
       [](const std::filesystem::path& d) {
         std::filesystem::remove(IndexHeaderPath(d, kFixtureBase, 0));
         std::filesystem::create_directory(IndexHeaderPath(d, kFixtureBase, 0));
       },
       "Index-idx.h"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(
        BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
    c.damage(dir.path());
    CIndex index;
    FailureLog log;
    log.Attach(index);
    EXPECT_FALSE(index.OpenIndex(dir.path(), kFixtureBase, 0));
    EXPECT_FALSE(index.IsOpen());
    EXPECT_FALSE(index.Store().IsOpen());
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_NE(log.reports[0].find(c.reasonHolds), std::string::npos) << log.reports[0];
  }
}

TEST(OpenIndex, UnknownKindIsRefused) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex index;
  FailureLog log;
  log.Attach(index);
  EXPECT_FALSE(index.OpenIndex(dir.path(), kFixtureBase, 3));
  EXPECT_EQ(log.reports.size(), 1u);
}

// Any number of readers hold one set at once.
TEST(OpenIndex, ManyReadersOpenOneSetAtOnce) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex readers[3];
  for (CIndex& reader : readers) ASSERT_TRUE(reader.OpenIndex(dir.path(), kFixtureBase, 0));
  CMappedFile header;  // and any other opener
  std::string error;
  ASSERT_TRUE(header.Open(IndexHeaderPath(dir.path(), kFixtureBase, 0), error)) << error;
  for (CIndex& reader : readers) {
    std::u16string text = u"漢字";
    EXPECT_EQ(reader.Search(reader.MakeQuery(text, false), false), 1);
  }
}

// A collection folder exchanged under an open index (as the builder replaces
// one) leaves the index on the complete old collection, every set and the
// catalog included, until the folder is released.
TEST(OpenIndex, ReplacedFolderKeepsTheIndexOnTheOldCollection) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "collection";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  ASSERT_TRUE(WriteFile(folder / "qel.dir", "old"));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(folder, kFixtureBase, 0));

  std::filesystem::rename(folder, dir.path() / "collection.old");
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("vol1\\0001.htm", {MainRun(u"字")}),
                                       FixtureDocument("vol1\\0002.htm", {MainRun(u"漢")})}));
  ASSERT_TRUE(WriteFile(folder / "qel.dir", "new"));

  auto search = [&](int kind) {
    EXPECT_TRUE(index.OpenIndex(folder, kFixtureBase, kind)) << index.LastError();
    std::u16string text = u"漢";
    index.Search(index.MakeQuery(text, false), false);
    return index.GetHitList().hitDocuments;
  };
  std::string catalog;
  std::string error;
  EXPECT_EQ(search(2), std::vector<uint32_t>{0});
  EXPECT_EQ(index.Store().GetRecordCount(), 1);
  ASSERT_TRUE(index.ReadCollectionFile("qel.dir", catalog, error)) << error;
  EXPECT_EQ(catalog, "old");

  index.ReleaseFolder();
  EXPECT_EQ(search(0), std::vector<uint32_t>{1});
  EXPECT_EQ(index.Store().GetRecordCount(), 2);
  ASSERT_TRUE(index.ReadCollectionFile("qel.dir", catalog, error)) << error;
  EXPECT_EQ(catalog, "new");
}

// A held folder that has been removed is a clear failure, never a switch to
// whatever now lies at the path (the caller's catalog is the old one).
TEST(OpenIndex, RemovedHeldFolderFailsWithItsReason) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "collection";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex index;
  FailureLog log;
  log.Attach(index);
  ASSERT_TRUE(index.OpenIndex(folder, kFixtureBase, 0));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("vol1\\0001.htm", {MainRun(u"字")})}));
  EXPECT_FALSE(index.OpenIndex(folder, kFixtureBase, 1));
  ASSERT_EQ(log.reports.size(), 1u);
  EXPECT_NE(log.reports[0].find("removed"), std::string::npos) << log.reports[0];
  EXPECT_EQ(index.LastError(), log.reports[0]);
  index.ReleaseFolder();
  EXPECT_TRUE(index.OpenIndex(folder, kFixtureBase, 1));
  EXPECT_TRUE(index.LastError().empty());
}

#ifdef _WIN32
// Where POSIX lets a held collection change under its reader (the two tests
// above), Windows' share modes refuse the change: the folder cannot be
// renamed or removed and its open files cannot be removed or replaced, and
// the index keeps answering from the collection it opened.
TEST(OpenIndex, HeldCollectionCannotBeChangedOnWindows) {
  TempDir dir;
  const std::filesystem::path folder = dir.path() / "collection";
  std::filesystem::create_directory(folder);
  ASSERT_TRUE(BuildCollection(folder, {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(folder, kFixtureBase, 0));
  const std::filesystem::path postings = IndexPostingsPath(folder, kFixtureBase, 0);
  const struct {
    const char* change;
    std::function<bool()> refused;
  } cases[] = {
      {"rename the folder",
       [&] {
         std::error_code ec;
         std::filesystem::rename(folder, dir.path() / "collection.old", ec);
         return bool(ec);
       }},
      {"remove the store's content",
       [&] {
         std::error_code ec;
         return !std::filesystem::remove(ContentPath(folder), ec);
       }},
      {"overwrite the postings",
       [&] { return !std::ofstream(postings, std::ios::binary | std::ios::trunc); }},
      {"remove the folder",
       [&] {
         std::error_code ec;
         std::filesystem::remove_all(folder, ec);
         return bool(ec);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    EXPECT_TRUE(c.refused());
    EXPECT_TRUE(std::filesystem::exists(postings));
    std::u16string text = u"漢";
    index.Search(index.MakeQuery(text, false), false);
    EXPECT_EQ(index.GetHitList().hitDocuments, std::vector<uint32_t>{0});
  }
}
#endif

TEST(OpenIndex, ReopeningWithoutCloseReleasesTheFirstSet) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  EXPECT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
}

// The variant file is opened with the set and read when variants are first
// used: a search without them reports nothing of a damaged file, one with
// them reports it as the open's damage (it stays after later searches), and
// the groups come from the file as it was at opening even when it is gone.
TEST(OpenIndex, VariantFileIsReadWhenVariantsAreFirstUsed) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字汉")})},
                              {{U'漢', U'汉'}}));
#ifndef _WIN32  // Windows keeps an open file from being removed.
  {
    CIndex index;
    ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
    std::filesystem::remove(dir.path() / "yitizi.txt");
    std::u16string text = u"漢";
    EXPECT_EQ(index.Search(index.MakeQuery(text, true), false), 1);
    EXPECT_EQ(index.GetHitList().hitCounts, std::vector<uint32_t>{2});
  }
#endif
  std::ofstream(dir.path() / "yitizi.txt", std::ios::binary) << "\x9b\x9b,zz\n";
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  std::u16string text = u"漢";
  index.Search(index.MakeQuery(text, false), false);
  EXPECT_TRUE(index.Damage().empty());
  text = u"漢";
  index.Search(index.MakeQuery(text, true), false);
  ASSERT_EQ(index.Damage().size(), 1u);
  EXPECT_EQ(index.Damage()[0].kind, DamageKind::variantFile);
  text = u"字";
  index.Search(index.MakeQuery(text, false), false);
  ASSERT_EQ(index.Damage().size(), 1u);
  EXPECT_EQ(index.Damage()[0].kind, DamageKind::variantFile);
}

TEST(OpenIndex, EmptiesTheHitListAndReloadsVariants) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})},
                              {{U'漢', U'汉'}}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  EXPECT_EQ(index.Variants().size(), 1u);
  std::u16string text = u"漢";
  index.Search(index.MakeQuery(text, false), false);
  EXPECT_EQ(index.GetHitList().hitCount, 1);

  // Without the variant file the set opens and has no groups.
  std::filesystem::remove(dir.path() / "yitizi.txt");
  index.CloseIndex();
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  EXPECT_TRUE(index.Variants().empty());
  EXPECT_EQ(index.GetHitList().hitCount, 0);
  EXPECT_TRUE(index.GetHitList().hitDocuments.empty());
}

// Nothing is open after construction or a failed open: every query and page
// composition gives 0 and an empty hit list.
TEST(ClosedIndex, QueriesAndComposeGiveNothing) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {FixtureDocument("vol1\\0001.htm", {MainRun(u"漢字")})}));
  CIndex index;
  index.SetFailureHook([](const std::string&) {});
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  std::u16string text = u"漢字";
  index.Search(index.MakeQuery(text, false), false);
  ASSERT_EQ(index.GetHitList().hitCount, 1);
  index.CloseIndex();

  text = u"漢 字";
  EXPECT_EQ(index.Search(index.MakeQuery(text, false), false), 0);
  EXPECT_EQ(index.GetHitList().hitCount, 0);
  EXPECT_TRUE(index.GetHitList().hitDocuments.empty());
  EXPECT_EQ(text, u"漢 字");
  EXPECT_EQ(index.Search(index.MakeQuery(text, true), true), 0);
  std::string page = "old";
  EXPECT_EQ(index.ComposeHitPage(0, page, index.MakeQuery(u"漢", true), 0), 0);
  EXPECT_TRUE(page.empty());
  EXPECT_EQ(index.GetHitList().hitCount, 0);

  EXPECT_FALSE(index.OpenIndex(dir.path() / "missing", kFixtureBase, 0));
  EXPECT_EQ(index.Search(index.MakeQuery(text, false), false), 0);
}
