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
