// morvane-build import-poetry on a tiny corpus laid out like the package.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/files.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Runs morvane-build through the shell with stdout discarded and stderr written to err.txt beside
// the output, so err holds only this run's messages. It returns the exit code, or -1 if the
// process did not exit normally.
int RunImport(const fs::path& corpus, const fs::path& out, const std::string& extra,
              std::string& err) {
  const fs::path errFile = out.parent_path() / "err.txt";
  const std::string command =
      std::string("'" MORVANE_BIN_DIR "/morvane-build' import-poetry --corpus '") +
      corpus.string() + "' --out '" + out.string() + "' " + extra + " >/dev/null 2>'" +
      errFile.string() + "'";
  const int status = std::system(command.c_str());
  err = ReadAll(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A corpus with 論語 only: a short chapter and one with a paragraph of
// 1,000 characters.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir.path() / "dist" / "lunyu");
    std::string longParagraph;
    // Each piece is 8 CJK characters of 3 UTF-8 bytes. With 終 added, the paragraph is 100 × 8 + 1
    // = 801 characters.
    for (int i = 0; i < 100; ++i) longParagraph += "子曰學而時習之。";  // 8 characters each
    longParagraph += "終";
    nlohmann::json lunyu = nlohmann::json::array(
        {{{"chapter", "学而篇"}, {"paragraphs", {"子曰：学而时习之，不亦说乎？"}}},
         {{"chapter", "为政篇"}, {"paragraphs", {longParagraph, "为政以德"}}}});
    std::ofstream(dir.path() / "dist" / "lunyu" / "lunyu.json") << lunyu.dump();
  }

  // Reads the output as JSON Lines, one page object per line; a malformed line throws and fails
  // the test.
  std::vector<nlohmann::json> Lines(const fs::path& file) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(ReadAll(file));
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  TempDir dir;
};

TEST_F(ImportTest, LongTextContinuesOnTheNextPage) {
  std::string err;
  ASSERT_EQ(RunImport(dir.path() / "dist", dir.path() / "pages.jsonl", "--only 論語", err), 0)
      << err;
  const auto lines = Lines(dir.path() / "pages.jsonl");
  // The first chapter fills one page. The 801-character paragraph needs at least three pages of at
  // most 400 characters, so there are at least 4 lines.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0]["category"], "經");
  EXPECT_EQ(lines[0]["book"], "論語");
  EXPECT_EQ(lines[0]["volume"], "学而篇");
  EXPECT_EQ(lines[0]["title"], "論語・学而篇");
  EXPECT_EQ(lines[0]["body"][0]["h"], "学而篇");
  EXPECT_EQ(lines[0]["body"][1]["p"][0], "子曰：学而时习之，不亦说乎？");

  // The long paragraph is spread over pages of at most 400 characters, each
  // cut after a full stop, and nothing is lost.
  std::string joined;
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["volume"], "为政篇");
    size_t characters = 0;
    for (const auto& paragraph : lines[i]["body"]) {
      const std::string text = paragraph.contains("h") ? paragraph["h"].get<std::string>()
                                                       : paragraph["p"][0].get<std::string>();
      // Counts characters rather than bytes by skipping UTF-8 continuation bytes (top bits 10).
      // For example, 。 is E3 80 82 and counts once.
      for (unsigned char c : text) characters += (c & 0xC0) != 0x80;
      // Headings are counted against the 400-character limit but left out of joined, so a heading
      // repeated on each page does not inflate the total.
      if (paragraph.contains("p")) joined += text;
    }
    EXPECT_LE(characters, 400u);
  }
  // The text is 801 + 4 characters at 3 bytes each, 2415 bytes in all. Any lost or repeated text
  // would change this size.
  EXPECT_EQ(joined.size(), (100u * 8u + 1u + 4u) * 3u);
  // The first page of 为政篇 must end on the 3-byte full stop 。, which shows the cut falls after a
  // sentence.
  EXPECT_EQ(lines[1]["body"].back()["p"][0].get<std::string>().substr(
                lines[1]["body"].back()["p"][0].get<std::string>().size() - 3),
            "。");
  EXPECT_EQ(lines.back()["body"].back()["p"][0], "为政以德");
}

TEST_F(ImportTest, SameInputSameBytesAndClearErrors) {
  std::string err;
  ASSERT_EQ(RunImport(dir.path() / "dist", dir.path() / "a.jsonl", "--only 論語", err), 0) << err;
  // The same err string is reused; each run overwrites err.txt.
  ASSERT_EQ(RunImport(dir.path() / "dist", dir.path() / "b.jsonl", "--only 論語", err), 0) << err;
  EXPECT_EQ(ReadAll(dir.path() / "a.jsonl"), ReadAll(dir.path() / "b.jsonl"));

  // An unknown book name fails with exit code 1 before any file is read.
  EXPECT_EQ(RunImport(dir.path() / "dist", dir.path() / "c.jsonl", "--only 論衡", err), 1);
  EXPECT_NE(err.find("unknown book 論衡"), std::string::npos) << err;
  // 詩經's file is missing from this corpus; no output is left behind.
  EXPECT_EQ(RunImport(dir.path() / "dist", dir.path() / "d.jsonl", "--only 詩經", err), 1);
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
  // Neither the output nor a .part file may remain after a failed run.
  EXPECT_FALSE(fs::exists(dir.path() / "d.jsonl"));
  EXPECT_FALSE(fs::exists(dir.path() / "d.jsonl.part"));
}

// A numbered file whose number is too large for a volume is passed over.
TEST_F(ImportTest, RegressionHugeFileNumberIsSkipped) {
  const fs::path folder = dir.path() / "dist" / "yudingquantangshi" / "json";
  fs::create_directories(folder);
  const nlohmann::json poems = nlohmann::json::array(
      {{{"title", "靜夜思"}, {"author", "李白"}, {"paragraphs", {"床前明月光"}}}});
  std::ofstream(folder / "1.json") << poems.dump();
  // This number exceeds the 64-bit range, and 3000000000 exceeds a signed 32-bit int.
  std::ofstream(folder / "99999999999999999999.json") << poems.dump();
  std::ofstream(folder / "3000000000.json") << poems.dump();
  std::string err;
  ASSERT_EQ(RunImport(dir.path() / "dist", dir.path() / "p.jsonl", "--only 御定全唐詩", err), 0)
      << err;
  const auto lines = Lines(dir.path() / "p.jsonl");
  ASSERT_FALSE(lines.empty());
  // Every page must come from 卷一, so only 1.json contributed and the oversized numbers were
  // skipped rather than wrapped into another volume.
  for (const auto& line : lines) EXPECT_EQ(line["volume"], "卷一");
}

}  // namespace
