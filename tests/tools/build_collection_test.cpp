// morvane-build collection: a small source built into a collection and read
// back through the store, the index sets, the composer and the catalog; the
// limits of the source give their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "index/buildstamp.h"
#include "index/index.h"
#include "store/filelist.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "collection/catalog.h"
#include "collection/manifest.h"
#include "views/resultlist.h"

namespace fs = std::filesystem;

namespace {

ToolRun RunBuild(const std::vector<std::string>& args) {
  return RunTool(MORVANE_BIN_DIR "/morvane-build", args);
}

// Two categories; the second volume starts at page 12; one page holds an
// annotation and characters that need escaping.
const char kSource[] =
    R"({"category":"經","book":"論語","volume":"學而","title":"論語・學而","body":[{"h":"學而"},{"p":["子曰：學而時習之",{"n":"馬曰：子者男子之通稱"},"不亦說乎"]}]})"
    "\n"
    R"({"category":"經","book":"論語","volume":"學而","body":[{"p":["有朋自遠方來 <&> 不亦樂乎"]}]})"
    "\n"
    "\n"
    R"({"category":"經","book":"論語","volume":"為政","firstPage":12,"body":[{"p":["為政以德",{"n":"包曰：德者無為"}]}]})"
    "\n"
    R"({"category":"經","book":"論語","volume":"為政","body":[{"p":["學而不思則罔"]}]})"
    "\n"
    R"({"category":"詩","book":"詩經","volume":"周南","body":[{"h":"關雎"},{"p":["關關雎鳩，在河之洲"]}]})"
    "\n";

class BuildCollectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteAll(dir.path() / "pages.jsonl", kSource);
    const ToolRun run = RunBuild(
        {"collection", "--source", (dir.path() / "pages.jsonl").string(), "--out", out().string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  fs::path out() const { return dir.path() / "collection"; }

  HitList Search(int indexKind, std::u16string query) {
    CIndex index;
    EXPECT_TRUE(index.OpenIndex(out(), u"Index", indexKind));
    index.Search(index.MakeQuery(query, false), false);
    return index.GetHitList();
  }

  TempDir dir;
};

TEST_F(BuildCollectionTest, WritesEveryDataFile) {
  for (const char* name :
       {"Index-fl.h", "Index-fl.cnt", "Index-idx.h", "Index-idx.m", "Index_content-idx.h",
        "Index_content-idx.m", "Index_desc-idx.h", "Index_desc-idx.m", "Index-pair.h",
        "Index-pair.m", "Index_content-pair.h", "Index_content-pair.m", "Index_desc-pair.h",
        "Index_desc-pair.m", "qel.dir", "yitizi.txt", "Back.gif", "morvane-build.txt"}) {
    EXPECT_TRUE(fs::exists(out() / name)) << name;
  }
  EXPECT_EQ(ReadAll(out() / "Back.gif").substr(0, 6), "GIF89a");
  EXPECT_EQ(fs::file_size(out() / "yitizi.txt"), 0u);
  // The format stamp is the number format-version prints, then the
  // positions rule.
  const ToolRun version = RunBuild({"format-version"});
  ASSERT_EQ(version.status, 0);
  const std::string stamp = ReadAll(out() / "morvane-build.txt");
  EXPECT_EQ(stamp.substr(0, stamp.find('\n') + 1), "format " + version.out);
  EXPECT_NE(stamp.find("\npositions sections\n"), std::string::npos);
  EXPECT_GE(std::stoi(version.out), 2);
  // It records every other file with its size (and checksum).
  BuildStamp parsed;
  std::string error;
  ASSERT_TRUE(ParseBuildStamp(stamp, parsed, error)) << error;
  EXPECT_EQ(parsed.files.size(), 17u);
  for (const StampedFile& file : parsed.files) {
    EXPECT_EQ(file.size, fs::file_size(out() / file.name)) << file.name;
  }
  // Every file the build makes is one the collection's manifest names (the
  // folder check before a rebuild goes by that list).
  const std::vector<std::string> manifest = CollectionFileNames();
  for (const auto& entry : fs::directory_iterator(out())) {
    const std::string name = entry.path().filename().string();
    EXPECT_NE(std::find(manifest.begin(), manifest.end(), name), manifest.end()) << name;
  }
}

TEST_F(BuildCollectionTest, CatalogTreeIsWhatTheSourceSays) {
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(out() / "qel.dir"));
  struct Expected {
    const char16_t* name;
    int level, docID, docNo, page;
  };
  const Expected expected[] = {{u"經", 1, 1, 4, 1},    {u"論語", 2, 1, 4, 1}, {u"學而", 3, 1, 2, 1},
                               {u"為政", 3, 3, 2, 12}, {u"詩", 1, 5, 1, 1},   {u"詩經", 2, 5, 1, 1},
                               {u"周南", 3, 5, 1, 1}};
  ASSERT_EQ(catalog.NextRecord(), 8);
  for (int i = 0; i < 7; ++i) {
    const CatalogRecord& r = *catalog.Record(i + 1);
    EXPECT_EQ(r.name, expected[i].name) << i;
    EXPECT_EQ(r.level, expected[i].level) << i;
    EXPECT_EQ(r.docID, expected[i].docID) << i;
    EXPECT_EQ(r.docNo, expected[i].docNo) << i;
    EXPECT_EQ(r.curFileName, expected[i].page) << i;
  }
  EXPECT_EQ(catalog.Node(3)->nextVolume, catalog.Node(4));
  EXPECT_EQ(catalog.Root().children.size(), 2u);
}

TEST_F(BuildCollectionTest, StoredPagesCarryTitleTextCellAndLabel) {
  CFileList store;
  ASSERT_TRUE(store.Open(out(), u"Index"));
  EXPECT_EQ(store.GetRecordCount(), 5);
  EXPECT_EQ(store.GetHeaderValue(), 5);  // the number of pages

  std::string name;
  ASSERT_TRUE(store.GetRecordName(3, name));
  EXPECT_EQ(name, "c1\\b1\\v2\\13.htm");
  int32_t found = -1;
  EXPECT_TRUE(store.FindByNumber(2, 13, found));
  EXPECT_EQ(found, 3);

  struct Expected {
    int record;
    const char* title;
    const char* textCell;
    const char* label;
  };
  const Expected expected[] = {
      // page 1 (odd): text in the second cell
      {0, "論語・學而",
       "<h4>學而</h4><p>子曰：學而時習之<font size=-1 "
       "color=\"#993366\">馬曰：子者男子之通稱</font>不亦說乎</p>",
       "學而<br>1"},
      // page 2 (even): text in the first cell; the default title; escaping
      {1, "論語 學而", "<p>有朋自遠方來 &lt;&amp;&gt; 不亦樂乎</p>", "學而<br>2"},
      {2, "論語 為政", "<p>為政以德<font size=-1 color=\"#993366\">包曰：德者無為</font></p>",
       "為政<br>12"},
  };
  for (const Expected& e : expected) {
    std::string page;
    ASSERT_TRUE(store.ReadDocument(e.record, page));
    std::vector<HTMLNode> nodes;
    CFileList::ParsePage(page, nodes);
    ASSERT_EQ(nodes.size(), 3u);
    int32_t number = 0;
    ASSERT_TRUE(store.GetRecordName(e.record, name));
    ASSERT_TRUE(CFileList::DocumentNumberOfName(name, number));
    const int textCell = CFileList::ParityOfNumber(number) + 1;
    EXPECT_EQ(nodes[0].text, e.title);
    EXPECT_EQ(nodes[textCell].text, e.textCell);
    EXPECT_EQ(nodes[3 - textCell].text, e.label);

    // A stored page is its own composition for a word without hits.
    std::string composed;
    int anchors = 0;
    CFileList::BuildPage(page, composed, "無此字", CFileList::ParityOfNumber(number), 0, anchors);
    EXPECT_EQ(composed, page);
    EXPECT_EQ(anchors, 0);
  }
}

TEST_F(BuildCollectionTest, MainTextAndAnnotationsGoToTheirOwnSets) {
  struct Case {
    int indexKind;
    std::u16string query;
    std::vector<uint32_t> documents;
  };
  const Case cases[] = {
      {indexKindFull, u"學而", {0, 3}},
      {indexKindMain, u"學而", {0, 3}},
      {indexKindNotes, u"學而", {}},
      {indexKindFull, u"男子之通稱", {0}},
      {indexKindNotes, u"男子之通稱", {0}},
      {indexKindMain, u"男子之通稱", {}},
      // The main-text set reads the main text through the annotation between.
      {indexKindMain, u"時習之不亦說", {0}},
      {indexKindFull, u"時習之不亦說", {}},
      {indexKindFull, u"論語", {}},  // titles and labels are not indexed
      {indexKindFull, u"雎鳩", {4}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Search(c.indexKind, c.query).hitDocuments, c.documents)
        << "kind " << c.indexKind << " query " << c.query.size();
  }
}

TEST_F(BuildCollectionTest, HitsAreMarkedInTheTextCellAndResultsCarryPages) {
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(out(), u"Index", indexKindFull));
  std::u16string query = u"學而";
  index.Search(index.MakeQuery(query, false), false);
  std::string page;
  // Record 3 is page 13 (odd): the hit is in the second cell, the label in
  // the first names the volume but holds no hit.
  const int anchors = index.ComposeHitPage(3, page, index.MakeQuery(u"學而", false), 0);
  EXPECT_EQ(anchors, 1);
  std::vector<HTMLNode> nodes;
  CFileList::ParsePage(page, nodes);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_NE(nodes[2].text.find("<a name=\"0000\"></a>"), std::string::npos);
  EXPECT_EQ(nodes[1].text.find("<a name"), std::string::npos);

