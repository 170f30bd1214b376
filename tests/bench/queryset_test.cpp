// The peer benchmark's translation of our keywords for ripgrep and FTS5: a
// wrong translation would make the peers answer another question.
#include <gtest/gtest.h>

#include "queryset.h"

namespace {

std::vector<std::string> DragonGroup(const std::string& c, const void*) {
  if (c == "龍" || c == "龙") return {"龍", "龙"};
  return {};
}

TEST(PeerQueryTranslation, TermRegexFollowsTheWildcardRules) {
  const struct {
    const char* term;
    std::optional<std::string> regex;
  } cases[] = {
      {"明月", "明月"},
      {"明?月", "明.月"},
      {"明*月", "明.{0,300}月"},
      {"**明**?月**", "明.{0,300}.月"},  // leading/trailing '*' dropped, runs as one
      {"?明月?", "明月"},                // edge '?' adds no condition
      {"?*?", std::nullopt},             // wildcards only find nothing
  };
  for (const auto& c : cases) EXPECT_EQ(TermRegex(c.term), c.regex) << c.term;
  EXPECT_EQ(TermRegex("龍门", DragonGroup), "[龍龙]门");
}

TEST(PeerQueryTranslation, FtsExpressionOnlyWhereTrigramsAnswer) {
  EXPECT_EQ(FtsExpression({"", "白日依", false, false}), "\"白日依\"");
  EXPECT_EQ(FtsExpression({"", "白日依 黃河入", true, false}), "\"白日依\" OR \"黃河入\"");
  EXPECT_EQ(FtsExpression({"", "白日依 黃河入", false, false}), "\"白日依\" AND \"黃河入\"");
  EXPECT_EQ(FtsExpression({"", "白日依 黃河", false, false}), std::nullopt);  // a 2-character term
  EXPECT_EQ(FtsExpression({"", "白日?山", false, false}), std::nullopt);
  EXPECT_EQ(FtsExpression({"", "白日依山", false, true}), std::nullopt);
}

TEST(PeerQueryTranslation, TermsSplitAtBothSpaces) {
  EXPECT_EQ(KeywordTerms("  明月\u3000故鄉 "), (std::vector<std::string>{"明月", "故鄉"}));
}

}  // namespace
