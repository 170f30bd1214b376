// morvane-serve on a library folder: the library's catalog and search answer
// exactly what morvane-search prints for the library, each member's own
// answers lie under /m/MEMBER/ with their page addresses, and what is not
// the library is refused.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "libraryserve.h"
#include "support/files.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Builds one JSONL page whose body is a single paragraph holding the text. The pieces are pasted
// in unescaped, so none may hold a quote or backslash.
std::string Page(const std::string& category, const std::string& book, const std::string& volume,
                 const std::string& text) {
  return R"({"category":")" + category + R"(","book":")" + book + R"(","volume":")" + volume +
         R"(","body":[{"p":[")" + text + "\"]}]}\n";
}

// Two members: 經 (論語: 學而 two pages, 爲政 one) and 史 (史記 一 page);
// 學 and 学 are variants of each other in both.
class LibraryServeTest : public ::testing::Test {
 protected:
  // The library is built and opened once for the whole suite. It has four pages in two categories
  // and a variants file, and every test reads it through the static pointers.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteAll(dir_->path() / "pages.jsonl",
             Page("經", "論語", "學而", "子曰學而時習之") + Page("經", "論語", "學而", "学而不思") +
                 Page("經", "論語", "爲政", "爲政以德之") + Page("史", "史記", "本紀", "黄帝學之"));
    // This one line pairs the two variant forms named above the fixture; the variant searches
    // below depend on it.
    WriteAll(dir_->path() / "yitizi.txt", "5B78,5B66\n");
    const ToolRun built =
        RunTool(MORVANE_BIN_DIR "/morvane-build",
                {"library", "--pages", (dir_->path() / "pages.jsonl").string(), "--out",
                 Folder().string(), "--variants", (dir_->path() / "yitizi.txt").string()});
    // A failed build stops the setup here, before Open is tried.
    ASSERT_EQ(built.status, 0) << built.err;
    app_ = new LibraryServe;
    std::string error;
    ASSERT_TRUE(app_->Open(Folder(), 2, WebOptions{}, error)) << error;
  }
  // The app is deleted before the temporary folder it reads from.
  static void TearDownTestSuite() {
    delete app_;
    delete dir_;
  }
  static fs::path Folder() { return dir_->path() / "library"; }
  // The default host is loopback, so the host check passes. Tests pass another host to see the
  // request refused.
  static WebResponse Get(const std::string& target, const std::string& host = "127.0.0.1:8080") {
    return app_->Handle({"GET", target, host});
  }
  static ToolRun Search(std::vector<std::string> arguments) {
    // --data goes ahead of the test's own arguments, so the program reads the same library folder
    // the server opened.
    arguments.insert(arguments.begin(), {"--data", Folder().string()});
    return RunTool(MORVANE_BIN_DIR "/morvane-search", arguments);
  }

  static TempDir* dir_;
  static LibraryServe* app_;
};

TempDir* LibraryServeTest::dir_ = nullptr;
LibraryServe* LibraryServeTest::app_ = nullptr;

}  // namespace