  // Scope 1 leaves the annotation hit of record 0 unmarked.
  page.clear();
  EXPECT_EQ(index.ComposeHitPage(0, page, index.MakeQuery(u"男子", false), 1), 0);
  page.clear();
  EXPECT_EQ(index.ComposeHitPage(0, page, index.MakeQuery(u"男子", false), 2), 1);

  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(out() / "qel.dir"));
  HitList hits = index.GetHitList();
  std::vector<SearchNodeTag> results;
  EXPECT_EQ(BuildResultList(catalog.ScopeNode(2), hits.hitDocuments, hits.hitCounts, results), 3);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].volumeName, u"學而");
  EXPECT_EQ(results[0].pageNumber, 1);
  EXPECT_EQ(results[0].hits, 2);  // the heading and the text
  EXPECT_EQ(results[1].volumeName, u"為政");
  EXPECT_EQ(results[1].pageNumber, 13);
}

TEST_F(BuildCollectionTest, BuildingTwiceGivesIdenticalBytes) {
  WriteAll(dir.path() / "yitizi.txt", "5B78,5B66\n");
  for (const char* target : {"again1", "again2"}) {
    const ToolRun run = RunBuild({"collection", "--source", (dir.path() / "pages.jsonl").string(),
                                  "--out", (dir.path() / target).string(), "--variants",
                                  (dir.path() / "yitizi.txt").string()});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  for (const auto& entry : fs::directory_iterator(dir.path() / "again1")) {
    const fs::path other = dir.path() / "again2" / entry.path().filename();
    EXPECT_TRUE(ReadAll(entry.path()) == ReadAll(other)) << entry.path().filename();
  }
  EXPECT_EQ(ReadAll(dir.path() / "again1" / "yitizi.txt"), "5B78,5B66\n");
  // The variant group is in the index: 学 finds 學.
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path() / "again1", u"Index", indexKindFull));
  std::u16string query = u"学而";
  index.Search(index.MakeQuery(query, true), false);
  EXPECT_EQ(index.GetHitList().hitDocuments, (std::vector<uint32_t>{0, 3}));
}

