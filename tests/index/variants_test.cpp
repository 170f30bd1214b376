// Variant groups: the variant file's line and field rules, group look-up and
// the expansion of a text into its variant forms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "index/index.h"
#include "support/storefixture.h"
#include "support/tempdir.h"

namespace {

// A CIndex whose groups come from the given variant file text.
class Variants {
 public:
  explicit Variants(std::string_view file) {
    EXPECT_TRUE(WriteFile(dir_.path() / "yitizi.txt", file));
    index_.LoadVariants(dir_.path());
  }
  CIndex& index() { return index_; }

 private:
  TempDir dir_;
  CIndex index_;
};

}  // namespace

TEST(ParseVariantFile, LineAndFieldRules) {
  const struct {
    const char* name;
    std::string file;
    std::vector<VariantGroup> groups;
  } cases[] = {
      {"one line", "4E7E,5E72,4E81", {{0x4E7E, 0x5E72, 0x4E81}}},
      {"empty file", "", {}},
      {"empty lines take no ordinal", "\n\n4E00\n\n4E01\n", {{0x4E00}, {0x4E01}}},
      {"CR LF line ends", "4E00,4E01\r\n4E02\r\n", {{0x4E00, 0x4E01}, {0x4E02}}},
      {"a line of only CR is the group of 0", "4E00\r\n\r\n4E01", {{0x4E00}, {0}, {0x4E01}}},
      {"empty fields are skipped", ",,4E00,,4E01,", {{0x4E00, 0x4E01}}},
      {"a line of only commas is an empty group", ",\n4E00", {{}, {0x4E00}}},
      {"leading white space", " \t\v\f4e00", {{0x4E00}}},
      {"signs", "+4E00,-1,-0x10", {{0x4E00, 0xFFFFFFFF, 0xFFFFFFF0}}},
      {"0x prefixes", "0x4E00,0X4e01", {{0x4E00, 0x4E01}}},
      {"no digits gives 0", "0x,0xZ,zz,-, ", {{0, 0, 0, 0, 0}}},
      {"reading stops at a non-digit", "4E00zz,4E01 4E02", {{0x4E00, 0x4E01}}},
      {"leading zeros do not overflow", "000000000000004E00", {{0x4E00}}},
      {"too large saturates",
       "FFFFFFFF,100000000,-100000000",
       {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}}},
      {"repeats stay", "4E00,4E00", {{0x4E00, 0x4E00}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseVariantFile(c.file), c.groups) << c.name;
}

TEST(FindVariantKey, FirstGroupHoldingTheCodePointWins) {
  Variants v("4E00,4E01\n4E02\n4E03\n4E04\n4E01,4E05\n");
  const struct {
    char32_t codePoint;
    std::optional<uint32_t> key;
  } cases[] = {
      {0x4E00, 88065}, {0x4E01, 88065}, {0x4E02, 88066}, {0x4E05, 88069}, {0x4E06, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(v.index().FindVariantKey(c.codePoint), c.key);
}

TEST(FindVariantKey, OrdinalsFollowNonEmptyLines) {
  Variants firstLineEmpty("\n4E00\n");
  EXPECT_EQ(firstLineEmpty.index().FindVariantKey(0x4E00), 88065u);

  Variants carriageReturnLine("4E00\r\n\r\n4E01\r\n");
  EXPECT_EQ(carriageReturnLine.index().FindVariantKey(0), 88066u);
  EXPECT_EQ(carriageReturnLine.index().FindVariantKey(0x4E01), 88067u);
}

TEST(FindVariantKey, GroupsBeyondTheKeySlotsAreUngrouped) {
  std::string file;
  for (uint32_t g = 0; g <= kMaxVariantGroups; ++g) {
    char line[16];
    std::snprintf(line, sizeof line, "%X\n", 0x4E00 + g);
    file += line;
  }
  Variants v(file);
  EXPECT_EQ(v.index().Variants().size(), kMaxVariantGroups + 1);
  EXPECT_EQ(v.index().FindVariantKey(0x4E00 + kMaxVariantGroups - 1), 99999u);
  EXPECT_EQ(v.index().FindVariantKey(0x4E00 + kMaxVariantGroups), std::nullopt);
  EXPECT_EQ(v.index().ExpandVariants(u"\u7CDF"), std::vector<std::u16string>{u"\u7CDF"});
}

TEST(LoadVariants, AMissingFileLeavesNoGroups) {
  TempDir dir;
  CIndex index;
  ASSERT_TRUE(WriteFile(dir.path() / "yitizi.txt", "4E00,4E01\n"));
  index.LoadVariants(dir.path());
  EXPECT_EQ(index.Variants().size(), 1u);
  std::filesystem::remove(dir.path() / "yitizi.txt");
  index.LoadVariants(dir.path());
  EXPECT_TRUE(index.Variants().empty());
  EXPECT_EQ(index.FindVariantKey(0x4E00), std::nullopt);
}

#ifndef _WIN32  // Windows has no FIFOs.
// A FIFO named yitizi.txt gives no groups at once instead of waiting for a
// writer.
TEST(LoadVariants, RegressionAFifoLeavesNoGroups) {
  TempDir dir;
  CIndex index;
  ASSERT_TRUE(WriteFile(dir.path() / "yitizi.txt", "4E00,4E01\n"));
  index.LoadVariants(dir.path());
  EXPECT_EQ(index.Variants().size(), 1u);
  std::filesystem::remove(dir.path() / "yitizi.txt");
  ASSERT_EQ(::mkfifo((dir.path() / "yitizi.txt").c_str(), 0600), 0);
  index.LoadVariants(dir.path());
  EXPECT_TRUE(index.Variants().empty());
  EXPECT_EQ(index.FindVariantKey(0x4E00), std::nullopt);
}
#endif

TEST(ExpandVariants, ListsEveryCombinationInOrder) {
  // Groups (A1 A2) = (乾 干), (B1 B2) = (国 國), (一 𠀀).
  Variants v("4E7E,5E72\n56FD,570B\n4E00,20000\n4E00,FFFFFFFF\n");
  const struct {
    std::u16string text;
    std::vector<std::u16string> forms;
  } cases[] = {
      {u"干国", {u"乾国", u"乾國", u"干国", u"干國"}},
      {u"干 国", {u"乾 国", u"乾 國", u"干 国", u"干 國"}},
      {u"漢字", {u"漢字"}},
      {u"", {}},
      {u"一", {u"一", u"\xD840\xDC00"}},
      {u"\xD840\xDC00", {u"一", u"\xD840\xDC00"}},
  };
  for (const auto& c : cases) EXPECT_EQ(v.index().ExpandVariants(c.text), c.forms);
}

// Forms are capped at 1,024: a character is expanded while the number of
// forms times its group size stays within the cap, otherwise it keeps its
// own form; later characters may still expand.
TEST(ExpandVariants, NumberOfFormsIsCapped) {
  std::string file;
  std::u16string twelve;
  for (int c = 0; c < 12; ++c) {  // twelve groups of four
    char line[64];
    const unsigned base = 0x4E00 + c * 4;
    std::snprintf(line, sizeof line, "%X,%X,%X,%X\n", base, base + 1, base + 2, base + 3);
    file += line;
    twelve += static_cast<char16_t>(base + 3);
  }
  file += "5000,5001,5002,5003,5004,5005,5006,5007\n";  // a group of eight
  Variants v(file);

  const std::vector<std::u16string> forms = v.index().ExpandVariants(twelve);
  ASSERT_EQ(forms.size(), 1024u);
  std::u16string first = twelve;
  for (int c = 0; c < 5; ++c) first[c] = static_cast<char16_t>(0x4E00 + c * 4);
  EXPECT_EQ(forms.front(), first);
  EXPECT_EQ(forms.back(), twelve);

  // Four groups of four (256 forms), then the group of eight (would make
  // 2,048: kept as it stands), then one more group of four (1,024).
  const std::u16string mixed = twelve.substr(0, 4) + u"\u5003" + twelve.substr(4, 1);
  const std::vector<std::u16string> capped = v.index().ExpandVariants(mixed);
  ASSERT_EQ(capped.size(), 1024u);
  for (const std::u16string& form : capped) EXPECT_EQ(form[4], u'\u5003');
  EXPECT_EQ(capped[0][5], static_cast<char16_t>(0x4E00 + 4 * 4));
  EXPECT_EQ(capped[1][5], static_cast<char16_t>(0x4E00 + 4 * 4 + 1));
}
