#include "views/readinglayers.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ReadingLayers, EditorialPunctuationIsTheMarksNotTheText) {
  // Marks and brackets, the first and last of their ranges included.
  const std::u32string marks = U"，。、「」『』《〈【〔〟：；？！（）…—‐‧“’·・︐︙﹁｡･!\",.?]⸺⸻";
  // Text, spaces, symbols of the text itself, and the neighbours of the
  // ranges.
  const std::u32string text =
      U"學〇々〃　 a1-＃＊／〒‰ア\u3003\u3012\u3020\uFF5E\U00020000\U0010FFFF";
  for (const char32_t c : marks) EXPECT_TRUE(IsEditorialPunctuation(c)) << std::hex << unsigned(c);
  for (const char32_t c : text) EXPECT_FALSE(IsEditorialPunctuation(c)) << std::hex << unsigned(c);
  EXPECT_FALSE(IsEditorialPunctuation(0));
}

TEST(ReadingLayers, DefaultModesLeaveThePageAsWritten) {
  EXPECT_TRUE(ReadingLayers{}.IsDefault());
  EXPECT_EQ(ReadingStyleSheet(ReadingLayers{}), "");
  // Each mode draws something; none of them touches the hit marks' look.
  for (const ReadingLayers& layers :
       {ReadingLayers{true, true, true}, ReadingLayers{false, false, true},
        ReadingLayers{false, true, false}}) {
    EXPECT_FALSE(layers.IsDefault());
    const std::string sheet = ReadingStyleSheet(layers);
    EXPECT_NE(sheet, "");
    EXPECT_EQ(sheet.find("b{"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("a["), std::string::npos) << sheet;
  }
}

}  // namespace

// The page a browser gets with the layers drawn without our script: the
// sheet ahead of the page, punctuation runs wrapped in the text only.
TEST(ReadingLayers, PageWithLayersWrapsPunctuationInTheTextOnly) {
  const std::string page =
      "<html><head><title>論語。</title><style>td{x:1;}</style></head><body>"
      "<td background=\"Back.gif\">1.</td><td>學而，時習之。<!-- 注。 -->"
      "<a name=\"0001\"></a><b style=\"a:b;\">不亦說乎？」</b>&nbsp;&#12290;"
      "<font size=\"-1\" color=\"#993366\">注（a/b）</font>\xFF。</td></body></html>";
  EXPECT_EQ(PageWithLayers(page, ReadingLayers{}), page);

  const std::string vertical = PageWithLayers(page, ReadingLayers{true, true, true});
  EXPECT_EQ(vertical, "<style>" + ReadingStyleSheet(ReadingLayers{true, true, true}) + "</style>" + page);

  const std::string hidden = PageWithLayers(page, ReadingLayers{false, false, true});
  const std::string open = "<span class=\"morvane-punct\">";
  const std::string expected =
      "<style>" + ReadingStyleSheet(ReadingLayers{false, false, true}) + "</style>" +
      "<html><head><title>論語。</title><style>td{x:1;}</style></head><body>"
      "<td background=\"Back.gif\">1" + open + ".</span></td><td>學而" + open + "，</span>時習之" +
      open + "。</span><!-- 注。 -->"
      "<a name=\"0001\"></a><b style=\"a:b;\">不亦說乎" + open + "？」</span></b>&nbsp;&#12290;"
      "<font size=\"-1\" color=\"#993366\">注" + open + "（</span>a/b" + open +
      "）</span></font>\xFF" + open + "。</span></td></body></html>";
  EXPECT_EQ(hidden, expected);
}
