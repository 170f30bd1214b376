// The positions rule of a collection: by default punctuation takes no
// position and a heading begins a new section that no phrase, '?' or '*'
// reaches into; "--positions specified" keeps the positions every reader of
// the format knows. The query, the hit page and the context follow the rule
// the collection's stamp records.
#include <gtest/gtest.h>

#include "index/context.h"
#include "index/index.h"
#include "support/files.h"
#include "support/tempdir.h"
#include "text/codeconverter.h"

namespace fs = std::filesystem;

namespace {

// One page of two poems, each under its heading.
const char kSource[] =
    R"({"category":"詩","book":"李白","volume":"一","body":[)"
    R"({"h":"出塞"},{"p":["明月出天山。"]},)"
    R"({"h":"月下獨酌"},{"p":["花間一壺酒，獨酌無相親。",{"n":"注：壺，酒器。"}]}]})"
    "\n"
    R"({"category":"詩","book":"論語","volume":"一","body":[{"p":["學而時習之，不亦說乎。"]}]})"
    "\n";

class PositionsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    WriteAll(dir.path() / "pages.jsonl", kSource);
    std::vector<std::string> args = {"collection", "--source",
                                     (dir.path() / "pages.jsonl").string(), "--out",
                                     (dir.path() / "c").string()};
    if (std::string(GetParam()) == "specified") {
      args.push_back("--positions");
      args.push_back("specified");
    }
    const ToolRun run = RunTool(MORVANE_BIN_DIR "/morvane-build", args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(index.OpenIndex(dir.path() / "c", u"Index", 0));
  }
  bool Sections() const { return std::string(GetParam()) == "sections"; }
  // The pages found (-1 when the keyword is rejected).
  int Pages(std::u16string keyword) {
    if (index.Search(index.MakeQuery(keyword, false), false) == 0 &&
        !index.MakeQuery(keyword, false).Accepted()) {
      return -1;
    }
    return index.GetHitList().hitCount;
  }
  TempDir dir;
  CIndex index;
};

TEST_P(PositionsTest, TheStampRecordsTheRule) {
  EXPECT_NE(ReadAll(dir.path() / "c" / "morvane-build.txt")
                .find(std::string("\npositions ") + GetParam() + "\n"),
            std::string::npos);
  EXPECT_EQ(index.Positions(), Sections() ? PositionRule::sections : PositionRule::specified);
}

TEST_P(PositionsTest, PunctuationIsIgnoredAlike) {
  struct Case {
    const char16_t* keyword;
    int sections, specified;
  };
  const Case cases[] = {
      {u"學而時習之不亦說乎", 1, 0},  // 。、「」 had no key, but ，does
      {u"學而時習之，不亦說乎", 1, 1},
      {u"學而時習之、不亦說乎", 1, 0},  // 、 has no key under the specified rule
      {u"壺酒獨酌", 1, 0},
      {u"天山。", 1, 1},
      {u"，", -1, 2},  // punctuation alone: refused where it is ignored
      {u"。 天山", -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pages(c.keyword), Sections() ? c.sections : c.specified)
        << Utf16ToUtf8Replacing(c.keyword);
  }
}

TEST_P(PositionsTest, APhraseStaysInsideItsSection) {
  struct Case {
    const char16_t* keyword;
    int sections, specified;
  };
  const Case cases[] = {
      {u"山月", 0, 1},  // the end of one poem, the next one's heading
      {u"山?下", 0, 1},    {u"天*獨酌", 0, 1},
      {u"出塞明月", 1, 1},  // a heading and its poem are one section
      {u"月*壺", 1, 1},     // the second heading's 月 and 壺 share a section
      {u"親注", 1, 1},      // main text and its annotation, one section
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pages(c.keyword), Sections() ? c.sections : c.specified)
        << Utf16ToUtf8Replacing(c.keyword);
  }
}

TEST_P(PositionsTest, HitPageAndContextFollowTheRule) {
  std::u16string keyword = u"壺酒獨酌";
  const Query query = index.MakeQuery(keyword, false);
  std::string page;
  const int anchors = index.ComposeHitPage(0, page, query, 0);
  HitContext context;
  const bool found = RecordHitContext(index, 0, query, 0, context);
  if (Sections()) {
    EXPECT_EQ(anchors, 1);
    ASSERT_TRUE(found);
    EXPECT_EQ(context.hit, u"壺酒，獨酌");
  } else {
    EXPECT_EQ(anchors, 0);
    EXPECT_FALSE(found);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, PositionsTest, ::testing::Values("sections", "specified"));

}  // namespace