std::string Line(const std::string& volume, const std::string& extra = "") {
  return R"({"category":"c","book":"b","volume":")" + volume + R"(","body":[])" + extra + "}\n";
}

TEST(BuildCollectionErrorsTest, BrokenSourcesAndLimitsGiveClearErrors) {
  std::string manyVolumes;
  for (int i = 0; i < 9998; ++i) manyVolumes += Line("v" + std::to_string(i));
  std::string maxPages = Line("v", R"(,"firstPage":65534)") + Line("v");
  std::string longName;
  for (int i = 0; i < 100; ++i) longName += "字";
  std::string manyGroups;
  for (int i = 0; i < 11936; ++i) manyGroups += "4E00,4E01\n";
  // Pages are indexed while the next ones are read: long pages first, so
  // that reading runs ahead, then one the index refuses (65,536 之) and a
  // line that breaks the format. The index's error must be the one reported:
  // its page comes first.
  std::string refusedThenBroken;
  {
    const auto page = [](const std::string& text) {
      return R"({"category":"c","book":"b","volume":"v","body":[{"p":[")" + text + "\"]}]}\n";
    };
    std::string longText, many;
    for (int i = 0; i < 20000; ++i) longText += i % 2 ? "天" : "地";
    for (int i = 0; i < 65536; ++i) many += "之";
    for (int i = 0; i < 40; ++i) refusedThenBroken += page(longText);
    refusedThenBroken += page(many) + "{\"category\":\n";
  }

  struct Case {
    const char* what;
    std::string source;
    std::string variants;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"returning volume", Line("a") + Line("b") + Line("a"), "", "line 3: volume a comes back"},
      {"returning book",
       Line("a") +
           R"({"category":"c","book":"x","volume":"a","body":[]})"
           "\n" +
           Line("z"),
       "", "line 3: book b comes back"},
      {"name of 100 characters", Line(longName), "",
       "line 1: volume name longer than 99 characters"},
      {"page above 65535", maxPages + Line("v"), "",
       "line 3: page number 65536 of volume v is above 65,535"},
      {"firstPage later in a volume", Line("v") + Line("v", R"(,"firstPage":3)"), "",
       "line 2: \"firstPage\" is allowed only on a volume's first line"},
      {"firstPage 0", Line("v", R"(,"firstPage":0)"), "",
       "line 1: \"firstPage\" must be a whole number"},
      {"10,000 records", manyVolumes, "", "the catalog would hold 10,000 records"},
      {"too many variant groups", Line("v"), manyGroups, "the variant file holds 11,936 groups"},
      {"not JSON", "{\"category\":\n", "", "line 1: not valid JSON"},
      {"missing body",
       R"({"category":"c","book":"b","volume":"v"})"
       "\n",
       "", "line 1: \"body\" is missing"},
      {"bad run",
       R"({"category":"c","book":"b","volume":"v","body":[{"p":[1]}]})"
       "\n",
       "", "line 1: a run must be"},
      {"bad paragraph",
       R"({"category":"c","book":"b","volume":"v","body":[{"q":"x"}]})"
       "\n",
       "", "line 1: a paragraph must be"},
      // A line is read through the parser's events: a text alone, with no
      // object around it, crashed an early version of that reader.
      {"a text, not an object", "\"text\"\n", "", "line 1: a page must be a JSON object"},
      // A key given twice holds its last value, as in a JSON object anywhere.
      {"heading given twice",
       R"({"category":"c","book":"b","volume":"v","body":[{"h":"a","h":5}]})"
       "\n",
       "", "line 1: a heading must be a text"},
      {"empty source", "\n", "", "the source holds no pages"},
      {"NUL byte",
       Line("a") + std::string(R"({"category":"c","book":"b","volume":"a","body":[{"p":["x)") +
           '\0' +
           R"("]}]})"
           "\n",
       "", "line 2: the line holds a NUL byte"},
      {"control character",
       R"({"category":"c","book":"b","volume":"v","body":[{"p":["a\u0007b"]}]})"
       "\n",
       "", "line 1: a text run holds the control character U+0007"},
      {"C1 control in a name",
       R"({"category":"c\u0085","book":"b","volume":"v","body":[]})"
       "\n",
       "", "line 1: category holds the control character U+0085"},
      {"index refusal before a later broken line", refusedThenBroken, "", "line 41: document"},
      {"label of 33 characters", Line("v", R"(,"label":"123456789012345678901234567890123")"), "",
       "line 1: \"label\" must be 1 to 32 characters long"},
      {"empty label", Line("v", R"(,"label":"")"), "", "line 1: \"label\" must be 1 to 32"},
      {"label with a tab", Line("v", R"(,"label":"1\ta")"), "",
       "line 1: \"label\" holds a tab or a line break"},
      {"glyph name that would break its attribute",
       R"({"category":"c","book":"b","volume":"v","body":[{"p":[{"g":"a\"b"}]}]})"
       "\n",
       "", "line 1: a glyph's name must be 1 to 32 letters"},
      {"glyph beside a note key",
       R"({"category":"c","book":"b","volume":"v","body":[{"p":[{"g":"K","n":"x"}]}]})"
       "\n",
       "", "line 1: a run must be a text, {\"n\": text}, {\"g\": name}"},
      {"foreign file in the output folder", Line("v"), "",
       "notes.txt, which is not part of a collection"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteAll(dir.path() / "pages.jsonl", c.source);
    if (std::string(c.what) == "foreign file in the output folder") {
      fs::create_directory(dir.path() / "out");
      WriteAll(dir.path() / "out" / "notes.txt", "mine");
    }
    std::vector<std::string> args = {"collection", "--source",
                                     (dir.path() / "pages.jsonl").string(), "--out",
                                     (dir.path() / "out").string()};
    if (!c.variants.empty()) {
      WriteAll(dir.path() / "v.txt", c.variants);
      args.push_back("--variants");
      args.push_back((dir.path() / "v.txt").string());
    }
    const ToolRun run = RunBuild(args);
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    // Limits are checked before anything is written.
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "Index-fl.h")) << c.what;
  }
}

