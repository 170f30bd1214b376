// morvane-build library and morvane-search over a library folder: a source
// too large for one collection split along its catalog, the members built
// and searched as one, and the errors that name their file and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "collection/library.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

ToolRun RunBuild(const std::vector<std::string>& args) {
  return RunTool(MORVANE_BIN_DIR "/morvane-build", args);
}

std::string Line(const char* category, const char* book, const char* volume, const char* text,
                 const char* extra = "") {
  return std::string(R"({"category":")") + category + R"(","book":")" + book + R"(","volume":")" +
         volume + "\"" + extra + R"(,"body":[{"p":[")" + text + "\"]}]}\n";
}

// 經 needs 8 catalog records (itself, 論語 with two volumes, 孟子, 大學);
// 史 needs 3. With at most 6 a member, 經 is split after 孟子.
std::string JingSource() {
  return Line("經", "論語", "學而", "子曰學而時習之") + Line("經", "論語", "學而", "不亦說乎之") +
         "\n" + Line("經", "論語", "爲政", "爲政以德之", R"(,"firstPage":12)") +
         Line("經", "孟子", "梁惠王", "孟子見梁惠王之") + Line("經", "大學", "大學", "大學之道");
}
std::string ShiSource() { return Line("史", "史記", "本紀", "黄帝者少典之子"); }

class LibraryTool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteAll(Jing(), JingSource());
    WriteAll(Shi(), ShiSource());
    WriteAll(dir_->path() / "all.jsonl", JingSource() + ShiSource());
    ToolRun run = RunBuild({"library", "--pages", Jing().string(), "--pages", Shi().string(),
                            "--out", Library().string(), "--max-records", "6"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("member 3 of 3: 003 史"), std::string::npos) << run.err;
    run = RunBuild({"collection", "--source", (dir_->path() / "all.jsonl").string(), "--out",
                    Plain().string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path Jing() { return dir_->path() / "jing.jsonl"; }
  static fs::path Shi() { return dir_->path() / "shi.jsonl"; }
  static fs::path Library() { return dir_->path() / "library"; }
  static fs::path Plain() { return dir_->path() / "plain"; }

  static ToolRun Search(const fs::path& data, std::vector<std::string> args) {
    args.insert(args.begin(), {"--data", data.string()});
    return RunTool(MORVANE_BIN_DIR "/morvane-search", args);
  }

  static TempDir* dir_;
};

TempDir* LibraryTool::dir_ = nullptr;

// The lines after the export's two header lines, with the first column cut
// off when cut is set.
std::vector<std::string> Rows(const std::string& tsv, bool cut) {
  std::vector<std::string> rows;
  size_t start = 0;
  for (int line = 0; start < tsv.size(); ++line) {
    const size_t end = tsv.find('\n', start);
    std::string row = tsv.substr(start, end - start);
    start = end + 1;
    if (line < 2) continue;
    rows.push_back(cut ? row.substr(row.find('\t') + 1) : row);
  }
  return rows;
}

}  // namespace

TEST_F(LibraryTool, SplitsACategoryBetweenItsBooksAndWritesTheLibraryFile) {
  EXPECT_EQ(ReadAll(Library() / kLibraryFileName),
            "morvane-library 1\n001\t經 1\n002\t經 2\n003\t史\n");
  ::Library library;
  ASSERT_TRUE(library.Open(Library())) << DescribeLibraryError(Library(), library.Error());
  ASSERT_EQ(library.MemberCount(), 3u);
  // 經 1 holds 論語 and 孟子 with their category: 1 + 3 + 2 records.
  EXPECT_EQ(library.MemberCollection(0).Catalog().NextRecord() - 1, 6);
  EXPECT_EQ(library.MemberCollection(1).Catalog().Root().children[0]->children[0]->name, u"大學");
  EXPECT_EQ(library.MemberCollection(2).Index().GetHeaderValue(), 1);
  // The page numbers of the source stay: 爲政 begins at page 12.
  EXPECT_EQ(library.MemberCollection(0).Catalog().Record(4)->curFileName, 12);
  // Nothing beside the library is left from the build.
  for (const auto& entry : fs::directory_iterator(dir_->path())) {
    EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos);
  }
}

