// morvane-build import-kanripo on the small texts of tests/fixtures/kanripo:
// the mapping of catalogue, title, edition, table of contents, page markers,
// notes and entities into source lines; the built collection naming its
// pages by their labels; the errors, each naming the file and line.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>

#include <sys/stat.h>

#include "index/index.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "collection/catalog.h"
#include "views/navigation.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const fs::path kFixtures = fs::path(MORVANE_SOURCE_DIR) / "tests" / "fixtures" / "kanripo";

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

TEST(ImportKanripo, MapsTextsIntoCatalogOrderWithLabelsNotesAndEntities) {
  TempDir dir;
  const fs::path out = dir.path() / "pages.jsonl";
  // The folder of texts, and the catalogue's overview for the class names.
  const ToolRun run = RunBuild({"import-kanripo", "--texts", kFixtures.string(), "--catalog",
                                (kFixtures / "catalog.org").string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");  // nothing in the fixtures is left unread
  const std::vector<json> lines = Lines(out);
  ASSERT_EQ(lines.size(), 7u);

  // Both texts are titled 論語: each adds its edition, 四部叢刊 from the 版本
  // table, CHANT by its code. The table of contents names volumes; an entry
  // that is only title and number does not.
  struct Page {
    const char* book;
    const char* volume;
    const char* label;  // "" for none
  };
  const Page pages[] = {{"論語（CHANT）", "〈學而〉第一", "1a"}, {"論語（CHANT）", "〈學而〉第一", "2a"},
                        {"論語（CHANT）", "〈為政〉第二", "1a"}, {"論語（四部叢刊）", "卷首", "1a"},
                        {"論語（四部叢刊）", "卷一", "1a"},     {"論語（四部叢刊）", "卷一", "1b"},
                        {"論語（四部叢刊）", "卷一", "2a"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["category"], "經部・四書類") << i;
    EXPECT_EQ(lines[i]["book"], pages[i].book) << i;
    EXPECT_EQ(lines[i]["volume"], pages[i].volume) << i;
    EXPECT_EQ(lines[i].value("label", ""), pages[i].label) << i;
    EXPECT_FALSE(lines[i].contains("firstPage")) << i;
  }

  // Headings, paragraphs ended by empty lines, line ends and ¶ gone, a
  // comment left out, a page marker inside a line.
  EXPECT_EQ(lines[0]["body"], json::parse(R"([{"h":"1 《學而篇第一》"},
      {"p":["1.1子曰：「學而時習之，不亦說乎？」"]}])"));
  EXPECT_EQ(lines[1]["body"], json::parse(R"([{"p":["1.2有子曰：其為人也孝弟。"]}])"));

  // Two-column notes read column by column, a note continued on the next
  // line joined into one, entities as glyph runs in text and in notes.
  EXPECT_EQ(lines[4]["body"], json::parse(R"([{"p":["論語學而第一",{"n":"凢十六章"},
      "子曰學而時習之不亦悦乎",{"n":"馬融曰子者男子之通稱謂孔子也"},"有朋自逺方来不亦樂乎",
      {"g":"KR0858"},"之憂",{"n":"力爲"},{"ng":"KR2005"},{"n":"之事也"}]}])"));
  EXPECT_EQ(lines[5]["body"], json::parse(R"([{"p":[{"n":"苞氏"},"曰巧言"]}])"));
  // A marker followed by nothing: the blank side stays a page.
  EXPECT_EQ(lines[6]["body"], json::array());

  // Built, the collection names its pages by their labels.
  const fs::path collection = dir.path() / "collection";
  const ToolRun build =
      RunBuild({"collection", "--source", out.string(), "--out", collection.string()});
  ASSERT_EQ(build.status, 0) << build.err;
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(collection / "qel.dir"));
  EXPECT_EQ(Citation(catalog, 5), u"《論語（四部叢刊）》卷一 1b");
  const ToolRun search = RunTool(MORVANE_BIN_DIR "/morvane-search",
                                 {"--data", collection.string(), "--tsv", "巧言"});
  ASSERT_EQ(search.status, 0) << search.err;
  EXPECT_NE(search.out.find("經部・四書類\t論語（四部叢刊）\t卷一\t1b\t1\t"), std::string::npos)
      << search.out;
  const ToolRun found = RunTool(MORVANE_BIN_DIR "/morvane-search",
                                {"--data", collection.string(), "--range", "1", "--json", "巧言"});
  ASSERT_EQ(found.status, 0) << found.err;
  const json result = json::parse(found.out)["results"][0];
  EXPECT_EQ(result["pageNumber"], 2);
  EXPECT_EQ(result["pageLabel"], "1b");
}