// A build that fails part-way (here on an index limit: 65,536 position bytes
// for 之 in one page) leaves the folder's previous collection as it was.
TEST_F(BuildCollectionTest, RegressionFailedRebuildLeavesThePreviousCollection) {
  std::map<std::string, std::string> before;
  for (const fs::directory_entry& entry : fs::directory_iterator(out())) {
    before[entry.path().filename().string()] = ReadAll(entry.path());
  }
  ASSERT_EQ(before.size(), 18u);  // the data files and the format stamp

  std::string many;
  for (int i = 0; i < 65536; ++i) many += "之";
  WriteAll(dir.path() / "bad.jsonl",
           R"({"category":"c","book":"b","volume":"v","body":[{"p":["學而"]}]})"
           "\n"
           R"({"category":"c","book":"b","volume":"v","body":[{"p":[")" +
               many + "\"]}]}\n");
  const ToolRun run = RunBuild(
      {"collection", "--source", (dir.path() / "bad.jsonl").string(), "--out", out().string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("65,535"), std::string::npos) << run.err;

  std::map<std::string, std::string> after;
  for (const fs::directory_entry& entry : fs::directory_iterator(out())) {
    after[entry.path().filename().string()] = ReadAll(entry.path());
  }
  EXPECT_TRUE(after == before);  // the same names, byte for byte
  EXPECT_EQ(Search(indexKindFull, u"學").hitDocuments, (std::vector<uint32_t>{0, 3}));
}

