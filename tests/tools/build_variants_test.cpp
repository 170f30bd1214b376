// morvane-build variants: variant groups from Unihan data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "index/variants.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs morvane-build variants; returns the exit code, stderr in err.
int RunVariants(const fs::path& unihan, const fs::path& out, std::string& err) {
  const fs::path errFile = out.parent_path() / "err.txt";
  const std::string command =
      std::string("'" MORVANE_BIN_DIR "/morvane-build' variants --unihan '") + unihan.string() +
      "' --out '" + out.string() + "' >/dev/null 2>'" + errFile.string() + "'";
  const int status = std::system(command.c_str());
  err = ReadAll(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Simplified, traditional and Z variants join, in either direction and
// transitively; semantic variants do not; source tags after '<' are dropped;
// a character listed as its own variant joins nothing; CR LF line ends do no
// harm.
const char kExtract[] =
    "# Unihan_Variants.txt extract\r\n"
    "U+4E7E\tkTraditionalVariant\tU+4E7E U+4E81 U+5E72\r\n"
    "U+5E72\tkTraditionalVariant\tU+4E7E U+5E72 U+5E79\n"
    "U+4E00\tkSemanticVariant\tU+5F0C<kMatthews\n"
    "U+5B66\tkTraditionalVariant\tU+5B78\n"
    "U+5B78\tkSimplifiedVariant\tU+5B66\n"
    "U+6F22\tkZVariant\tU+6C49<kHanYu:T\n"
    "U+20000\tkZVariant\tU+4E00\n"
    "U+9AD8\tkSpecializedSemanticVariant\tU+9AD9\n"
    "U+9F8D\tkSimplifiedVariant\tU+9F8D\n"
    "\n";

const char kExpected[] =
    "4E00,20000\n"
    "4E7E,4E81,5E72,5E79\n"
    "5B66,5B78\n"
    "6C49,6F22\n";

TEST(BuildVariantsTest, JoinsTheVariantFieldsIntoSortedGroups) {
  TempDir dir;
  WriteAll(dir.path() / "Unihan_Variants.txt", kExtract);
  std::string err;
  ASSERT_EQ(RunVariants(dir.path() / "Unihan_Variants.txt", dir.path() / "yitizi.txt", err), 0)
      << err;
  const std::string text = ReadAll(dir.path() / "yitizi.txt");
  EXPECT_EQ(text, kExpected);
  // The file reads back as the same groups.
  const std::vector<VariantGroup> groups = ParseVariantFile(text);
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0], (VariantGroup{0x4E00, 0x20000}));
}

TEST(BuildVariantsTest, ReadsBzip2Input) {
  TempDir dir;
  WriteAll(dir.path() / "Unihan_Variants.txt", kExtract);
  const std::string compress = "bzip2 -k '" + (dir.path() / "Unihan_Variants.txt").string() + "'";
  ASSERT_EQ(std::system(compress.c_str()), 0);
  std::string err;
  ASSERT_EQ(RunVariants(dir.path() / "Unihan_Variants.txt.bz2", dir.path() / "yitizi.txt", err), 0)
      << err;
  EXPECT_EQ(ReadAll(dir.path() / "yitizi.txt"), kExpected);

  // A damaged bzip2 file is an error, not a short variant file.
  std::string damaged = ReadAll(dir.path() / "Unihan_Variants.txt.bz2");
  damaged.resize(damaged.size() / 2);
  WriteAll(dir.path() / "damaged.bz2", damaged);
  EXPECT_EQ(RunVariants(dir.path() / "damaged.bz2", dir.path() / "y2.txt", err), 1);
  EXPECT_NE(err.find("damaged bzip2"), std::string::npos) << err;
}

TEST(BuildVariantsTest, MoreGroupsThanTheIndexHoldsIsAnError) {
  TempDir dir;
  std::string text;
  char line[64];
  for (unsigned i = 0; i < kMaxVariantGroups + 1; ++i) {
    std::snprintf(line, sizeof line, "U+%04X\tkZVariant\tU+%04X\n", 0x4E00 + 2 * i,
                  0x4E00 + 2 * i + 1);
    text += line;
  }
  WriteAll(dir.path() / "u.txt", text);
  std::string err;
  EXPECT_EQ(RunVariants(dir.path() / "u.txt", dir.path() / "yitizi.txt", err), 1);
  EXPECT_NE(err.find("11,936 variant groups; at most 11,935"), std::string::npos) << err;
}

TEST(BuildVariantsTest, RealUnihanDataStaysInsideTheLimit) {
  const fs::path unihan = "/usr/share/unicode/Unihan_Variants.txt.bz2";
  if (!fs::exists(unihan)) GTEST_SKIP() << unihan << " is missing (package unicode-data)";
  TempDir dir;
  std::string err;
  ASSERT_EQ(RunVariants(unihan, dir.path() / "yitizi.txt", err), 0) << err;
  const std::vector<VariantGroup> groups = ParseVariantFile(ReadAll(dir.path() / "yitizi.txt"));
  EXPECT_GT(groups.size(), 1000u);
  EXPECT_LE(groups.size(), kMaxVariantGroups);
  // 學 and 学 are one group.
  const bool joined = std::any_of(groups.begin(), groups.end(), [](const VariantGroup& g) {
    return std::find(g.begin(), g.end(), U'學') != g.end() &&
           std::find(g.begin(), g.end(), U'学') != g.end();
  });
  EXPECT_TRUE(joined);
}

}  // namespace
