// The goals of the variant option with the variant file that
// scripts/prepare-demo builds (every installed source): the common Japanese
// new/old-form pairs and simplified/traditional pairs of
// tests/fixtures/variant-pairs.txt fold in both directions, and the words
// a Japanese input method produces find the pages of their old forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "index/index.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "text/codeconverter.h"
#include "variantbuild.h"

namespace fs = std::filesystem;

namespace {

bool SourcesInstalled() {
  return fs::exists(kDebianUnihan) &&
         fs::exists(std::string(kDebianOpenCC) + "/STCharacters.ocd2") &&
         fs::exists(kDebianKanjidic);
}

// The pairs of each section of the fixture.
std::map<std::string, std::vector<std::u32string>> ReadPairs() {
  std::map<std::string, std::vector<std::u32string>> sections;
  std::istringstream in(ReadAll(fs::path(MORVANE_SOURCE_DIR) / "tests/fixtures/variant-pairs.txt"));
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    while (fields >> field) {
      std::u16string units;
      EXPECT_TRUE(Utf8ToUtf16(field, units)) << field;
      std::u32string pair;
      for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
          c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        pair.push_back(c);
      }
      EXPECT_EQ(pair.size(), 2u) << field;
      if (pair.size() == 2 && pair[0] != pair[1]) sections[section].push_back(pair);
    }
  }
  return sections;
}

class VariantGoalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SourcesInstalled()) GTEST_SKIP() << "unicode-data, libopencc-data or kanjidic-xml missing";
    VariantBuildOptions options;  // every installed source, as prepare-demo builds it
    options.out = dir.path() / "yitizi.txt";
    size_t groups = 0;
    std::string error;
    ASSERT_TRUE(BuildVariantFile(
        options, [](const std::string&) {}, groups, error))
        << error;
  }
  TempDir dir;
};

TEST_F(VariantGoalsTest, CommonPairsFoldInBothDirections) {
  VariantTable table;
  table.Assign(ParseVariantFile(ReadAll(dir.path() / "yitizi.txt")));
  const auto sections = ReadPairs();
  ASSERT_EQ(sections.size(), 2u);
  for (const auto& [name, pairs] : sections) {
    // A search looks a character up in its first group, and the index lists
    // every member under the group: the pair folds both ways exactly when
    // both characters have the same group key.
    size_t folded = 0;
    std::string missed;
    for (const std::u32string& pair : pairs) {
      const auto a = table.FindKey(pair[0]);
      const auto b = table.FindKey(pair[1]);
      if (a && b && *a == *b) {
        ++folded;
      } else {
        std::u16string text;
        AppendUtf16(pair[0], text);
        AppendUtf16(pair[1], text);
        missed += Utf16ToUtf8Replacing(text) + " ";
      }
    }
    EXPECT_GE(folded * 100, pairs.size() * 99)
        << name << ": " << folded << " of " << pairs.size() << " fold; missed " << missed;
  }
}

TEST_F(VariantGoalsTest, JapaneseInputFindsTheOldFormsPages) {
  // One page per form; a search for either form lists the other's page.
  const std::vector<std::pair<std::u16string, std::u16string>> words = {
      {u"楽", u"樂"},     {u"経", u"經"}, {u"読書", u"讀書"}, {u"仏", u"佛"},
      {u"戦争", u"戰爭"}, {u"帰", u"歸"}, {u"気", u"氣"},     {u"辺", u"邊"},
      {u"覚", u"覺"},     {u"経", u"经"}, {u"読書", u"读书"}};
  std::string source;
  for (const auto& [typed, stored] : words) {
    source += R"({"category":"c","book":"b","volume":"v","body":[{"p":[")" +
              Utf16ToUtf8Replacing(stored) + "\"]}]}\n";
  }
  WriteAll(dir.path() / "pages.jsonl", source);
  const ToolRun built = RunTool(
      MORVANE_BIN_DIR "/morvane-build",
      {"collection", "--source", (dir.path() / "pages.jsonl").string(), "--variants",
       (dir.path() / "yitizi.txt").string(), "--out", (dir.path() / "collection").string()});
  ASSERT_EQ(built.status, 0) << built.err;
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path() / "collection", u"Index", 0));
  for (size_t page = 0; page < words.size(); ++page) {
    for (std::u16string keyword : {words[page].first, words[page].second}) {
      index.Search(index.MakeQuery(keyword, true), false);
      const auto& found = index.GetHitList().hitDocuments;
      EXPECT_NE(std::find(found.begin(), found.end(), page), found.end())
          << Utf16ToUtf8Replacing(keyword) << " does not find page " << page;
    }
  }
}

}  // namespace
