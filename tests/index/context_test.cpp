// The context of a result's first hit: the matching the search uses over the
// cell text, keyless characters shown as they stand, ~12 characters a side.
#include <gtest/gtest.h>

#include <string>

#include "index/context.h"
#include "index/index.h"
#include "index/query.h"
#include "index/variants.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"
#include "text/codeconverter.h"

namespace {

// Both the expected and the actual line go through this same conversion, so gtest prints any
// mismatch as text.
std::string Utf8(std::u16string_view text) { return Utf16ToUtf8Replacing(text); }

// The opening tag of an annotation in the cell HTML; cases close it with </font>, and scope 1
// keeps only the text outside it while scope 2 keeps only the text inside, as the main-text-only
// and annotations-only cases show.
const std::string kNote = "<font size=-1 color=\"#993366\">";

TEST(HitContext, FirstHitWithItsSurroundings) {
  VariantTable variants;
  variants.Assign({{0x4E7E, 0x5E72}});  // 乾 干
  // Each case runs one keyword over one cell; line is the expected context with the hit in 【】, and
  // nullptr expects no hit. In the twelve-a-side case, 13 characters lie on each side of 丙丁, so 零
  // and 年 are dropped.
  const struct {
    const char* name;
    std::string cell;
    std::u16string keyword;
    bool variantsOn;
    int scope;
    const char16_t* line;  // nullptr: no hit
  } cases[] = {
      {"hit at the page start", "<p>學而時習之</p>", u"學而", false, 0, u"【學而】時習之"},
      {"hit at the page end", "<p>學而時習之</p>", u"習之", false, 0, u"學而時【習之】"},
      {"twelve characters a side",
       "<p>零一二三四五六七八九十甲乙丙丁子丑寅卯辰巳午未申酉戌亥年</p>", u"丙丁", false, 0,
       u"一二三四五六七八九十甲乙【丙丁】子丑寅卯辰巳午未申酉戌亥"},
      {"across punctuation", "<p>子曰。「學而</p>", u"曰學", false, 0, u"子【曰。「學】而"},
      {"across paragraphs", "<p>關關雎鳩</p><p>在河之洲</p>", u"鳩在", false, 0,
       u"關關雎【鳩在】河之洲"},
      {"across a heading into the text", "<h4>學而</h4><p>子曰</p>", u"而子", false, 0,
       u"學【而子】曰"},
      {"question mark", "<p>學而時習之</p>", u"而?習", false, 0, u"學【而時習】之"},
      {"question mark over Ext-B", "<p>甲\xF0\xA0\x80\x8B乙</p>", u"甲?乙", false, 0,
       u"【甲\xD840\xDC0B乙】"},
      {"Ext-B character", "<p>甲\xF0\xA0\x80\x8B乙</p>", u"\xD840\xDC0B", false, 0,
       u"甲【\xD840\xDC0B】乙"},
      {"star", "<p>學而時習之不亦說乎</p>", u"而*說", false, 0, u"學【而時習之不亦說】乎"},
      {"variants on", "<p>天干地支</p>", u"乾地", true, 0, u"天【干地】支"},
      {"variants off", "<p>天干地支</p>", u"乾地", false, 0, nullptr},
      {"first hit of any term", "<p>甲乙丙丁</p>", u"丁 乙", false, 0, u"甲【乙】丙丁"},
      {"references are characters", "<p>甲&amp;乙</p>", u"甲乙", false, 0, u"【甲&乙】"},
      {"main text only", "<p>甲" + kNote + "乙丙</font>丁</p>", u"甲丁", false, 1, u"【甲丁】"},
      {"annotations only", "<p>甲" + kNote + "乙</font>丙" + kNote + "丁</font></p>", u"乙丁",
       false, 2, u"【乙丁】"},
      {"across an annotation in full text", "<p>甲" + kNote + "乙</font></p>", u"甲乙", false, 0,
       u"【甲乙】"},
      {"no hit", "<p>甲乙</p>", u"丙", false, 0, nullptr},
  };
  for (const auto& c : cases) {
    // The query gets the variant table only when variants are on, which is why the variants-off
    // case finds no 干 for 乾.
    const Query query(c.keyword, c.variantsOn ? &variants : nullptr);
    HitContext context;
    const bool found = FirstHitContext(ReadCellText(c.cell), c.scope, query, variants, context);
    // Checking found before the line keeps a case from being judged on a context left over from an
    // earlier case.
    ASSERT_EQ(found, c.line != nullptr) << c.name;
    if (found) {
      EXPECT_EQ(Utf8(ContextLine(context)), Utf8(c.line)) << c.name;
    }
  }
}

TEST(HitContext, FromAStoredRecord) {
  TempDir dir;
  ASSERT_TRUE(BuildCollection(
      dir.path(), {FixtureDocument("vol1\\0000.htm", {MainRun(u"甲乙")}),
                   FixtureDocument("vol1\\0001.htm", {MainRun(u"子曰學而"), NoteRun(u"注")})}));
  CIndex index;
  ASSERT_TRUE(index.OpenIndex(dir.path(), kFixtureBase, 0));
  const Query query = index.MakeQuery(u"學", false);
  HitContext context;
  ASSERT_TRUE(RecordHitContext(index, 1, query, 0, context));  // odd page: second cell
  // With scope 0 the note run follows the main text directly, so 注 closes the line.
  EXPECT_EQ(Utf8(ContextLine(context)), Utf8(u"子曰【學】而注"));
  // Record 0 holds only 甲乙, so there is no hit; record 7 lies past both records.
  EXPECT_FALSE(RecordHitContext(index, 0, query, 0, context));
  EXPECT_FALSE(RecordHitContext(index, 7, query, 0, context));  // no such record
}

}  // namespace