// Pages with labels of their own and characters Unicode lacks: the label
// stands in the label cell and in the label file beside the collection, the
// glyph is a placeholder carrying its name, joins the note around it into
// one annotation, and is no character to the index.
TEST(BuildCollectionLabelsTest, LabelsAndMissingCharacters) {
  TempDir dir;
  WriteAll(
      dir.path() / "pages.jsonl",
      R"({"category":"c","book":"b","volume":"卷一","label":"1a","body":[{"p":["子曰",{"g":"KR0858"},"之憂",{"n":"力爲"},{"ng":"KR2005"},{"n":"之事"},{"n":"也"}]}]})"
      "\n"
      R"({"category":"c","book":"b","volume":"卷一","body":[{"p":["學<&>"]}]})"
      "\n"
      R"({"category":"c","book":"b","volume":"卷一","label":"2a","body":[]})"
      "\n");
  const fs::path out = dir.path() / "out";
  const ToolRun run = RunBuild(
      {"collection", "--source", (dir.path() / "pages.jsonl").string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadAll(out / "pagelabels.txt"), "pagelabels 1\n1a\n\n2a\n");

  CFileList store;
  ASSERT_TRUE(store.Open(out, u"Index"));
  std::string page;
  ASSERT_TRUE(store.ReadDocument(0, page));
  std::vector<HTMLNode> nodes;
  CFileList::ParsePage(page, nodes);
  ASSERT_EQ(nodes.size(), 3u);
  // Page 1 is odd: the label in the first cell, the text in the second. Two
  // notes of text stay two annotations, as the source has them.
  EXPECT_EQ(nodes[1].text, "卷一<br>1a");
  EXPECT_EQ(nodes[2].text,
            "<p>子曰<span title=\"KR0858\">〓</span>之憂<font size=-1 color=\"#993366\">力爲"
            "<span title=\"KR2005\">〓</span>之事</font><font size=-1 "
            "color=\"#993366\">也</font></p>");
  ASSERT_TRUE(store.ReadDocument(1, page));
  nodes.clear();
  CFileList::ParsePage(page, nodes);
  EXPECT_EQ(nodes[2].text, "卷一<br>2");  // no label: the page number (even page: second cell)

  CIndex index;
  ASSERT_TRUE(index.OpenIndex(out, u"Index", indexKindFull));
  struct Query {
    std::u16string text;
    std::vector<uint32_t> documents;
  };
  std::vector<Query> queries = {
      {u"曰之", {0}},      // the neighbours of the placeholder
      {u"〓", {}},         // the placeholder is no character
      {u"力爲之事", {0}},  // nor inside a note
  };
  for (Query& q : queries) {
    index.Search(index.MakeQuery(q.text, false), false);
    EXPECT_EQ(index.GetHitList().hitDocuments, q.documents);
  }

  // The catalog brings the labels along: results and citations name the page
  // by its label, a page without one by its number.
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(out / "qel.dir"));
  EXPECT_EQ(catalog.PageLabels().Of(0), u"1a");
  EXPECT_EQ(catalog.PageLabels().Of(1), u"");
  EXPECT_EQ(catalog.PageLabels().Of(3), u"");
}