// Each query string is paired with the program arguments it stands for. --json is prepended, and
// the server body must equal the program's stdout byte for byte.
TEST_F(LibraryServeTest, SearchAndCatalogAnswerWhatTheProgramPrints) {
  struct Case {
    std::string query;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"q=%E5%AD%B8", {"學"}},
      {"q=%E5%AD%B8&variants=1", {"--variants", "學"}},
      {"q=%E5%AD%B8&variants=1&range=001", {"--variants", "--range", "001", "學"}},
      {"q=%E5%AD%B8&variants=1&range=001/3", {"--variants", "--range", "001/3", "學"}},
      {"q=%E4%B9%8B&target=main&mode=or", {"--target", "main", "--or", "之"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const WebResponse answer = Get("/api/search?" + c.query);
    EXPECT_EQ(answer.status, 200) << answer.body;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--json");
    const ToolRun run = Search(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(answer.body, run.out);
  }
  // 学 is found in 經 through the variants, and the results name their member.
  const nlohmann::json json = nlohmann::json::parse(Get("/api/search?q=%E5%AD%B8&variants=1").body);
  // With variants on, the keyword is found on three pages, two in the first member and one in the
  // second. So result 2 belongs to member 002, the 史 member.
  EXPECT_EQ(json["documents"], 3);
  EXPECT_EQ(json["results"][2]["member"], "002");
  EXPECT_EQ(json["results"][2]["collection"], "史");

  const ToolRun catalog = Search({"--catalog", "--json"});
  // The library catalog is also compared byte for byte with the program's --catalog --json output.
  EXPECT_EQ(Get("/api/catalog").body, catalog.out);
}

// The reading room over the library: one result list in library order, each
// row naming its member, listing what /api/search lists for the same search;
// a member or a branch of one as the range.
TEST_F(LibraryServeTest, ResultPagesListEveryMemberInLibraryOrder) {
  struct Case {
    std::string range;
    std::string rangeName;
  };
  // An empty range is the whole library, and a member number alone names that member. A
  // member/record pair names the record's path, its parts joined by backslashes.
  const Case cases[] = {
      {"", "全体"},
      {"&range=002", "史"},
      {"&range=001/3", "經\\經\\論語\\學而"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const WebResponse answer = Get("/api/results?q=%E5%AD%B8&variants=1" + c.range);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const nlohmann::json results = nlohmann::json::parse(answer.body);
    const nlohmann::json search =
        nlohmann::json::parse(Get("/api/search?q=%E5%AD%B8&variants=1" + c.range).body);
    EXPECT_EQ(results["range"], c.rangeName);
    EXPECT_EQ(results["documents"], search["documents"]);
    // The summary is rebuilt from the search answer's documents and places; dump() writes each as
    // a plain decimal number.
    EXPECT_EQ(results["summary"], "全部で " + search["documents"].dump() + " 頁で、" +
                                      search["places"].dump() + " 箇所でした。");
    ASSERT_EQ(results["rows"].size(), search["results"].size());
    // Rows follow /api/search's results in the same order, so comparing index by index checks the
    // library order too.
    for (size_t i = 0; i < results["rows"].size(); ++i) {
      const nlohmann::json& row = results["rows"][i];
      const nlohmann::json& listed = search["results"][i];
      EXPECT_EQ(row["member"], listed["member"]) << i;
      EXPECT_EQ(row["collection"], listed["collection"]) << i;
      EXPECT_EQ(row["recordIndex"], listed["recordIndex"]) << i;
      EXPECT_EQ(row["hits"], listed["hits"]) << i;
    }
  }
  // The second member's row, with its context from its own pages.
  const nlohmann::json whole =
      nlohmann::json::parse(Get("/api/results?q=%E5%AD%B8&variants=1").body);
  // The whole-library list has the same three rows, and the last comes from the second member.
  ASSERT_EQ(whole["rows"].size(), 3u);
  EXPECT_EQ(whole["rows"][2]["collection"], "史");
  EXPECT_EQ(whole["rows"][2]["bookTitle"], "史記");
  EXPECT_EQ(whole["rows"][2]["context"]["hit"], "學");

  // The export is limited to member 002. Its TSV holds a range line naming the member and a header
  // row, and the context marks the hit with 【 】.
  const WebResponse exported = Get("/api/export?q=%E5%AD%B8&variants=1&range=002&format=tsv");
  ASSERT_EQ(exported.status, 200) << exported.body;
  EXPECT_NE(exported.body.find("\trange\t史"), std::string::npos) << exported.body;
  EXPECT_NE(exported.body.find("\ncollection\tcategory\tbook\tvolume\tpage\thits\tcontext\n"
                               "史\t史\t史記\t本紀\t1\t1\t黄帝【學】之\n"),
            std::string::npos)
      << exported.body;
}

TEST_F(LibraryServeTest, MembersAnswerUnderTheirPrefix) {
  // The citation shows that volume 4 of member 001 is the 爲政 record. Its first page is the
  // member's third stored page, so its address is page 2 under the member prefix.
  const WebResponse page = Get("/m/001/api/page?volume=4");
  ASSERT_EQ(page.status, 200) << page.body;
  const nlohmann::json json = nlohmann::json::parse(page.body);
  EXPECT_EQ(json["url"], "/m/001/page/2");
  EXPECT_EQ(json["citation"], "經 《論語》爲政 第1頁");
  EXPECT_EQ(Get("/m/001/page/2").status, 200);
  // In member 002, record 0 holds the keyword once, so the hit page has one anchor and its URL
  // keeps the encoded query.
  const WebResponse hit = Get("/m/002/api/hit?record=0&q=%E9%BB%84%E5%B8%9D");
  ASSERT_EQ(hit.status, 200) << hit.body;
  EXPECT_EQ(nlohmann::json::parse(hit.body)["url"], "/m/002/hit/0?q=%E9%BB%84%E5%B8%9D");
  EXPECT_EQ(nlohmann::json::parse(hit.body)["anchors"], 1);
  EXPECT_EQ(Get("/m/002/").status, 200);  // the member's reading room
  const WebResponse exported = Get("/m/002/api/export?q=%E9%BB%84%E5%B8%9D&format=tsv");
  ASSERT_EQ(exported.status, 200) << exported.body;
  // Here the whole keyword is marked, not the variant search's single character.
  EXPECT_NE(exported.body.find("\ncollection\tcategory\tbook\tvolume\tpage\thits\tcontext\n"
                               "史\t史\t史記\t本紀\t1\t1\t【黄帝】學之\n"),
            std::string::npos)
      << exported.body;

  // /members links each member's name to its prefix.
  const WebResponse list = Get("/members");
  EXPECT_EQ(list.status, 200);
  EXPECT_NE(list.body.find("<a href=\"/m/002/\">史</a>"), std::string::npos) << list.body;
}

TEST_F(LibraryServeTest, RefusesWhatIsNotTheLibrary) {
  struct Case {
    std::string target;
    int status;
    const char* error;
  };
  // Each refusal is checked by status and by a fragment of its JSON error. An unknown member,
  // "..", and a prefix without its trailing slash are all 404. Member-only routes without a prefix
  // point to /m/MEMBER/, and a keyword the program refuses gives 400.
  const Case cases[] = {
      {"/m/003/api/catalog", 404, R"(no member \"003\")"},
      {"/m/../api/catalog", 404, R"(no member \"..\")"},
      {"/m/001", 404, "no member"},
      {"/page/0", 404, "under /m/MEMBER/"},
      {"/api/search?q=%E5%AD%B8&range=009", 404, R"(no member \"009\")"},
      {"/api/search?q=%E5%AD%B8&range=001/99", 404, "no catalog record 99"},
      {"/api/search?q=%E5%AD%B8&range=001/x", 404, "is no address"},
      {"/api/search?q=%E5%AD%B8&page=2", 400, "unknown parameter page"},
      {"/api/search?q=A", 400, "rejected"},
      {"/api/catalog?x=1", 400, "unknown parameter"},
      {"/api/results?q=%E5%AD%B8&range=009", 404, R"(no member \"009\")"},
      {"/api/results?q=%E5%AD%B8&range=001/99", 404, "no catalog record 99"},
      {"/api/results?q=%E5%AD%B8&page=9", 404, "no result page 9"},
      {"/api/results?q=%E5%AD%B8&format=csv", 400, "unknown parameter format"},
      {"/api/results?q=", 400, "missing"},
      {"/api/export?q=%E5%AD%B8&format=xls", 400, "format must be csv or tsv"},
      {"/hit/0?q=%E5%AD%B8", 404, "under /m/MEMBER/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const WebResponse answer = Get(c.target);
    EXPECT_EQ(answer.status, c.status) << answer.body;
    EXPECT_NE(answer.body.find(c.error), std::string::npos) << answer.body;
  }
  // The host is checked before the member is looked up, so a foreign host gets 403 even for member
  // 009, which does not exist.
  EXPECT_EQ(Get("/api/search?q=%E5%AD%B8", "evil.example").status, 403);
  EXPECT_EQ(Get("/m/001/api/catalog", "evil.example").status, 403);
  EXPECT_EQ(Get("/m/009/api/catalog", "evil.example").status, 403);
  // POST is refused with 405 even when the target is valid.
  EXPECT_EQ(app_->Handle({"POST", "/api/search?q=%E5%AD%B8", "localhost"}).status, 405);
}

// The library's answers are kept as a collection's are, and a rebuild of a
// member is never answered from before it.
TEST(LibraryServeCache, KeepsAnswersUntilAMemberIsRebuilt) {
  TempDir dir;
  // Each call rewrites the source and rebuilds the library in place. The extra text lands at the
  // end of the first member, ahead of the 史 page.
  const auto build = [&dir](const std::string& extra) {
    WriteAll(dir.path() / "pages.jsonl", Page("經", "論語", "學而", "子曰學而時習之") + extra +
                                             Page("史", "史記", "本紀", "黄帝"));
    return RunTool(MORVANE_BIN_DIR "/morvane-build",
                   {"library", "--pages", (dir.path() / "pages.jsonl").string(), "--out",
                    (dir.path() / "library").string()});
  };
  ASSERT_EQ(build("").status, 0);
  LibraryServe app;
  std::string error;
  ASSERT_TRUE(app.Open(dir.path() / "library", 2, WebOptions{}, error)) << error;
  const WebRequest search{"GET", "/api/search?q=%E9%BB%84%E5%B8%9D", "localhost"};
  const WebRequest results{"GET", "/api/results?q=%E9%BB%84%E5%B8%9D", "localhost"};
  // Answer returns a shared pointer to the kept response. Getting the same pointer on a second
  // call shows the answer came from the cache and was not remade.
  const std::shared_ptr<const WebResponse> first = app.Answer(search);
  EXPECT_EQ(nlohmann::json::parse(first->body)["documents"], 1);
  EXPECT_EQ(app.Answer(search).get(), first.get());
  EXPECT_EQ(app.Answer(results).get(), app.Answer(results).get());

  // The rebuild adds a first-member page that contains the keyword, so a fresh answer finds it on
  // two pages.
  const ToolRun rebuilt = build(Page("經", "論語", "學而", "黄帝問"));
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
  // Refresh returns true once it has noticed the rebuilt library.
  EXPECT_TRUE(app.Refresh());
  const std::shared_ptr<const WebResponse> after = app.Answer(search);
  // After Refresh, a new pointer is returned, so no answer kept from before the rebuild is reused.
  EXPECT_NE(after.get(), first.get());
  EXPECT_EQ(nlohmann::json::parse(after->body)["documents"], 2);
  // Result lists are remade too, not only search answers.
  EXPECT_EQ(nlohmann::json::parse(app.Answer(results)->body)["documents"], 2);
}
