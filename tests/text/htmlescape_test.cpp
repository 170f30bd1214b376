#include "text/htmlescape.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(HtmlEscape, WritesTheFourMarkupCharactersAsReferences) {
  const struct {
    std::string text, escaped;
  } cases[] = {
      {"", ""},
      {"學而時習之", "學而時習之"},
      {"a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {"&amp;", "&amp;amp;"},           // escaped again, not taken as a reference
      {"'", "'"},                       // the apostrophe stays
      {"\xFF<\xC3", "\xFF&lt;\xC3"},    // bytes that are not UTF-8 pass through
  };
  for (const auto& c : cases) {
    std::string out = "x";
    AppendHtmlEscaped(out, c.text);
    EXPECT_EQ(out, "x" + c.escaped) << c.text;
  }
}

}  // namespace
