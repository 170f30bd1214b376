// morvane-build variants: variant groups from Unihan data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "index/variants.h"
#include "support/files.h"
#include "variantmerge.h"
#include "variantsources.h"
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

// The other sources, each read on its own and through the command.
namespace {

ToolRun RunBuildTool(const std::vector<std::string>& args) {
  return RunTool(MORVANE_BIN_DIR "/morvane-build", args);
}

// The group holding c, or an empty one.
VariantGroup GroupOf(const std::vector<VariantGroup>& groups, char32_t c) {
  for (const VariantGroup& group : groups) {
    if (std::find(group.begin(), group.end(), c) != group.end()) return group;
  }
  return {};
}

TEST(VariantSourcesTest, OpenCCTextFormKeepsCharactersAndSkipsPhrases) {
  // A one-to-many entry gives a pair per value; phrases (keys or values of
  // several characters) give none; CR LF does no harm.
  std::vector<VariantPair> pairs;
  std::string error;
  ASSERT_TRUE(OpenCCTextPairs("両\t兩 輛\r\n芸\t藝 芸\n一丁\t一丁\n發\t发 發展\n\n", pairs, error))
      << error;
  EXPECT_EQ(pairs, (std::vector<VariantPair>{
                       {U'両', U'兩'}, {U'両', U'輛'}, {U'芸', U'藝'}, {U'發', U'发'}}));
  EXPECT_FALSE(OpenCCTextPairs("ok\t\xE6\n", pairs, error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

TEST(VariantSourcesTest, KanjidicVariantsResolveThroughTheFilesOwnCodes) {
  // 気 names 氣 by its JIS X 0208 code; a ucs reference names a code point;
  // a dictionary-number reference names no character.
  const char xml[] =
      "<kanjidic2><character><literal>気</literal><codepoint>"
      "<cp_value cp_type=\"ucs\">6c17</cp_value><cp_value cp_type=\"jis208\">1-21-04</cp_value>"
      "</codepoint><misc><variant var_type=\"jis208\">1-61-70</variant>"
      "<variant var_type=\"nelson_c\">2480</variant></misc></character>\n"
      "<character><literal>氣</literal><codepoint>"
      "<cp_value cp_type=\"jis208\">1-61-70</cp_value></codepoint></character>\n"
      "<character><literal>仏</literal><misc><variant var_type=\"ucs\">4f5b</variant></misc>"
      "</character></kanjidic2>";
  size_t unresolved = 0;
  EXPECT_EQ(KanjidicPairs(xml, unresolved),
            (std::vector<VariantPair>{{U'気', U'氣'}, {U'仏', U'佛'}}));
  EXPECT_EQ(unresolved, 1u);
}

TEST(VariantSourcesTest, ExtraTableLinesAreGroups) {
  std::vector<VariantPair> pairs;
  std::string error;
  ASSERT_TRUE(ExtraTablePairs("# my texts\n爲 為 U+7232\n峯峰  # mountain\n\n灋\n", pairs, error))
      << error;
  EXPECT_EQ(pairs, (std::vector<VariantPair>{{U'爲', U'為'}, {U'峯', U'峰'}}));
  EXPECT_FALSE(ExtraTablePairs("峯 峰\nabc\n", pairs, error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_FALSE(ExtraTablePairs("U+12\n", pairs, error));
}

TEST(VariantSourcesTest, MergeJoinsAcrossSourcesAndCountsWhatItDid) {
  VariantMerge merge;
  const VariantSourceFigures first = merge.Add("a", {{U'发', U'發'}, {U'干', U'乾'}});
  EXPECT_EQ(first.newGroups, 2u);
  // 髮 joins 发's group; 發 and 干 merge two groups; a pair twice is folded.
  const VariantSourceFigures second =
      merge.Add("b", {{U'发', U'髮'}, {U'發', U'干'}, {U'髮', U'發'}, {U'x', U'x'}});
  EXPECT_EQ(second.pairs, 3u);
  EXPECT_EQ(second.added, 1u);
  EXPECT_EQ(second.merged, 1u);
  EXPECT_EQ(second.alreadyFolded, 1u);
  const std::vector<VariantGroup> groups = merge.Groups();
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0], (VariantGroup{U'乾', U'发', U'干', U'發', U'髮'}));  // ascending
}

TEST(BuildVariantsTest, LayersTheNamedSourcesAndTheExtraTable) {
  TempDir dir;
  WriteAll(dir.path() / "Unihan_Variants.txt", kExtract);
  fs::create_directory(dir.path() / "opencc");
  WriteAll(dir.path() / "opencc" / "JPVariants.txt", "學\t学\n經\t経\n");
  WriteAll(dir.path() / "opencc" / "STCharacters.txt", "经\t經\n");
  WriteAll(dir.path() / "mine.txt", "為 爲\n");
  const ToolRun run = RunBuildTool(
      {"variants", "--unihan", (dir.path() / "Unihan_Variants.txt").string(), "--opencc",
       (dir.path() / "opencc").string(), "--extra", (dir.path() / "mine.txt").string(), "--out",
       (dir.path() / "yitizi.txt").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // Each source's line, a missing table named, the sizes and the largest.
  // STCharacters comes first: 经 and 經 are a new group that JPVariants'
  // 経 joins.
  EXPECT_NE(run.out.find("opencc JPVariants: 2 pairs: 0 new groups, 1 characters added to a "
                         "group, 0 groups merged, 1 already folded"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("opencc TSCharacters: not in"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("group sizes: 2: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("largest groups: "), std::string::npos) << run.out;
  const std::vector<VariantGroup> groups = ParseVariantFile(ReadAll(dir.path() / "yitizi.txt"));
  EXPECT_EQ(GroupOf(groups, U'経'), (VariantGroup{U'経', U'經', U'经'}));  // ascending
  EXPECT_EQ(GroupOf(groups, U'爲'), (VariantGroup{U'為', U'爲'}));
  EXPECT_EQ(GroupOf(groups, U'学'), (VariantGroup{U'学', U'學'}));

  // A folder without any table is an error, and the file stays.
  fs::create_directory(dir.path() / "empty");
  const ToolRun empty = RunBuildTool({"variants", "--opencc", (dir.path() / "empty").string(),
                                      "--out", (dir.path() / "yitizi.txt").string()});
  EXPECT_EQ(empty.status, 1);
  EXPECT_NE(empty.err.find("holds none of OpenCC's character tables"), std::string::npos)
      << empty.err;
  EXPECT_EQ(ParseVariantFile(ReadAll(dir.path() / "yitizi.txt")), groups);
}

}  // namespace
