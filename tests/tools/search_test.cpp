// morvane-search run as a program on a small collection: exit statuses and
// messages, the text and JSON hit lists, targets, variants, composed pages
// with their anchor count, search ranges and the catalog tree.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/collectionfixture.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "collection/catalog.h"

namespace {

// The collection: two volumes of 論語 with two pages each.
//   0 學而\1: 學而時習之 (note 時者)    1 學而\2: 不亦說乎 (note 学也)
//   2 爲政\1: 爲政以德 学                3 爲政\2: 學而 (note 德)
class SearchTool : public ::testing::Test {
 protected:
  // Builds one collection for the whole suite, held in the static dir_, so every test searches the
  // same four pages. The last argument to BuildCollection is one variant group pairing 學 with 学;
  // this is what lets --variants find both forms.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    ASSERT_TRUE(
        BuildCollection(dir_->path(),
                        {{"lunyu\\xueer\\1.htm", {MainRun(u"學而時習之"), NoteRun(u"時者")}},
                         {"lunyu\\xueer\\2.htm", {MainRun(u"不亦說乎"), NoteRun(u"学也")}},
                         {"lunyu\\weizheng\\1.htm", {MainRun(u"爲政以德。学")}},
                         {"lunyu\\weizheng\\2.htm", {MainRun(u"學而"), NoteRun(u"德")}}},
                        {{U'學', U'学'}}));
    std::string error;
    // Each catalog entry reads as name, level, docID, docNo, curFileName, matching the --catalog
    // output below. docID counts records from 1, so 爲政第二 with docID 3 and docNo 2 covers
    // recordIndex 2 and 3. Its catalog record number, 4, is its position in this list.
    ASSERT_TRUE(WriteCatalogFile(dir_->path() / kCatalogFileName,
                                 {{u"經", 1, 1, 4, 1},
                                  {u"論語", 2, 1, 4, 1},
                                  {u"學而第一", 3, 1, 2, 1},
                                  {u"爲政第二", 3, 3, 2, 1}},
                                 error))
        << error;
  }
  // Deletes the suite's TempDir and resets the pointer to null.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // Unless withData is false, --data with the suite's folder is put in front of the caller's
  // arguments. The cases that test a missing or nonexistent --data pass false and supply their
  // own.
  static ToolRun Search(const std::vector<std::string>& arguments, bool withData = true) {
    std::vector<std::string> all;
    if (withData) all = {"--data", dir_->path().string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return RunTool(MORVANE_BIN_DIR "/morvane-search", all);
  }

  // Puts --json first, expects exit status 0 and parses stdout. Output that is not valid JSON
  // makes nlohmann::json::parse throw, which fails the test.
  static nlohmann::json Json(const std::vector<std::string>& arguments) {
    std::vector<std::string> withJson = arguments;
    withJson.insert(withJson.begin(), "--json");
    const ToolRun run = Search(withJson);
    EXPECT_EQ(run.status, 0) << run.err;
    return nlohmann::json::parse(run.out);
  }

  // recordIndex:hits of a JSON result list, in order.
  static std::string Hits(const nlohmann::json& json) {
    // Every pair ends in a space, so an empty result list gives "", as the 乎乎乎 cases expect.
    std::string out;
    for (const auto& result : json["results"]) {
      out += std::to_string(result["recordIndex"].get<int>()) + ":" +
             std::to_string(result["hits"].get<int>()) + " ";
    }
    return out;
  }

  static TempDir* dir_;
};

TempDir* SearchTool::dir_ = nullptr;

// count characters 學 followed by tail.
std::string LongTerm(int count, const std::string& tail) {
  std::string term;
  for (int i = 0; i < count; ++i) term += "學";
  return term + tail;
}