// The label file is one of the collection's own: a labelled collection is
// rebuilt in its folder (the builder refused the folder as foreign), and a
// rebuild without labels leaves no stale label file.
TEST(BuildCollectionLabelsTest, RegressionLabelledCollectionIsRebuiltInPlace) {
  TempDir dir;
  const fs::path out = dir.path() / "out";
  const fs::path source = dir.path() / "pages.jsonl";
  WriteAll(source, R"({"category":"c","book":"b","volume":"v","label":"1a","body":[]})"
                   "\n");
  for (int build = 0; build < 2; ++build) {
    const ToolRun run =
        RunBuild({"collection", "--source", source.string(), "--out", out.string()});
    ASSERT_EQ(run.status, 0) << build << ": " << run.err;
  }
  WriteAll(source, Line("v"));
  const ToolRun run = RunBuild({"collection", "--source", source.string(), "--out", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(out / "pagelabels.txt"));
}

TEST(BuildCollectionErrorsTest, LimitsThemselvesAreAllowed) {
  TempDir dir;
  std::string source;
  for (int i = 0; i < 9996; ++i) source += Line("v" + std::to_string(i));  // 9,999 records
  source += Line("last", R"(,"firstPage":65535)");
  WriteAll(dir.path() / "pages.jsonl", source);
  const ToolRun run = RunBuild({"collection", "--source", (dir.path() / "pages.jsonl").string(),
                                "--out", (dir.path() / "out").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  CCatalog catalog;
  ASSERT_TRUE(catalog.Load(dir.path() / "out" / "qel.dir"));
  EXPECT_EQ(catalog.NextRecord(), 10000);
  EXPECT_EQ(catalog.Record(9999)->curFileName, 65535);
}

TEST(BuildToolTest, EverySubcommandHasHelp) {
  TempDir dir;
  for (const char* sub :
       {"collection", "variants", "import-poetry", "import-kanripo", "import-text"}) {
    const ToolRun run = RunBuild({sub, "--help"});
    EXPECT_EQ(run.status, 0) << sub;
    EXPECT_NE(run.out.find("--out"), std::string::npos) << sub;
  }
  EXPECT_NE(RunBuild({}).status, 0);
}

}  // namespace

namespace {

// Regression: morvane-search exited 0 on a damaged collection and nothing
// could check one. Damage is now printed to stderr with status 3, after
// what could be read; morvane-build verify compares every checksum.
TEST_F(BuildCollectionTest, RegressionToolsReportDamage) {
  const auto search = [&](const std::vector<std::string>& keyword) {
    std::vector<std::string> args = {"--data", out().string()};
    args.insert(args.end(), keyword.begin(), keyword.end());
    return RunTool(MORVANE_BIN_DIR "/morvane-search", args);
  };
  ToolRun verified = RunBuild({"verify", out().string()});
  EXPECT_EQ(verified.status, 0) << verified.err;
  EXPECT_EQ(search({"學而"}).status, 0);

  // Overwritten in place: found by the search and by the checksums.
  {
    const fs::path postings = out() / "Index-idx.m";
    const std::string garbage(fs::file_size(postings), '\x7f');
    WriteAll(postings, garbage);
  }
  // One character: read through its own list, not through the pairs.
  ToolRun searched = search({"學"});
  EXPECT_EQ(searched.status, 3) << searched.err;
  EXPECT_NE(searched.err.find("damaged"), std::string::npos) << searched.err;
  EXPECT_NE(searched.err.find("Index-idx.m"), std::string::npos) << searched.err;
  verified = RunBuild({"verify", out().string()});
  EXPECT_EQ(verified.status, 1);
  EXPECT_NE(verified.err.find("Index-idx.m"), std::string::npos) << verified.err;

  // A catalog cut short: its size differs from the stamp's at once.
  fs::resize_file(out() / "qel.dir", fs::file_size(out() / "qel.dir") / 2);
  searched = search({"關雎"});
  EXPECT_EQ(searched.status, 3) << searched.err;
  EXPECT_NE(searched.err.find("qel.dir"), std::string::npos) << searched.err;
}

}  // namespace

TEST_F(BuildCollectionTest, ANewerFormatIsRefusedNamingBothVersions) {
  const std::string newer = std::to_string(kCollectionFormatVersion + 1);
  std::string stamp = ReadAll(out() / kBuildStampName);
  stamp.replace(0, stamp.find('\n'), "format " + newer);
  WriteAll(out() / kBuildStampName, stamp);
  const ToolRun searched =
      RunTool(MORVANE_BIN_DIR "/morvane-search", {"--data", out().string(), "學而"});
  EXPECT_EQ(searched.status, 3) << searched.err;
  EXPECT_NE(searched.err.find("format " + newer), std::string::npos) << searched.err;
  EXPECT_NE(searched.err.find("format " + std::to_string(kCollectionFormatVersion) + " "),
            std::string::npos)
      << searched.err;
  EXPECT_TRUE(searched.out.empty()) << searched.out;
}
