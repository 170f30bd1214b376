// morvane-serve's answers on a collection our builder makes: the JSON search
// against morvane-search's own output, the reader's result list, catalog and
// hit pages, the refusals of everything that is not the collection, and a
// rebuild of the folder while requests run.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "answercache.h"
#include "opencollection.h"
#include "params.h"
#include "support/files.h"
#include "views/readinglayers.h"
#include "support/tempdir.h"
#include "webapp.h"

namespace {

namespace fs = std::filesystem;

std::string Page(const std::string& category, const std::string& book, const std::string& volume,
                 const std::string& body) {
  // Unlike a plain paragraph, body is pasted in as raw JSON array items. Callers pass quoted
  // strings and {"n":...} note objects directly.
  return R"({"category":")" + category + R"(","book":")" + book + R"(","volume":")" + volume +
         R"(","body":[{"p":[)" + body + "]}]}\n";
}

// 經 論語 學而 (3 pages, 子 three times on the first, twice in its note), 爲政 (2 pages); 詩 詩經 周南 (1);
// 集 唐詩 五言 (230 pages of 白日依山盡: three result pages).
std::string Source(const std::string& extra = {}) {
  std::string source;
  source +=
      Page("經", "論語", "學而", R"("子曰：學而時習之",{"n":"馬曰：子者男子之通稱"},"不亦說乎")");
  source += Page("經", "論語", "學而", R"("有朋自遠方來，不亦樂乎")");
  source += Page("經", "論語", "學而", R"("人不知而不慍，不亦君子乎")");
  source += Page("經", "論語", "爲政", R"("子曰：爲政以德")");
  source += Page("經", "論語", "爲政", R"("學而不思則罔")");
  source += Page("詩", "詩經", "周南", R"("關關雎鳩，在河之洲")");
  // 230 identical pages give 230 hits, which fill three result pages at 100 rows: 100, 100 and 30.
  for (int i = 0; i < 230; ++i) source += Page("集", "唐詩", "五言", R"("白日依山盡，黄河入海流")");
  return source + extra;
}

// 學 and 学 are variants of each other.
ToolRun Build(const fs::path& dir, const std::string& source) {
  // The variants file is written beside the source on every build, so each rebuild keeps the same
  // variant pair.
  WriteAll(dir / "pages.jsonl", source);
  WriteAll(dir / "yitizi.txt", "5B78,5B66\n");
  return RunTool(MORVANE_BIN_DIR "/morvane-build",
                 {"collection", "--source", (dir / "pages.jsonl").string(), "--out",
                  (dir / "collection").string(), "--variants", (dir / "yitizi.txt").string()});
}

class Serve : public ::testing::Test {
 protected:
  // The collection is built and watched once for the suite. maxExportRows is 100 so that the
  // 230-hit export goes over its bound.
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const ToolRun built = Build(dir_->path(), Source());
    ASSERT_EQ(built.status, 0) << built.err;
    std::string error;
    watch_ = new CollectionWatch(Folder(), 2, error);
    // Current is empty when the watch could not open the folder; error then says why.
    ASSERT_TRUE(watch_->Current()) << error;
    WebOptions options;
    options.maxExportRows = 100;
    app_ = new WebApp(*watch_, options);
  }
  // Objects are deleted in the reverse order of creation: the app uses the watch, and the watch
  // uses the folder.
  static void TearDownTestSuite() {
    delete app_;
    delete watch_;
    delete dir_;
  }
  static fs::path Folder() { return dir_->path() / "collection"; }

  static WebResponse Get(const std::string& target, const std::string& method = "GET",
                         const std::string& host = "127.0.0.1:8080") {
    return app_->Handle({method, target, host});
  }
  // Json expects status 200 and parses the body as JSON.
  static nlohmann::json Json(const std::string& target) {
    const WebResponse response = Get(target);
    EXPECT_EQ(response.status, 200) << target << ": " << response.body;
    return nlohmann::json::parse(response.body);
  }
  // Header returns the value of the first header with exactly this name, or an empty string when
  // there is none.
  static std::string Header(const WebResponse& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) return value;
    }
    return {};
  }
  static ToolRun Search(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--data", Folder().string()});
    return RunTool(MORVANE_BIN_DIR "/morvane-search", arguments);
  }

  static TempDir* dir_;
  static CollectionWatch* watch_;
  static WebApp* app_;
};