TEST_F(SearchTool, ExitStatusesAndMessages) {
  // Observed exit codes: 0 for success, including no hits. 1 for a keyword whose content is
  // refused: a letter or digit, only spaces, too long, or a bad --not or --not-part-of value. 2
  // for usage errors, including bytes that are not UTF-8. 3 when the data cannot be opened.
  struct Case {
    std::vector<std::string> arguments;
    bool withData;
    int status;
    // find("") returns 0, so an empty err matches any stderr, and such cases check only the
    // status.
    std::string err;  // a part of stderr
  } cases[] = {
      {{"學"}, true, 0, ""},
      {{"乎乎乎"}, true, 0, ""},  // nothing found is success
      {{"學a"}, true, 1, "\"a\" (U+0061)"},
      {{"學1"}, true, 1, "U+0031"},
      {{"\u3000 "}, true, 1, "empty"},
      {{"\xE5\xAD"}, true, 2, "UTF-8"},
      {{LongTerm(299, "")}, true, 1, "299 characters"},
      {{LongTerm(298, "**")}, true, 0, ""},  // a final '*' is not counted
      {{"*" + LongTerm(150, "**") + LongTerm(149, "")}, true, 1, "300 characters"},
      {{}, true, 2, "KEYWORD"},
      {{"學"}, false, 2, "--data"},
      {{"--target", "both", "學"}, true, 2, "--target"},
      {{"--compose", "4", "學"}, true, 2, "no record 4"},
      {{"--compose", "-1", "學"}, true, 2, "no record -1"},
      {{"--compose", "0", "--json", "學"}, true, 2, "--json"},
      {{"--range", "5", "學"}, true, 2, "no catalog record 5"},
      {{"--range", "0", "學"}, true, 2, "no catalog record 0"},
      {{"--range", "3", "--range", "9", "學"}, true, 2, "no catalog record 9"},
      {{"--catalog", "學"}, true, 2, "KEYWORD"},
      {{"--data", "/nonexistent/morvane", "學"}, false, 3, "データを開けませんでした。"},
      {{"--data", "/nonexistent/morvane", "學"}, false, 3, "/nonexistent/morvane/Index-idx.h"},
      {{"--data", "/nonexistent/morvane", "--catalog"}, false, 3, "qel.dir"},
      {{"--near", "1", "--or", "時", "之"}, true, 2, "--or"},
      {{"--near", "301", "時"}, true, 2, "--near"},
      {{"--not", "a", "時"}, true, 1, "--not is rejected"},
      {{"--not-part-of", "學*而", "學"}, true, 1, "no '*'"},
      {{"--distribution", "--json", "學"}, true, 2, "--json"},
  };
  for (const Case& c : cases) {
    // The arguments are joined with spaces so that a failure names the case it came from.
    std::string joined;
    for (const std::string& argument : c.arguments) joined += argument + " ";
    SCOPED_TRACE(joined);
    const ToolRun run = Search(c.arguments, c.withData);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST_F(SearchTool, HelpExplainsTheOptionsAndExitStatuses) {
  // Runs without --data, because help must work with no collection. It checks only that each
  // listed term appears somewhere in stdout.
  const ToolRun run = Search({"--help"}, false);
  EXPECT_EQ(run.status, 0);
  for (const char* part : {"--data", "--or", "--variants", "--target", "--json", "--compose",
                           "--range", "--catalog", "anchors: N", "Exit status", "notes", "--not",
                           "--not-part-of", "--near", "--distribution"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

TEST_F(SearchTool, JsonHitListInTheIndexOrder) {
  // Without --variants, 學 stands only in pages 0 and 3. Pages 1 and 2 hold 学, so the result is 2
  // documents and 2 places.
  const nlohmann::json json = Json({"學"});
  EXPECT_EQ(json["keyword"], "學");
  EXPECT_EQ(json["documents"], 2);
  EXPECT_EQ(json["places"], 2);
  ASSERT_EQ(json["results"].size(), 2u);
  EXPECT_EQ(json["results"][0]["recordIndex"], 0);
  EXPECT_EQ(json["results"][0]["name"], "lunyu\\xueer\\1.htm");
  EXPECT_EQ(json["results"][0]["hits"], 1);
  EXPECT_EQ(json["results"][1]["name"], "lunyu\\weizheng\\2.htm");
  // The object's keys in the documented order.
  const ToolRun run = Search({"--json", "學"});
  // ordered_json keeps the keys in the order the tool wrote them. Plain nlohmann::json stores keys
  // sorted and could not show that order.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (auto it = ordered.begin(); it != ordered.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"keyword", "documents", "places", "spellings", "results"}));
  EXPECT_EQ(ordered["spellings"], nlohmann::ordered_json::array());  // no variants, none
}

TEST_F(SearchTool, VariantSearchesListTheSpellingsSearched) {
  // 學 stands in pages 0 and 3, 学 in 1 and 2; with 爲*学 only page 2 is a
  // result. Each form is counted in the results; the group's order is kept.
  const nlohmann::json json = Json({"--variants", "學", "爲*学"});
  // There is one entry for each (term, spelling) pair. "term" is the index of the keyword term, so
  // both spellings of 爲*学 carry term 1.
  const nlohmann::json& spellings = json["spellings"];
  ASSERT_EQ(spellings.size(), 4u) << spellings.dump();
  EXPECT_EQ(spellings[0],
            (nlohmann::json{{"term", 0}, {"spelling", "學"}, {"documents", 0}, {"hits", 0}}));
  EXPECT_EQ(spellings[1],
            (nlohmann::json{{"term", 0}, {"spelling", "学"}, {"documents", 1}, {"hits", 1}}));
  EXPECT_EQ(spellings[2]["spelling"], "爲*學");
  EXPECT_EQ(spellings[2]["documents"], 0);
  EXPECT_EQ(spellings[3]["spelling"], "爲*学");
  EXPECT_EQ(spellings[3]["term"], 1);
  EXPECT_EQ(spellings[3]["documents"], 1);
  // The plain output: one line before the summary.
  const ToolRun run = Search({"--variants", "--or", "學"});
  // 學 stands in pages 0 and 3 and 学 in pages 1 and 2. With --or, each spelling counts 2 and the
  // total is 4 pages.
  EXPECT_NE(run.out.find("\n異体字：學 → 學 2 · 学 2\n全部で 4 頁で"), std::string::npos)
      << run.out;
}

TEST_F(SearchTool, OptionsPickModeTargetAndVariants) {
  // A full-width space (U+3000) inside one argument splits terms just as separate arguments do.
  // Under the default mode all terms must meet on one page, so only page 3 (學 and the note 德) is
  // left, with 2 hits.
  struct Case {
    std::vector<std::string> arguments;
    std::string keyword;
    std::string hits;
  } cases[] = {
      {{"學", "德"}, "學 德", "3:2 "},
      {{"學\u3000德"}, "學 德", "3:2 "},
      // "or": the first term's documents, then the second's new ones.
      {{"--or", "學", "德"}, "學 德", "0:1 3:2 2:1 "},
      {{"--variants", "學"}, "學", "0:1 1:1 2:1 3:1 "},
      {{"--target", "main", "--variants", "學"}, "學", "0:1 2:1 3:1 "},
      {{"--target", "notes", "--variants", "學"}, "學", "1:1 "},
      {{"--target", "notes", "德"}, "德", "3:1 "},
      {{"--target", "main", "德"}, "德", "2:1 "},
      {{"之時"}, "之時", "0:1 "},  // main text runs on into the note
      {{"學*時"}, "學*時", "0:1 "},
      {{"乎乎乎"}, "乎乎乎", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const nlohmann::json json = Json(c.arguments);
    EXPECT_EQ(json["keyword"], c.keyword);
    EXPECT_EQ(Hits(json), c.hits);
  }
}

// Each line holds recordIndex, hits and name, separated by tabs, in the same order as the JSON
// --or case. The summary line comes last.
TEST_F(SearchTool, TextOutputListsRecordsAndTheSummary) {
  const ToolRun run = Search({"--or", "學", "德"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out,
            "0\t1\tlunyu\\xueer\\1.htm\n"
            "3\t2\tlunyu\\weizheng\\2.htm\n"
            "2\t1\tlunyu\\weizheng\\1.htm\n"
            "全部で 3 頁で、4 箇所でした。\n");
}

TEST_F(SearchTool, ComposeWritesThePageAndCountsAnchors) {
  // --compose writes the HTML page of the given record to stdout and "anchors: N" to stderr. In
  // page 0, 時 occurs once in the main text and once in the note, hence 2 in total and 1 under each
  // target.
  struct Case {
    std::vector<std::string> arguments;
    int anchors;
  } cases[] = {
      {{"--compose", "0", "時"}, 2},
      {{"--compose", "0", "--target", "main", "時"}, 1},
      {{"--compose", "0", "--target", "notes", "時"}, 1},
      {{"--compose", "0", "時", "學"}, 3},
      {{"--compose", "1", "學"}, 0},
      {{"--compose", "1", "--variants", "學"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arguments.size() << " " << c.arguments.back());
    const ToolRun run = Search(c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "anchors: " + std::to_string(c.anchors) + "\n");
    EXPECT_EQ(run.out.rfind("<html><head>", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("</BODY></html>"), std::string::npos);
    // The last anchor's name is the index of the last hit, zero-padded to four digits. For 3
    // anchors, 10002 with its first digit dropped gives "0002". For 0 anchors, the probe "999"
    // must be absent.
    EXPECT_EQ(run.out.find("<a name=\"" + std::to_string(1000 * 10 + c.anchors - 1).substr(1) +
                           "\">") != std::string::npos,
              c.anchors > 0);
  }
}

TEST_F(SearchTool, RangeKeepsDocumentsOfTheCatalogRecordInCollectionOrder) {
  // Range 4 limits the search to records 2 and 3. With a range, each result also carries its
  // category, book, volume and its page number within the volume.
  nlohmann::json json = Json({"--range", "4", "--variants", "學"});
  EXPECT_EQ(json["documents"], 2);
  EXPECT_EQ(json["places"], 2);
  ASSERT_EQ(json["results"].size(), 2u);
  const nlohmann::json& first = json["results"][0];
  EXPECT_EQ(first["recordIndex"], 2);
  EXPECT_EQ(first["name"], "lunyu\\weizheng\\1.htm");
  EXPECT_EQ(first["category"], "經");
  EXPECT_EQ(first["bookTitle"], "論語");
  EXPECT_EQ(first["volumeName"], "爲政第二");
  EXPECT_EQ(first["pageNumber"], 1);
  EXPECT_EQ(json["results"][1]["pageNumber"], 2);

  // The whole category: pages of both volumes, in collection order as the
  // reader lists them.
  json = Json({"--range", "1", "--variants", "學"});
  EXPECT_EQ(json["documents"], 4);
  std::vector<int> records;
  for (const auto& result : json["results"]) records.push_back(result["recordIndex"]);
  EXPECT_TRUE(std::is_sorted(records.begin(), records.end()));

  // A range adds the category, book, volume and page columns to the text lines. Range 3 covers
  // records 0 and 1, and only record 0 has 學 without variants.
  const ToolRun run = Search({"--range", "3", "學"});
  EXPECT_EQ(run.out,
            "0\t1\tlunyu\\xueer\\1.htm\t經\t論語\t學而第一\t1\n全部で 1 頁で、1 箇所でした。\n");
}

TEST_F(SearchTool, RepeatedRangeSearchesSeveralBranchesTogether) {
  // Two volumes: the pages of both, named as in the whole collection.
  ToolRun run = Search({"--range", "3", "--range", "4", "學"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "0\t1\tlunyu\\xueer\\1.htm\t經\t論語\t學而第一\t1\n"
            "3\t1\tlunyu\\weizheng\\2.htm\t經\t論語\t爲政第二\t2\n"
            "全部で 2 頁で、2 箇所でした。\n");
  // A volume inside the other branch counts its pages once.
  const nlohmann::json json = Json({"--range", "4", "--range", "2", "--variants", "學"});
  // Range 2 (論語) already contains range 4, yet the four pages are counted once each.
  EXPECT_EQ(json["documents"], 4);
  EXPECT_EQ(json["places"], 4);
  run = Search({"--distribution", "--range", "4", "--range", "3", "之"});
  // rate is places per 10,000 characters of the branch. 之 occurs once among the 21 keyed
  // characters of all four pages, and 1/21 × 10000 gives 476.19. For 學而第一 it is 1/13 × 10000, or
  // 769.23. Characters count every page of the branch, not only pages with hits.
  EXPECT_EQ(run.out,
            "level\tname\tpages\tplaces\tcharacters\trate\n1\t經\t1\t1\t21\t476.19\n"
            "2\t論語\t1\t1\t21\t476.19\n3\t學而第一\t1\t1\t13\t769.23\n");
  run = Search({"--tsv", "--range", "4", "--range", "3", "之"});
  // The range label joins the volume names in the order the --range options were given (4, then
  // 3), not in catalog order.
  EXPECT_NE(run.out.find("range\t爲政第二・學而第一\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("學而第一\t1\t1\t"), std::string::npos) << run.out;
}

TEST_F(SearchTool, CatalogTree) {
  // Each level below the top is indented by two more spaces. Each line gives the catalog number,
  // the name and the record span from the catalog file.
  const ToolRun run = Search({"--catalog"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "1\t經\tdocID=1 docNo=4 curFileName=1\n"
            "  2\t論語\tdocID=1 docNo=4 curFileName=1\n"
            "    3\t學而第一\tdocID=1 docNo=2 curFileName=1\n"
            "    4\t爲政第二\tdocID=3 docNo=2 curFileName=1\n");
  const nlohmann::json json = Json({"--catalog"});
  EXPECT_EQ(json["records"], 4);
  EXPECT_EQ(json["catalog"][0]["name"], "經");
  EXPECT_EQ(json["catalog"][0]["children"][0]["children"][1]["name"], "爲政第二");
  EXPECT_EQ(json["catalog"][0]["children"][0]["children"][1]["docID"], 3);
}

}  // namespace

namespace {

// Characters per page (keyed ones, both scopes / main text only):
// 0: 7 / 5, 1: 6 / 4, 2: 5 / 5 (。 has no key), 3: 3 / 2.
TEST_F(SearchTool, DistributionPrintsBranchesWithHitsInCatalogOrder) {
  // Every case shares this header. A search without hits, such as 乎乎乎, prints the header alone.
  const std::string header = "level\tname\tpages\tplaces\tcharacters\trate\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"時"},
       header +
           "1\t經\t1\t2\t21\t952.38\n2\t論語\t1\t2\t21\t952.38\n3\t學而第一\t1\t2\t13\t1538.46\n"},
      {{"--target", "main", "時"},
       header +
           "1\t經\t1\t1\t16\t625.00\n2\t論語\t1\t1\t16\t625.00\n3\t學而第一\t1\t1\t9\t1111.11\n"},
      {{"--range", "4", "--variants", "學"}, header + "3\t爲政第二\t2\t2\t8\t2500.00\n"},
      {{"乎乎乎"}, header},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--distribution");
    SCOPED_TRACE(arguments.back());
    const ToolRun run = Search(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

TEST_F(SearchTool, ExclusionAndProximityCountAndMarkAlike) {
  struct Case {
    std::vector<std::string> arguments;
    std::string hits;
  } cases[] = {
      {{"--not", "德", "學"}, "0:1 "},
      {{"--not", "乎", "--not", "以", "--variants", "學"}, "0:1 3:1 "},
      // 学 of pages 1 and 2 stands alone; the 學 of 學而 does not count.
      {{"--variants", "--not-part-of", "學而", "學"}, "1:1 2:1 "},
      {{"--near", "1", "時", "之"}, "0:3 "},  // across the annotation: 時習之|時者
      {{"--near", "0", "時", "之"}, "0:2 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + " " + c.arguments.front());
    const nlohmann::json json = Json(c.arguments);
    EXPECT_EQ(Hits(json), c.hits);
    // The hit page of the first result marks as many hits as were counted.
    if (json["results"].empty()) continue;
    std::vector<std::string> compose = c.arguments;
    // The compose run repeats the same search for the first result's record. Its anchor count on
    // stderr must equal the JSON hits, so exclusion and proximity mark what they count.
    compose.insert(compose.begin(),
                   {"--compose", std::to_string(json["results"][0]["recordIndex"].get<int>())});
    const ToolRun run = Search(compose);
    EXPECT_EQ(run.err, "anchors: " + std::to_string(json["results"][0]["hits"].get<int>()) + "\n");
  }
}

TEST_F(SearchTool, TsvPrintsTheExportColumns) {
  // The first line echoes the search settings, and the second names the columns. The context
  // column puts the hit between 【】 and the text after it, running on into the note.
  ToolRun run = Search({"--tsv", "--variants", "學而"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "keyword\t學而\tmode\tand\tvariants\ton\ttarget\t全文\trange\t全体\n"
            "category\tbook\tvolume\tpage\thits\tcontext\n"
            "經\t論語\t學而第一\t1\t1\t【學而】時習之時者\n"
            "經\t論語\t爲政第二\t2\t1\t【學而】德\n");
  // Under the notes target, 学 in page 2 is main text and is not counted. Only the note 德 of page
  // 3, which lies inside range 4, remains.
  run = Search({"--tsv", "--range", "4", "--target", "notes", "--or", "学 德"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "keyword\t学 德\tmode\tor\tvariants\toff\ttarget\t注釈\trange\t爲政第二\n"
            "category\tbook\tvolume\tpage\thits\tcontext\n"
            "經\t論語\t爲政第二\t2\t1\t【德】\n");
  // --tsv and --json together are a usage error, status 2.
  EXPECT_EQ(Search({"--tsv", "--json", "學"}).status, 2);
}

}  // namespace

namespace {

// Record names are bytes from the store: the JSON output escapes what JSON
// must escape and turns bytes that start no valid UTF-8 sequence into
// U+FFFD, around runs of plain bytes of any length.
TEST(SearchToolNames, JsonEscapesOddRecordNames) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {{"a\"b\\c\x01\td\n.htm", {MainRun(u"學")}},
                                           {"\xE5\xAD\xA6\xE5\xAD.htm", {MainRun(u"學")}},
                                           {"\xFF\xC3\xA9x\x7F/", {MainRun(u"學")}},
                                           {"plain\\2.htm", {MainRun(u"學")}}}));
  const ToolRun run =
      RunTool(MORVANE_BIN_DIR "/morvane-search", {"--data", dir.path().string(), "--json", "學"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"keyword\":\"學\",\"documents\":4,\"places\":4,\"spellings\":[],\"results\":["
            "{\"recordIndex\":0,\"name\":\"a\\\"b\\\\c\\u0001\\td\\n.htm\",\"hits\":1},"
            "{\"recordIndex\":1,\"name\":\"\xE5\xAD\xA6\xEF\xBF\xBD\xEF\xBF\xBD.htm\",\"hits\":1},"
            "{\"recordIndex\":2,\"name\":\"\xEF\xBF\xBD\xC3\xA9x\x7F/\",\"hits\":1},"
            "{\"recordIndex\":3,\"name\":\"plain\\\\2.htm\",\"hits\":1}]}\n");
  // Odd names produce no message on stderr.
  EXPECT_EQ(run.err, "");
}

TEST(SearchToolNames, TimingMarksEachStepOnStderr) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(dir.path(), {{"v\\1.htm", {MainRun(u"學")}}}));
  // --timing leaves stdout as it would be without it. It adds one "timing: <step> " line to stderr
  // for each of the four steps checked below.
  const ToolRun run =
      RunTool(MORVANE_BIN_DIR "/morvane-search", {"--data", dir.path().string(), "--timing", "學"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "0\t1\tv\\1.htm\n全部で 1 頁で、1 箇所でした。\n");
  for (const char* step : {"arguments", "index open", "query", "output"}) {
    EXPECT_NE(run.err.find(std::string("timing: ") + step + " "), std::string::npos) << step;
  }
}

}  // namespace