// Without the catalogue the branch comes from the ID and the class from the
// text's CAT property, for every text of the class alike (KR1h9002 has none
// and still stands under 四書類); a single text keeps its plain title.
TEST(ImportKanripo, WithoutCatalogueClassesComeFromTheTexts) {
  TempDir dir;
  const fs::path out = dir.path() / "pages.jsonl";
  ToolRun run = RunBuild({"import-kanripo", "--texts", (kFixtures / "KR1h9002").string(),
                          "--texts", (kFixtures / "KR1h9001").string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const json& line : Lines(out)) EXPECT_EQ(line["category"], "經部・四書類");

  run = RunBuild({"import-kanripo", "--texts", (kFixtures / "KR1h9002").string(), "--out",
                  out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<json> lines = Lines(out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0]["category"], "經部・KR1h");
  EXPECT_EQ(lines[0]["book"], "論語");
}

// A volume file laid out as the texts are, with body in place of its text.
std::string Volume(const std::string& body) {
  return "# -*- mode: mandoku-view -*-\n#+TITLE: 論語\n#+PROPERTY: BASEEDITION X\n" + body;
}

TEST(ImportKanripo, BrokenTextsNameFileAndLineAndLeaveNoOutput) {
  std::string manyPages;
  for (int i = 1; i <= 65536; ++i) manyPages += "<pb:KR1h9999_X_001-" + std::to_string(i) + "a>\n";
  struct Case {
    const char* what;
    std::string volume;  // "" for no volume file at all
    std::string message;
  };
  const std::string file = "KR1h9999_001.txt:";
  const std::vector<Case> cases = {
      {"no volume files", "", "not a Kanripo text (no volume files"},
      {"not UTF-8", Volume("<pb:KR1h9999_X_001-1a>\n\xB0\xA1\n"), file + "5: not UTF-8 text"},
      {"text before any title", "子曰\n#+TITLE: 論語\n", file + "1: text before any #+TITLE"},
      {"marker not closed", Volume("<pb:KR1h9999_X_001-1a\n"), file + "4: a marker opened with <"},
      {"note not closed", Volume("子曰(馬融/曰\n"), file + "4: a note opened with ( is not closed"},
      {"note closed twice", Volume("子曰)\n"), file + "4: a ) without a ("},
      {"note inside a note", Volume("(a(b))\n"), file + "4: a note opened inside a note"},
      {"page marker inside a note", Volume("(a<pb:KR1h9999_X_001-1b>b)\n"),
       file + "4: a page marker inside a note"},
      {"broken entity", Volume("子&KR0858曰\n"), file + "4: a & that starts no entity"},
      // Regression: C1 controls and DEL passed the import, and the build
      // then refused the source line instead of naming the file.
      {"C1 control character", Volume("子\xC2\x85曰\n"), file + "4: the line holds a control"},
      {"DEL", Volume("子\x7F曰\n"), file + "4: the line holds a control character"},
      {"empty page marker", Volume("<pb:>\n"), file + "4: a broken page marker"},
      {"too many pages", Volume(manyPages), file + "65539: more than 65,535 pages"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path text = dir.path() / "KR1h9999";
    fs::create_directories(text);
    if (!c.volume.empty()) WriteAll(text / "KR1h9999_001.txt", c.volume);
    const fs::path out = dir.path() / "pages.jsonl";
    WriteAll(out, "an earlier import\n");
    const ToolRun run =
        RunBuild({"import-kanripo", "--texts", text.string(), "--out", out.string()});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    // The earlier output stays; no partial one is left beside it.
    EXPECT_EQ(ReadAll(out), "an earlier import\n") << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "pages.jsonl.part")) << c.what;
  }

  TempDir dir;
  const ToolRun missing = RunBuild({"import-kanripo", "--texts", (dir.path() / "none").string(),
                                    "--out", (dir.path() / "p.jsonl").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none: no such folder"), std::string::npos) << missing.err;
  const ToolRun notCatalogue =
      RunBuild({"import-kanripo", "--texts", kFixtures.string(), "--catalog",
                (kFixtures / "README.md").string(), "--out", (dir.path() / "p.jsonl").string()});
  EXPECT_EQ(notCatalogue.status, 1);
  EXPECT_NE(notCatalogue.err.find("not the Kanripo catalogue's overview"), std::string::npos)
      << notCatalogue.err;
  EXPECT_FALSE(fs::exists(dir.path() / "p.jsonl"));
}

// An output that is no regular file (a device such as /dev/null, a pipe) is
// refused: the finished file was renamed into its place and replaced it.
TEST(ImportKanripo, RegressionOutputThatIsNoRegularFileStays) {
  TempDir dir;
  const fs::path pipe = dir.path() / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const ToolRun run = RunBuild({"import-kanripo", "--texts", (kFixtures / "KR1h9001").string(),
                                "--out", pipe.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("is not a regular file"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// Markup the importer does not know is reported with file and line, never
// dropped unseen; the import goes on.
TEST(ImportKanripo, UnknownMarkupIsReported) {
  TempDir dir;
  const fs::path text = dir.path() / "KR3a9999";
  fs::create_directories(text);
  WriteAll(text / "KR3a9999_001.txt", Volume("<pb:KR3a9999_X_001-1a>子<md:x>曰a/b\n"));
  const fs::path out = dir.path() / "pages.jsonl";
  const ToolRun run = RunBuild({"import-kanripo", "--texts", text.string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("KR3a9999_001.txt:4: unknown marker <md:x> left out"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("KR3a9999_001.txt:4: a / outside a note, kept as text"),
            std::string::npos)
      << run.err;
  const std::vector<json> lines = Lines(out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["category"], "子部・KR3a");
  EXPECT_EQ(lines[0]["volume"], "卷一");
  EXPECT_EQ(lines[0]["body"], json::parse(R"([{"p":["子曰a/b"]}])"));
}

}  // namespace
