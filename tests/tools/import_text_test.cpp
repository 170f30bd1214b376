// morvane-build import-text: the folder layout, page splitting and labels,
// and the encodings: recognised and converted, or refused with the file
// named, never read as mojibake.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include "plaintext.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

ToolRun RunBuild(const std::vector<std::string>& args) {
  return RunTool(MORVANE_BIN_DIR "/morvane-build", args);
}

std::vector<json> Lines(const fs::path& file) {
  std::vector<json> lines;
  std::istringstream in(ReadAll(file));
  std::string line;
  while (std::getline(in, line)) lines.push_back(json::parse(line));
  return lines;
}

const char kAnalects[] =
    "子曰：學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？人不知而不慍，不亦君子乎？";

// The same sentence in three legacy encodings, and a Japanese one.
const char kGb18030[] =
    "\xd7\xd3\xd4\xbb\xa3\xba\x8c\x57\xb6\xf8\x95\x72\xc1\x95\xd6\xae\xa3\xac\xb2\xbb\xd2\xe0\xd5"
    "\x66\xba\xf5\xa3\xbf\xd3\xd0\xc5\xf3\xd7\xd4\xdf\x68\xb7\xbd\x81\xed\xa3\xac\xb2\xbb\xd2\xe0"
    "\x98\xb7\xba\xf5\xa3\xbf\xc8\xcb\xb2\xbb\xd6\xaa\xb6\xf8\xb2\xbb\x91\x43\xa3\xac\xb2\xbb\xd2"
    "\xe0\xbe\xfd\xd7\xd3\xba\xf5\xa3\xbf";
const char kBig5[] =
    "\xa4\x6c\xa4\xea\xa1\x47\xbe\xc7\xa6\xd3\xae\xc9\xb2\xdf\xa4\xa7\xa1\x41\xa4\xa3\xa5\xe7\xbb"
    "\xa1\xa5\x47\xa1\x48\xa6\xb3\xaa\x42\xa6\xdb\xbb\xb7\xa4\xe8\xa8\xd3\xa1\x41\xa4\xa3\xa5\xe7"
    "\xbc\xd6\xa5\x47\xa1\x48\xa4\x48\xa4\xa3\xaa\xbe\xa6\xd3\xa4\xa3\xb7\x59\xa1\x41\xa4\xa3\xa5"
    "\xe7\xa7\x67\xa4\x6c\xa5\x47\xa1\x48";
const char kShiftJis[] =
    "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81"
    "\x42\x8a\xbf\x8e\x9a\x82\xc6\x82\xa9\x82\xc8\x82\xc5\x8f\x91\x82\xa9\x82\xea\x82\xc4\x82\xa2"
    "\x82\xdc\x82\xb7\x81\x42";

TEST(ImportText, EncodingsAreRecognisedOrRefusedWithTheFileNamed) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* encoding;  // null: refused
    std::string text;      // the UTF-8 text, or a piece of the message
  };
  const std::vector<Case> cases = {
      {"UTF-8", kAnalects, "UTF-8", kAnalects},
      {"UTF-8 with a byte order mark", std::string("\xEF\xBB\xBF") + kAnalects, "UTF-8", kAnalects},
#ifdef MORVANE_HAVE_ICONV
      {"GB18030", kGb18030, "GB18030", kAnalects},
      {"Big5", kBig5, "Big5", kAnalects},
      {"Shift_JIS", kShiftJis, "Shift_JIS",
       "これは日本語の文章です。漢字とかなで書かれています。"},
      {"UTF-16", std::string("\xFF\xFE\x50\x5B\xF0\x66", 6), "UTF-16", "子曰"},
      // Latin-1 bytes: every double-byte reading gives rare characters, or
      // none at all.
      {"Latin-1", "caf\xe9 na\xefve r\xe9sum\xe9 \xe0 la fa\xe7on", nullptr, "vol.txt: not UTF-8"},
#else
      {"GB18030", kGb18030, nullptr, "vol.txt: not UTF-8 text (this build reads UTF-8 only)"},
#endif
  };
  for (const Case& c : cases) {
    std::string utf8, encoding, error;
    const bool read = DecodeTextFile(c.bytes, "vol.txt", utf8, encoding, error);
    if (c.encoding == nullptr) {
      EXPECT_FALSE(read) << c.what;
      EXPECT_NE(error.find(c.text), std::string::npos) << c.what << ": " << error;
      continue;
    }
    ASSERT_TRUE(read) << c.what << ": " << error;
    EXPECT_EQ(encoding, c.encoding) << c.what;
    EXPECT_EQ(utf8, c.text) << c.what;
  }
}