TEST_F(LibraryTool, SearchesTheMembersAsTheWholeCollectionIsSearched) {
  // The same rows, in the same order, as the one collection of all pages:
  // each row with its member in front.
  const ToolRun plain = Search(Plain(), {"--tsv", "之"});
  const ToolRun library = Search(Library(), {"--tsv", "之"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(library.status, 0) << library.err;
  EXPECT_EQ(Rows(library.out, true), Rows(plain.out, false));
  EXPECT_NE(library.out.find("collection\tcategory\tbook"), std::string::npos);
  EXPECT_EQ(Rows(library.out, false).back().substr(0, 4), "史\t") << library.out;

  const nlohmann::json all = nlohmann::json::parse(Search(Library(), {"--json", "之"}).out);
  const nlohmann::json whole = nlohmann::json::parse(Search(Plain(), {"--json", "之"}).out);
  EXPECT_EQ(all["documents"], whole["documents"]);
  EXPECT_EQ(all["places"], whole["places"]);
  std::string members;
  for (const auto& result : all["results"]) {
    members += result["member"].get<std::string>() + ":" +
               std::to_string(result["recordIndex"].get<int>()) + " ";
  }
  EXPECT_EQ(members, "001:0 001:1 001:2 001:3 002:0 003:0 ");
  EXPECT_EQ(all["results"][4]["collection"], "經 2");

  // Plain lines: the member, then the columns of a range search.
  const ToolRun text = Search(Library(), {"孟子"});
  EXPECT_EQ(text.out,
            "001\t3\t1\tc1\\b2\\v1\\1.htm\t經\t孟子\t梁惠王\t1\n全部で 1 頁で、1 箇所でした。\n");
}

TEST_F(LibraryTool, RangesAddressAMemberOrABranchOfOne) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* expected;  // in stdout (status 0) or stderr
  };
  const Case cases[] = {
      {{"--range", "003", "之"}, 0, "全部で 1 頁で、1 箇所でした。"},
      {{"--range", "001/4", "之"}, 0, "爲政\t12\n全部で 1 頁で、1 箇所でした。"},
      {{"--range", "001/2", "--tsv", "之"}, 0, "range\t經 1/論語\n"},
      {{"--range", "004", "之"}, 2, "no member \"004\" in the library (members: 001 002 003)"},
      {{"--range", "001/7", "之"}, 2, "no catalog record 7 in \"001\" (records 1 to 6)"},
      {{"--range", "001/0", "之"}, 2, "is no address"},
      {{"--range", "../plain", "之"}, 2, "no member \"..\""},
      {{"--range", "001", "--range", "002", "之"}, 2, "takes one range"},
      {{"--compose", "003/0", "黄帝"}, 0, "黄帝"},
      {{"--compose", "003", "黄帝"}, 2, "names no page"},
      {{"--compose", "003/5", "黄帝"}, 2, "no record 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const ToolRun run = Search(Library(), c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.expected), std::string::npos)
        << run.out << run.err;
  }
  // A plain collection's ranges stay record numbers.
  const ToolRun plain = Search(Plain(), {"--range", "001/3", "之"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_NE(plain.err.find("\"001/3\" is not a number"), std::string::npos) << plain.err;
}

TEST_F(LibraryTool, DistributionAndCatalogPutTheMembersFirst) {
  ToolRun run = Search(Library(), {"--distribution", "之"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "level\tname\tpages\tplaces\tcharacters\trate\n"
            "1\t經 1\t4\t4\t24\t1666.67\n"
            "2\t經\t4\t4\t24\t1666.67\n"
            "3\t論語\t3\t3\t17\t1764.71\n"
            "4\t學而\t2\t2\t12\t1666.67\n"
            "4\t爲政\t1\t1\t5\t2000.00\n"
            "3\t孟子\t1\t1\t7\t1428.57\n"
            "4\t梁惠王\t1\t1\t7\t1428.57\n"
            "1\t經 2\t1\t1\t4\t2500.00\n"
            "2\t經\t1\t1\t4\t2500.00\n"
            "3\t大學\t1\t1\t4\t2500.00\n"
            "4\t大學\t1\t1\t4\t2500.00\n"
            "1\t史\t1\t1\t7\t1428.57\n"
            "2\t史\t1\t1\t7\t1428.57\n"
            "3\t史記\t1\t1\t7\t1428.57\n"
            "4\t本紀\t1\t1\t7\t1428.57\n");
  // One member: its rows alone, the member still first.
  run = Search(Library(), {"--distribution", "--range", "002", "之"});
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1),
            "1\t經 "
            "2\t1\t1\t4\t2500.00\n2\t經\t1\t1\t4\t2500.00\n3\t大學\t1\t1\t4\t2500."
            "00\n4\t大學\t1\t1\t4\t2500.00\n");

  // Members without hits have no rows.
  run = Search(Library(), {"--distribution", "黄帝"});
  EXPECT_EQ(run.out,
            "level\tname\tpages\tplaces\tcharacters\trate\n"
            "1\t史\t1\t1\t7\t1428.57\n"
            "2\t史\t1\t1\t7\t1428.57\n"
            "3\t史記\t1\t1\t7\t1428.57\n"
            "4\t本紀\t1\t1\t7\t1428.57\n");

  run = Search(Library(), {"--catalog", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json catalog = nlohmann::json::parse(run.out);
  ASSERT_EQ(catalog["members"].size(), 3u);
  EXPECT_EQ(catalog["members"][1]["member"], "002");
  EXPECT_EQ(catalog["members"][1]["records"], 3);
  EXPECT_EQ(catalog["members"][1]["catalog"][0]["children"][0]["name"], "大學");
}

TEST(LibraryBuild, ErrorsNameTheFileAndLineAndLeaveNoLibraryBehind) {
  TempDir dir;
  const fs::path good = dir.path() / "good.jsonl";
  const fs::path bad = dir.path() / "bad.jsonl";
  const fs::path out = dir.path() / "out";
  WriteAll(good, JingSource());
  WriteAll(bad, ShiSource() + "{\"category\":\"史\"}\n");
  ToolRun run = RunBuild(
      {"library", "--pages", good.string(), "--pages", bad.string(), "--out", out.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(bad.string() + ": line 2"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));

  // A book that needs more records than a member holds is not split.
  run =
      RunBuild({"library", "--pages", good.string(), "--out", out.string(), "--max-records", "4"});
  EXPECT_EQ(run.status, 0) << run.err;
  run =
      RunBuild({"library", "--pages", good.string(), "--out", out.string(), "--max-records", "3"});
  EXPECT_EQ(run.status, 2);  // below the least a member can hold
  WriteAll(bad, Line("史", "史記", "本紀", "黄帝") + Line("史", "史記", "表", "表") +
                    Line("史", "史記", "書", "書") + Line("史", "史記", "世家", "世家"));
  run = RunBuild({"library", "--pages", bad.string(), "--out", out.string(), "--max-records", "5"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(bad.string() + ": line 1: the book 史記 of 史 needs 6 catalog records"),
            std::string::npos)
      << run.err;
  // The library built before is as it was.
  ::Library library;
  ASSERT_TRUE(library.Open(out));
  EXPECT_EQ(library.MemberCount(), 3u);  // 論語, 孟子, 大學 apart, and no 史

  // A folder holding something else is not replaced.
  const fs::path other = dir.path() / "other";
  fs::create_directories(other / "mine");
  run = RunBuild({"library", "--pages", good.string(), "--out", other.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("holds mine"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(other / "mine"));
}