TempDir* Serve::dir_ = nullptr;
CollectionWatch* Serve::watch_ = nullptr;
WebApp* Serve::app_ = nullptr;

TEST(QueryParamsTest, ReadsPairsStrictly) {
  struct Case {
    std::string query;
    bool ok;
    std::string q;  // the decoded q when ok
  };
  // '+' decodes to a space, and a doubled or trailing '&' is skipped. Refusals cover a cut or
  // malformed escape, a name given twice, a name without '=', upper-case names, control
  // characters, overlong UTF-8 and a query longer than kMaxQueryBytes. The last case has seventeen
  // distinct names and is refused.
  const Case cases[] = {
      {"q=%E5%AD%B8%E8%80%8C&mode=or", true, "學而"},
      {"q=a+b&&", true, "a b"},
      {"", true, ""},
      {"q=%E5%AD", false, ""},  // cut UTF-8 sequence
      {"q=%zz", false, ""},     // malformed escape
      {"q=%4", false, ""},      // escape cut short
      {"q=1&q=2", false, ""},   // a name twice
      {"q", false, ""},         // no value
      {"Q=1", false, ""},       // names are lower-case letters
      {"q=%0A", false, ""},     // control character
      {"q=%C0%AF", false, ""},  // overlong form of '/'
      {"q=" + std::string(kMaxQueryBytes, 'a'), false, ""},
      {"a=1&b=1&c=1&d=1&e=1&f=1&g=1&h=1&i=1&j=1&k=1&l=1&m=1&n=1&o=1&p=1&r=1", false, ""},
  };
  for (const Case& c : cases) {
    QueryParams params;
    std::string error;
    EXPECT_EQ(params.Parse(c.query, error), c.ok) << c.query.substr(0, 40) << ": " << error;
    // q is checked only when present, so the empty query passes without one.
    if (c.ok && params.Find("q")) {
      EXPECT_EQ(*params.Find("q"), c.q);
    }
    if (!c.ok) {
      // Every refusal must carry a message in error.
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(QueryParamsTest, SearchOptionsAndTheirRefusals) {
  struct Case {
    std::string query;
    bool ok;
    int indexKind, scopeMode;
    bool any, variants;
  };
  // target=main gives kind 2 and scope 1, and notes gives kind 1 and scope 2. range takes decimal
  // 1..9999, and an out-of-collection number still reads here; nine digits with leading zeros are
  // allowed, ten are not. near requires mode=near, accepts up to 300 and otherwise defaults.
  const Case cases[] = {
      {"q=x", true, 0, 0, false, false},
      {"q=x&mode=or&variants=1", true, 0, 0, true, true},
      {"q=x&target=main", true, 2, 1, false, false},
      {"q=x&target=notes", true, 1, 2, false, false},
      {"q=x&range=9999", true, 0, 0, false, false},
      {"q=", false, 0, 0, false, false},
      {"mode=and", false, 0, 0, false, false},
      {"q=x&mode=AND", false, 0, 0, false, false},
      {"q=x&target=all", false, 0, 0, false, false},
      {"q=x&variants=yes", false, 0, 0, false, false},
      {"q=x&range=0", false, 0, 0, false, false},
      {"q=x&range=10000", false, 0, 0, false, false},
      {"q=x&range=-1", false, 0, 0, false, false},
      {"q=x&range=0x10", false, 0, 0, false, false},
      {"q=x&range=0000000001", false, 0, 0, false, false},  // ten digits
      {"q=" + std::string(kMaxKeywordBytes + 1, 'a'), false, 0, 0, false, false},
      {"q=x&mode=near", true, 0, 0, false, false},
      {"q=x&mode=near&near=300", true, 0, 0, false, false},
      {"q=x&mode=near&near=301", false, 0, 0, false, false},
      {"q=x&near=3", false, 0, 0, false, false},  // without mode=near
      {"q=x&not=" + std::string(kMaxKeywordBytes + 1, 'a'), false, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    QueryParams params;
    std::string error;
    // Parse must succeed for every case, so each refusal here comes from ReadSearch.
    ASSERT_TRUE(params.Parse(c.query, error)) << error;
    SearchParams search;
    EXPECT_EQ(ReadSearch(params, search, error), c.ok) << c.query.substr(0, 40) << ": " << error;
    if (!c.ok) continue;
    EXPECT_EQ(search.indexKind, c.indexKind) << c.query;
    EXPECT_EQ(search.scopeMode, c.scopeMode) << c.query;
    EXPECT_EQ(search.any, c.any) << c.query;
    EXPECT_EQ(search.variants, c.variants) << c.query;
  }
}

// Recent answers: found again for the same target and collection only,
// bounded by their bytes with the least recently used leaving first.
TEST(AnswerCacheTest, KeepsRecentAnswersWithinItsBound) {
  // Builds a response whose body is the given number of 'x' bytes.
  const auto answer = [](size_t bytes) {
    WebResponse response;
    response.body.assign(bytes, 'x');
    return response;
  };
  AnswerCache cache(10000);
  cache.Keep(1, "/a", answer(900));
  cache.Keep(1, "/b", answer(900));
  // Find returns null when nothing is kept. The key is the collection number plus the exact
  // target, so "/a?" does not match "/a".
  ASSERT_NE(cache.Find(1, "/a"), nullptr);
  EXPECT_EQ(cache.Find(1, "/a")->body.size(), 900u);
  EXPECT_EQ(cache.Find(2, "/a"), nullptr);  // another collection
  EXPECT_EQ(cache.Find(1, "/a?"), nullptr);
  // Eight answers fit; "/a" is used again before three more come: "/b"
  // and "/c" leave, the least recently used.
  for (const char* target : {"/c", "/d", "/e", "/f", "/g", "/h"}) cache.Keep(1, target, answer(900));
  EXPECT_EQ(cache.Count(), 8u);
  // This Find is the use of "/a" that makes it more recent than "/b" and "/c".
  EXPECT_NE(cache.Find(1, "/a"), nullptr);
  for (const char* target : {"/i", "/j", "/k"}) cache.Keep(1, target, answer(900));
  EXPECT_LE(cache.Bytes(), 10000u);
  EXPECT_NE(cache.Find(1, "/a"), nullptr);
  EXPECT_EQ(cache.Find(1, "/b"), nullptr);
  EXPECT_EQ(cache.Find(1, "/c"), nullptr);
  EXPECT_NE(cache.Find(1, "/h"), nullptr);
  // Too large for an eighth of the bound: answered, not kept.
  cache.Keep(1, "/big", answer(1300));
  EXPECT_EQ(cache.Find(1, "/big"), nullptr);
  // The same key again replaces the answer and its bytes.
  const size_t before = cache.Bytes();
  cache.Keep(1, "/h", answer(100));
  EXPECT_EQ(cache.Find(1, "/h")->body.size(), 100u);
  // Replacing "/h" changes Bytes by exactly 900 - 100 = 800.
  EXPECT_EQ(cache.Bytes(), before - 800);

  // With a bound of 0, nothing is ever kept.
  AnswerCache none(0);
  none.Keep(1, "/a", answer(1));
  EXPECT_EQ(none.Find(1, "/a"), nullptr);
  EXPECT_EQ(none.Count(), 0u);
}

TEST(HostTest, AnswersLoopbackNamesAndTheAllowedOnes) {
  const std::vector<std::string> allowed = {"reading.example"};
  // Accepted hosts are the loopback names in any case, any 127.x.y.z address, [::1], and each
  // allowed name, all with or without a numeric port.
  for (const char* host : {"127.0.0.1:8080", "localhost", "LOCALHOST:1", "[::1]:80", "127.1.2.3",
                           "reading.example:443"}) {
    EXPECT_TRUE(HostAllowed(host, allowed)) << host;
  }
  // Refused hosts: an empty host, a loopback address used as a prefix of another name, an octet
  // above 255, a named port, junk after the bracket, a port above 65535, and 0.0.0.0.
  for (const char* host : {"", "evil.example", "127.0.0.1.evil.example", "127.0.0.256",
                           "localhost:http", "[::1]x", "127.0.0.1:123456", "0.0.0.0"}) {
    EXPECT_FALSE(HostAllowed(host, allowed)) << host;
  }
}

// The JSON search is morvane-search --json byte for byte, errors included.
TEST_F(Serve, SearchAnswersAsTheProgramDoes) {
  struct Case {
    std::string query;
    std::vector<std::string> arguments;
  };
  // A '+' in the query becomes two keywords. mode=near without near must match the program's
  // --near 10.
  const Case cases[] = {
      {"q=學而", {"學而"}},
      {"q=子+德&mode=or", {"--or", "子", "德"}},
      {"q=子&target=notes", {"--target", "notes", "子"}},
      {"q=子&target=main&range=1", {"--target", "main", "--range", "1", "子"}},
      {"q=白日&range=9", {"--range", "9", "白日"}},
      {"q=學&variants=1", {"--variants", "學"}},
      {"q=不?乎", {"不?乎"}},
      {"q=不&not=樂+思", {"--not", "樂", "--not", "思", "不"}},
      {"q=不&notpartof=不亦", {"--not-part-of", "不亦", "不"}},
      {"q=子+學&mode=near&near=1", {"--near", "1", "子", "學"}},
      {"q=子+學&mode=near", {"--near", "10", "子", "學"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.begin(), "--json");
    const ToolRun run = Search(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const WebResponse response = Get("/api/search?" + c.query);
    EXPECT_EQ(response.status, 200) << c.query;
    EXPECT_EQ(response.body, run.out) << c.query;
    EXPECT_EQ(response.contentType, "application/json; charset=utf-8");
  }
  // Refusals carry the program's message.
  const struct {
    std::string query;
    std::vector<std::string> arguments;
    int status;
  } refusals[] = {
      {"q=abc", {"abc"}, 400},
      {"q=子&range=9000", {"--range", "9000", "子"}, 404},
  };
  for (const auto& c : refusals) {
    const ToolRun run = Search(c.arguments);
    const WebResponse response = Get("/api/search?" + c.query);
    EXPECT_EQ(response.status, c.status) << c.query;
    // The JSON error text must appear in the program's stderr for the same arguments.
    const std::string message = nlohmann::json::parse(response.body)["error"];
    EXPECT_NE(run.err.find(message), std::string::npos) << message << " / " << run.err;
  }
}

TEST_F(Serve, ResultListPagesWithSummaryAndContext) {
  // Each 唐詩 page holds the keyword once: 230 pages, 230 places and three pages of 100 rows. The
  // context splits the first row's text around the hit.
  nlohmann::json first = Json("/api/results?q=白日&variants=1");
  EXPECT_EQ(first["summary"], "全部で 230 頁で、230 箇所でした。");
  EXPECT_EQ(first["pages"], 3);
  EXPECT_EQ(first["page"], 1);
  EXPECT_EQ(first["rows"].size(), 100u);
  EXPECT_EQ(first["range"], "全体");
  const nlohmann::json& row = first["rows"][0];
  EXPECT_EQ(row["category"], "集");
  EXPECT_EQ(row["bookTitle"], "唐詩");
  EXPECT_EQ(row["volumeName"], "五言");
  EXPECT_EQ(row["pageNumber"], 1);
  EXPECT_EQ(row["context"]["hit"], "白日");
  EXPECT_EQ(row["context"]["after"], "依山盡，黄河入海流");

  const nlohmann::json last = Json("/api/results?q=白日&variants=1&page=3");
  // The last page holds 230 - 200 = 30 rows, ending at page 230. Page 4 of 3 gives 404.
  EXPECT_EQ(last["rows"].size(), 30u);
  EXPECT_EQ(last["rows"][29]["pageNumber"], 230);
  EXPECT_EQ(Get("/api/results?q=白日&page=4").status, 404);

  // A range keeps the hits inside it; with no hit there are no pages.
  const nlohmann::json book = Json("/api/results?q=子&range=2");
  EXPECT_EQ(book["summary"], "全部で 3 頁で、5 箇所でした。");
  EXPECT_EQ(book["range"], "經\\論語");
  const nlohmann::json none = Json("/api/results?q=子&range=7");
  // Range 7 holds no 子, so both pages and page are 0 and no rows come back.
  EXPECT_EQ(none["pages"], 0);
  EXPECT_EQ(none["page"], 0);
  EXPECT_TRUE(none["rows"].empty());

  // The reader's own messages for a keyword that does not search.
  const WebResponse rejected = Get("/api/results?q=abc");
  EXPECT_EQ(rejected.status, 400);
  EXPECT_TRUE(nlohmann::json::parse(rejected.body).contains("message"));
  // "+" decodes to a single space, which counts as no keyword, so the reader's prompt comes back.
  const WebResponse empty = Get("/api/results?q=+");
  EXPECT_EQ(nlohmann::json::parse(empty.body)["message"],
            "何かキーワードを入力して検索をして下さい。");
}

TEST_F(Serve, CatalogPagesStepThroughPagesAndVolumes) {
  const nlohmann::json catalog = Json("/api/catalog");
  // The catalog is compared byte for byte with the program's output.
  EXPECT_EQ(Get("/api/catalog").body, Search({"--catalog", "--json"}).out);
  EXPECT_EQ(catalog["records"], 10);
  EXPECT_EQ(catalog["catalog"][0]["name"], "經");

  // Record 3 is 學而 (pages 1 to 3), record 4 爲政.
  const nlohmann::json first = Json("/api/page?volume=3");
  EXPECT_EQ(first["recordIndex"], 0);
  EXPECT_EQ(first["page"], 1);
  EXPECT_TRUE(first["previousPage"].is_null());
  EXPECT_EQ(first["nextPage"], 2);
  EXPECT_TRUE(first["previousVolume"].is_null());
  EXPECT_EQ(first["nextVolume"], 4);
  EXPECT_EQ(first["citation"], "《論語》學而 第1頁");
  EXPECT_EQ(first["path"], nlohmann::json::parse(R"(["經","論語","學而"])"));
  EXPECT_EQ(first["url"], "/page/0");

  // Page 3 of 學而 is stored page 2 and has no next page. A page past the volume, an unknown volume,
  // and a missing volume are refused with 404, 404 and 400.
  const nlohmann::json last = Json("/api/page?volume=3&page=3");
  EXPECT_EQ(last["recordIndex"], 2);
  EXPECT_TRUE(last["nextPage"].is_null());
  EXPECT_EQ(last["previousPage"], 2);
  EXPECT_EQ(Get("/api/page?volume=3&page=4").status, 404);
  EXPECT_EQ(Get("/api/page?volume=4000").status, 404);
  EXPECT_EQ(Get("/api/page").status, 400);

  // The stored page as it is, under a policy that runs no script.
  const WebResponse page = Get("/page/1");
  EXPECT_EQ(page.status, 200);
  CIndex index;
  // The stored document is read straight from the index, so the served page can be compared byte
  // for byte.
  ASSERT_TRUE(index.OpenIndex(Folder(), u"Index", 0));
  std::string stored;
  ASSERT_TRUE(index.ReadDocument(1, stored));
  EXPECT_EQ(page.body, stored);
  const std::string policy = Header(page, "Content-Security-Policy");
  EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
  EXPECT_NE(policy.find("sandbox"), std::string::npos);
  EXPECT_EQ(policy.find("script-src"), std::string::npos);
}

// A hit page is the page morvane-search --compose writes; its anchors are
// counted and the place of the page named.
TEST_F(Serve, HitPagesAreComposedAsByTheProgram) {
  // The anchor counts follow the text: record 0 holds 子 three times, once in the main text and
  // twice in the note. The program writes "anchors: N" to stderr, and /api/hit must report the
  // same N.
  const struct {
    int record;
    std::string query;
    std::vector<std::string> arguments;
    int anchors;
  } cases[] = {
      {0, "q=子&target=full", {"子"}, 3},
      {0, "q=子&target=main", {"--target", "main", "子"}, 1},
      {0, "q=子&target=notes", {"--target", "notes", "子"}, 2},
      {1, "q=不?樂&mode=or", {"不?樂"}, 3},
      {4, "q=学&variants=1", {"--variants", "学"}, 1},
      {2, "q=不&notpartof=不亦", {"--not-part-of", "不亦", "不"}, 2},
      {0, "q=子+學&mode=near&near=1", {"--near", "1", "子", "學"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--compose", std::to_string(c.record)};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const ToolRun run = Search(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const WebResponse page = Get("/hit/" + std::to_string(c.record) + "?" + c.query);
    EXPECT_EQ(page.status, 200) << c.query;
    EXPECT_EQ(page.body, run.out) << c.query;
    const nlohmann::json hit =
        Json("/api/hit?record=" + std::to_string(c.record) + "&" + c.query + "&html=1");
    EXPECT_EQ(hit["anchors"], c.anchors) << c.query;
    EXPECT_EQ(run.err, "anchors: " + std::to_string(c.anchors) + "\n");
    EXPECT_EQ(hit["html"], run.out);
  }
  // The hit page's address carries the refinements the marks came from.
  EXPECT_EQ(Json("/api/hit?record=2&q=不&notpartof=不亦")["url"],
            "/hit/2?q=%E4%B8%8D&notpartof=%E4%B8%8D%E4%BA%A6");
  // Record 4 is 爲政's second page, 學而不思則罔, which starts with the keyword.
  const nlohmann::json hit = Json("/api/hit?record=4&q=學而");
  EXPECT_EQ(hit["citation"], "《論語》爲政 第2頁");
  EXPECT_EQ(hit["volume"], 4);
  EXPECT_EQ(hit["url"], "/hit/4?q=%E5%AD%B8%E8%80%8C");
}

// 表示 on pages served to a browser that runs none of our script: the
// layers' sheet ahead of the page, punctuation wrapped where it is hidden,
// and the page's own bytes otherwise.
TEST_F(Serve, PagesAreDrawnWithTheReadingLayers) {
  const std::string stored = Get("/page/1").body;
  const WebResponse vertical = Get("/page/1?vertical=1");
  EXPECT_EQ(vertical.status, 200);
  // vertical=1 alone gives every layer on. The values 0, 1, 1 are the same as not asking, and
  // return the stored bytes unchanged.
  EXPECT_EQ(vertical.body, PageWithLayers(stored, ReadingLayers{true, true, true}));
  EXPECT_NE(vertical.body.find("writing-mode:vertical-rl"), std::string::npos);
  EXPECT_NE(Header(vertical, "Content-Security-Policy").find("sandbox"), std::string::npos);
  EXPECT_EQ(Get("/page/1?vertical=0&punctuation=1&annotations=1").body, stored);

  const std::string hit = Get("/hit/2?q=不").body;
  const WebResponse hidden = Get("/hit/2?q=不&punctuation=0&annotations=0");
  EXPECT_EQ(hidden.status, 200);
  // With punctuation hidden, each mark is wrapped in a morvane-punct span for the layers' sheet to
  // hide.
  EXPECT_EQ(hidden.body, PageWithLayers(hit, ReadingLayers{false, false, false}));
  EXPECT_NE(hidden.body.find("<span class=\"morvane-punct\">，</span>"), std::string::npos);

  // Layer values must be 0 or 1; an empty or other value gives 400.
  for (const char* bad : {"/page/1?vertical=2", "/page/1?punctuation=", "/hit/2?q=不&vertical=yes"}) {
    EXPECT_EQ(Get(bad).status, 400) << bad;
  }
}

TEST_F(Serve, ExportsEveryResultUpToItsBound) {
  const WebResponse csv = Get("/api/export?q=子&format=csv");
  EXPECT_EQ(csv.status, 200);
  // The CSV starts with a UTF-8 byte order mark, then a line giving the keyword, mode, variants,
  // target and range. Range 全体 means the whole collection.
  EXPECT_EQ(
      csv.body.rfind("\xEF\xBB\xBFkeyword,子,mode,and,variants,off,target,全文,range,全体\n", 0),
      0u)
      << csv.body;
  EXPECT_NE(Header(csv, "Content-Disposition").find("results.csv"), std::string::npos);
  // A row gives the category, book, volume, page and hit count, then the context with each hit in
  // 【 】.
  EXPECT_NE(csv.body.find("經,論語,學而,1,3,【子】曰：學而時習之"), std::string::npos) << csv.body;
  const WebResponse tsv = Get("/api/export?q=子&format=tsv&range=4");
  // The TSV starts with no byte order mark, and range 4 is named by its path.
  EXPECT_EQ(tsv.body.rfind(
                "keyword\t子\tmode\tand\tvariants\toff\ttarget\t全文\trange\t經\\論語\\爲政\n", 0),
            0u)
      << tsv.body;
  // 230 results are more than this server's bound of 100.
  EXPECT_EQ(Get("/api/export?q=白日&format=csv").status, 422);
  EXPECT_EQ(Get("/api/export?q=子&format=xls").status, 400);
}

// Nothing but the collection, through record numbers and the server's own
// files, and every parameter checked.
TEST_F(Serve, RefusesWhatIsNotTheCollection) {
  const struct {
    std::string method, target, host;
    int status;
  } cases[] = {
      {"GET", "/", "127.0.0.1:8080", 200},
      {"GET", "/app.js", "localhost:8080", 200},
      {"GET", "/Back.gif", "localhost", 200},
      {"GET", "/qel.dir", "localhost", 404},
      {"GET", "/Index-fl.h", "localhost", 404},
      {"GET", "/../qel.dir", "localhost", 404},
      {"GET", "/page/../qel.dir", "localhost", 404},
      {"GET", "/page/%2e%2e%2fqel.dir", "localhost", 404},
      {"GET", "/page/236", "localhost", 404},
      {"GET", "/page/-1", "localhost", 404},
      {"GET", "/page/1x", "localhost", 404},
      {"GET", "/page/0001", "localhost", 200},
      {"GET", "/page/1?x=1", "localhost", 400},
      {"GET", "/hit/1", "localhost", 400},
      {"GET", "/api/search?q=子&debug=1", "localhost", 400},
      {"GET", "/api/search?q=子&q=德", "localhost", 400},
      {"GET", "/api/search?q=%FF", "localhost", 400},
      {"GET", "/api/hit?record=99999&q=子", "localhost", 404},
      {"GET", "/api/catalog?depth=1", "localhost", 400},
      {"POST", "/api/search?q=子", "localhost", 405},
      {"DELETE", "/page/1", "localhost", 405},
      {"HEAD", "/page/1", "localhost", 200},
      {"GET", "/", "evil.example", 403},
      {"GET", "/api/search?q=子", "", 403},
  };
  for (const auto& c : cases) {
    const WebResponse response = Get(c.target, c.method, c.host);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.target << " " << c.host;
    // Every answer, success or refusal, carries Cache-Control: no-store.
    EXPECT_EQ(Header(response, "Cache-Control"), "no-store");
    if (response.status >= 400) {
      EXPECT_TRUE(nlohmann::json::parse(response.body).contains("error")) << c.target;
    }
  }
  // Unlike stored pages, the front page's policy lets script run from the server itself.
  EXPECT_NE(Header(Get("/"), "Content-Security-Policy").find("script-src 'self'"),
            std::string::npos);
}

// Slots are opened as requests need them, up to the number asked for; a
// slot asked for after a rebuild is not opened from the new folder, and the
// request waits for one of the old collection's instead.
TEST(OpenCollectionTest, OpensSlotsAsRequestsNeedThem) {
  TempDir dir;
  ASSERT_EQ(Build(dir.path(), Source()).status, 0);
  std::string error;
  // The collection is opened with at most 3 slots and opens its first slot at once.
  const std::shared_ptr<OpenCollection> collection =
      OpenCollection::Open(dir.path() / "collection", 3, error);
  ASSERT_TRUE(collection) << error;
  EXPECT_EQ(collection->SlotCount(), 1);
  {
    // Two leases held together open a second slot. After both are returned, another borrow reuses
    // an open slot instead of opening a third.
    OpenCollection::Lease first = collection->Borrow();
    OpenCollection::Lease second = collection->Borrow();
    EXPECT_EQ(collection->SlotCount(), 2);
  }
  { OpenCollection::Lease again = collection->Borrow(); }
  EXPECT_EQ(collection->SlotCount(), 2);

  // Both open slots are now held, so the next Borrow must either open a third slot or wait.
  std::optional<OpenCollection::Lease> held[2] = {collection->Borrow(), collection->Borrow()};
  // The rebuild adds stored page 236 to the new folder.
  ASSERT_EQ(Build(dir.path(), Source(Page("頌", "周頌", "清廟", R"("鳳凰鳴矣")"))).status, 0);
  std::thread waiting([&collection] {
    OpenCollection::Lease lease = collection->Borrow();
    std::string page;
    // The lease comes from the old collection, so page 235 exists and 236 does not.
    EXPECT_TRUE(lease.Index(0).ReadDocument(235, page));
    EXPECT_FALSE(lease.Index(0).ReadDocument(236, page));  // the old collection's slot
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Releasing one held lease is what lets the waiting thread go on.
  held[1].reset();
  waiting.join();
  // The slot count stays at 2, which shows no third slot was opened from the rebuilt folder.
  EXPECT_EQ(collection->SlotCount(), 2);
}

// A rebuild replaces the folder while requests run: none of them fails, and
// the new collection answers once it is noticed.
TEST(ServeRebuild, IsPickedUpWithoutAFailedRequest) {
  TempDir dir;
  ASSERT_EQ(Build(dir.path(), Source()).status, 0);
  std::string error;
  CollectionWatch watch(dir.path() / "collection", 2, error);
  ASSERT_TRUE(watch.Current()) << error;
  WebApp app(watch, WebOptions());
  // The generation is read before the rebuild, to compare with the one after Refresh.
  const uint64_t before = watch.Current()->Generation();
  EXPECT_EQ(nlohmann::json::parse(
                app.Handle({"GET", "/api/search?q=鳳凰", "localhost"}).body)["documents"],
            0);
  // The same request is given the kept answer itself, not a copy of it.
  const WebRequest search{"GET", "/api/search?q=白日", "localhost"};
  const std::shared_ptr<const WebResponse> kept = app.Answer(search);
  EXPECT_EQ(app.Answer(search).get(), kept.get());

  std::atomic<bool> done{false};
  std::atomic<int> failed{0}, answered{0};
  std::vector<std::thread> clients;
  // Three threads repeat three targets until done, counting every answer and every status other
  // than 200.
  for (int t = 0; t < 3; ++t) {
    clients.emplace_back([&] {
      while (!done) {
        for (const char* target : {"/api/search?q=白日", "/hit/3?q=子", "/api/results?q=不"}) {
          const WebResponse response = app.Handle({"GET", target, "localhost"});
          if (response.status != 200) ++failed;
          ++answered;
        }
      }
    });
  }
  // A lease taken before the rebuild reads the old collection to its end.
  {
    // A lease taken before the rebuild keeps reading the old collection: page 235 exists and the
    // new page 236 does not.
    std::shared_ptr<OpenCollection> old = watch.Current();
    OpenCollection::Lease lease = old->Borrow();
    const ToolRun rebuilt = Build(dir.path(), Source(Page("頌", "周頌", "清廟", R"("鳳凰鳴矣")")));
    EXPECT_EQ(rebuilt.status, 0) << rebuilt.err;
    std::string page;
    EXPECT_TRUE(lease.Index(0).ReadDocument(235, page));
    EXPECT_FALSE(lease.Index(0).ReadDocument(236, page));
  }
  // Refresh picks up the rebuild and raises the generation. A second Refresh finds nothing new and
  // returns false.
  EXPECT_TRUE(watch.Refresh());
  EXPECT_GT(watch.Current()->Generation(), before);
  EXPECT_FALSE(watch.Refresh());
  const nlohmann::json found =
      nlohmann::json::parse(app.Handle({"GET", "/api/search?q=鳳凰", "localhost"}).body);
  EXPECT_EQ(found["documents"], 1);
  // The answer kept before the rebuild is no longer handed out.
  EXPECT_NE(app.Answer(search).get(), kept.get());
  done = true;
  for (auto& client : clients) client.join();
  // No request failed at any point while the folder was rebuilt.
  EXPECT_EQ(failed, 0);
  EXPECT_GT(answered, 0);
}

}  // namespace