TEST(ImportText, LayoutPagesAndLabels) {
  TempDir dir;
  const fs::path root = dir.path() / "藏書";
  fs::create_directories(root / "經" / "論語");
  fs::create_directories(root / "經" / "孟子");
  fs::create_directories(root / "史" / "史記");
  // Page markers with and without a label; the text before the first is a
  // page of its own.
  WriteAll(root / "經" / "論語" / "卷2.txt", "序\n<pb:1a>\n學而\n\n時習之\n  <pb>  \n不亦說乎\n");
  // A form feed inside a line: the rest is on the next page.
  WriteAll(root / "經" / "論語" / "卷10.txt", "為政以德\f譬如北辰\r\n");
  WriteAll(root / "經" / "論語" / "notes.doc", "not text");
  // Neither: pages of about 400 characters, a paragraph that does not fit
  // on the next page.
  std::string longText;
  for (int i = 0; i < 30; ++i) longText += "孟子見梁惠王王曰叟不遠千里而來亦將有以利吾國乎";  // 24
  WriteAll(root / "經" / "孟子" / "梁惠王.txt", "短\n" + longText + "\n");
  WriteAll(root / "史" / "史記" / "本紀.txt", std::string(kBig5) + "\n");

  const fs::path out = dir.path() / "pages.jsonl";
  const ToolRun run = RunBuild({"import-text", "--root", root.string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("notes.doc: not a .txt file, left out"), std::string::npos) << run.err;
  const std::vector<json> lines = Lines(out);

  struct Page {
    const char* category;
    const char* book;
    const char* volume;
    const char* label;
    const char* body;
  };
  // Categories and books in name order, volumes in natural order (卷2
  // before 卷10).
  const std::vector<Page> pages = {
      {"史", "史記", "本紀", "", R"([{"p":["子曰：學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？人不知而不慍，不亦君子乎？"]}])"},
      {"經", "孟子", "梁惠王", "", R"([{"p":["短"]}])"},
      {"經", "孟子", "梁惠王", "", ""},
      {"經", "孟子", "梁惠王", "", ""},
      {"經", "論語", "卷2", "", R"([{"p":["序"]}])"},
      {"經", "論語", "卷2", "1a", R"([{"p":["學而"]},{"p":["時習之"]}])"},
      {"經", "論語", "卷2", "", R"([{"p":["不亦說乎"]}])"},
      {"經", "論語", "卷10", "", R"([{"p":["為政以德"]}])"},
      {"經", "論語", "卷10", "", R"([{"p":["譬如北辰"]}])"},
  };
  ASSERT_EQ(lines.size(), pages.size());
  std::string joined;
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(lines[i]["category"], pages[i].category) << i;
    EXPECT_EQ(lines[i]["book"], pages[i].book) << i;
    EXPECT_EQ(lines[i]["volume"], pages[i].volume) << i;
    EXPECT_EQ(lines[i].value("label", ""), pages[i].label) << i;
    if (*pages[i].body) {
      EXPECT_EQ(lines[i]["body"], json::parse(pages[i].body)) << i;
    }
    if (i == 2 || i == 3) joined += lines[i]["body"][0]["p"][0].get<std::string>();
  }
  EXPECT_EQ(joined, longText);  // cut at 400 characters, nothing lost

  // One level less: the books lie in the root, named after it.
  const fs::path flat = dir.path() / "文庫";
  fs::create_directories(flat / "詩經");
  WriteAll(flat / "詩經" / "國風.txt", "關關雎鳩\n");
  ASSERT_EQ(RunBuild({"import-text", "--root", flat.string(), "--out", out.string()}).status, 0);
  EXPECT_EQ(Lines(out).at(0)["category"], "文庫");
}

TEST(ImportText, BrokenFoldersAndFilesGiveClearErrors) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
  };
  std::string manyPages;
  for (int i = 0; i < 65536; ++i) manyPages += "字\f";
  const std::vector<Case> cases = {
      {"no volume files", {}, "no volume files"},
      {"file in the root", {{"a.txt", "x"}}, "a.txt: a volume file outside a book folder"},
      {"mixed depths",
       {{"b/v.txt", "x"}, {"c/d/v.txt", "x"}},
       "c: the layout mixes ROOT/book/volume.txt and ROOT/category/book/volume.txt"},
      {"folder in a book", {{"c/b/v.txt", "x"}, {"c/b/deeper/v.txt", "x"}}, "a folder inside a book"},
      {"control character", {{"b/v.txt", "子\x07曰"}}, "v.txt:1: the line holds a control character"},
      // Regression: a C1 control passed the import, and the build then
      // refused the source line instead of naming the file.
      {"C1 control character", {{"b/v.txt", "子\n\xC2\x85"}}, "v.txt:2: the line holds a control"},
      {"long label", {{"b/v.txt", "<pb:123456789012345678901234567890123>\n"}},
       "v.txt:1: a page label longer than 32"},
      {"too many pages", {{"b/v.txt", manyPages}}, "v.txt:1: more than 65,535 pages"},
#ifdef MORVANE_HAVE_ICONV
      {"undecidable encoding", {{"b/v.txt", "caf\xe9 na\xefve"}}, "v.txt: not UTF-8"},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path root = dir.path() / "root";
    fs::create_directories(root);
    for (const auto& [name, bytes] : c.files) {
      fs::create_directories((root / name).parent_path());
      WriteAll(root / name, bytes);
    }
    const fs::path out = dir.path() / "pages.jsonl";
    const ToolRun run = RunBuild({"import-text", "--root", root.string(), "--out", out.string()});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "pages.jsonl.part")) << c.what;
  }
}

}  // namespace
