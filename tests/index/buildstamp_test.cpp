// The build stamp: reading it (unknown keys passed over, bad lines refused),
// the size check when a collection opens, the checksum check of
// VerifyCollection, and the other damage an open reports (a variant file of
// garbage, a stored page that is not UTF-8).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "index/buildstamp.h"
#include "index/index.h"
#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// Overwrites count bytes at offset with byte.
void Overwrite(const fs::path& path, uint64_t offset, uint64_t count, char byte) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  const std::string bytes(count, byte);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(file.good()) << path;
}

TEST(BuildStamp, ReadsFormatAndFilesAndPassesOverUnknownKeys) {
  BuildStamp stamp;
  std::string error;
  ASSERT_TRUE(
      ParseBuildStamp("format 5\npositions some rule\nfile 12 xxh3:00112233445566ff Index-fl.h\n"
                      "file 0 xxh3:2d06800538d394c2 qel dir.txt\r\n",
                      stamp, error))
      << error;
  EXPECT_EQ(stamp.format, 5);
  ASSERT_EQ(stamp.files.size(), 2u);
  EXPECT_EQ(stamp.files[0].name, "Index-fl.h");
  EXPECT_EQ(stamp.files[0].size, 12u);
  EXPECT_EQ(stamp.files[1].name, "qel dir.txt");
  EXPECT_EQ(StampFileLine(stamp.files[0]), "file 12 xxh3:00112233445566ff Index-fl.h\n");

  const char* const bad[] = {
      "format five\n",
      "file 12 Index-fl.h\n",
      "file x xxh3:00112233445566ff Index-fl.h\n",
      "file 12 xxh3:0011 Index-fl.h\n",
      "file 12 xxh3:00112233445566ff ../Index-fl.h\n",
      "file 12 xxh3:00112233445566ff\n",
  };
  for (const char* text : bad) {
    EXPECT_FALSE(ParseBuildStamp(text, stamp, error)) << text;
    EXPECT_NE(error.find("morvane-build.txt: line 1"), std::string::npos) << error;
  }
}

class StampedCollection : public ::testing::Test {
 protected:
  void SetUp() override { MakeCollection(); }

  // A new stamped collection of two pages and one variant group.
  void MakeCollection() {
    dir_ = std::make_unique<TempDir>();
    ASSERT_TRUE(BuildCollection(Dir(),
                                {FixtureDocument("vol1\\0000.htm", {MainRun(u"白日依山盡")}),
                                 FixtureDocument("vol1\\0001.htm", {MainRun(u"黃河入海流")})},
                                {{U'黃', U'黄'}}));
    std::string lines, error;
    ASSERT_TRUE(StampFolderFiles(Dir(), lines, error)) << error;
    WriteText(Dir() / kBuildStampName, "format 5\n" + lines);
  }
  const fs::path& Dir() const { return dir_->path(); }

  // The damage an open and a search of 白 and 黃 (variants on) report.
  std::vector<CollectionDamage> OpenAndSearch() {
    CIndex index;
    if (!index.OpenIndex(Dir(), kFixtureBase, 0)) return {{DamageKind::buildStamp, "", "not open"}};
    std::u16string text = u"白 黃";
    index.Search(index.MakeQuery(text, true), true);
    std::string page;
    index.ComposeHitPage(0, page, index.MakeQuery(u"白", true), 0);
    return index.Damage();
  }

  std::vector<CollectionDamage> Verify(bool& compared) {
    std::vector<CollectionDamage> damage;
    std::string error;
    compared = VerifyCollection(Dir(), damage, error);
    return damage;
  }

  std::unique_ptr<TempDir> dir_;
};

TEST_F(StampedCollection, AsBuiltNothingIsReported) {
  EXPECT_TRUE(OpenAndSearch().empty());
  bool compared = false;
  EXPECT_TRUE(Verify(compared).empty());
  EXPECT_TRUE(compared);
}

// Regression: damaged copies of a collection were read without a word. Each
// is now reported, by the open (sizes), the search or the page, and by the
// checksum check, naming the file.
TEST_F(StampedCollection, RegressionDamagedCopiesAreReported) {
  const struct {
    const char* name;
    const char* file;
    std::function<void(const fs::path&)> damage;
    DamageKind opened;    // what opening and searching report
    DamageKind verified;  // what the checksum check reports
  } cases[] = {
      {"index cut in half", "Index-idx.m",
       [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }, DamageKind::sizeDiffers,
       DamageKind::sizeDiffers},
      {"store header cut", "Index-fl.h",
       [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 1); }, DamageKind::sizeDiffers,
       DamageKind::sizeDiffers},
      {"index overwritten", "Index-idx.m",
       [](const fs::path& f) { Overwrite(f, 0, fs::file_size(f), '\x7f'); },
       DamageKind::postingList, DamageKind::checksumDiffers},
      {"store zeroed", "Index-fl.cnt",
       [](const fs::path& f) { Overwrite(f, 0, fs::file_size(f), '\0'); }, DamageKind::storedPage,
       DamageKind::checksumDiffers},
      {"variant file of garbage", "yitizi.txt",
       [](const fs::path& f) {
         const uint64_t size = fs::file_size(f);
         WriteText(f, std::string(size, '\x9b'));
       },
       DamageKind::variantFile, DamageKind::checksumDiffers},
  };
  for (const auto& c : cases) {
    MakeCollection();
    c.damage(Dir() / c.file);
    const std::vector<CollectionDamage> found = OpenAndSearch();
    ASSERT_FALSE(found.empty()) << c.name;
    EXPECT_EQ(found[0].kind, c.opened) << c.name << ": " << DescribeDamage(found[0]);
    EXPECT_EQ(found[0].file, c.file) << c.name;
    bool compared = false;
    const std::vector<CollectionDamage> verified = Verify(compared);
    EXPECT_TRUE(compared) << c.name;
    ASSERT_EQ(verified.size(), 1u) << c.name;
    EXPECT_EQ(verified[0].kind, c.verified) << c.name;
    EXPECT_EQ(verified[0].file, c.file) << c.name;
  }
}

TEST_F(StampedCollection, WithoutStampOrFileLinesNothingIsCompared) {
  WriteText(Dir() / kBuildStampName, "format 5\n");
  fs::resize_file(Dir() / "Index-idx.m", 1);
  bool compared = true;
  Verify(compared);
  EXPECT_FALSE(compared);
  fs::remove(Dir() / kBuildStampName);
  Verify(compared);
  EXPECT_FALSE(compared);
  // An older collection opens as before; its damage shows only when met.
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(Dir(), kFixtureBase, 0));
  EXPECT_TRUE(index.Damage().empty());
}

}  // namespace
