// The positions rules: which characters are punctuation, the rule a build
// stamp records, and how a query reads punctuation under each rule.
#include <gtest/gtest.h>

#include "index/positions.h"
#include "index/query.h"

namespace {

TEST(PositionsTest, PunctuationIsUnicodesClassesAndTheFullWidthTilde) {
  for (char32_t c : {U'。', U'、', U'「', U'」', U'『', U'，', U'：', U'；', U'！', U'？', U'（',
                     U'）', U'《', U'〉', U'…',  U'—',  U'・', U'～', U'?',  U'﹁', U'｡'}) {
    EXPECT_TRUE(IsPunctuation(c)) << std::hex << static_cast<uint32_t>(c);
  }
  // The iteration mark and the prolonged sound mark stand for sounds and
  // characters; symbols are no punctuation.
  for (char32_t c : {U'々', U'ー', U'一', U'あ', U'〇', U'＋', U'＝', U'a', U'\U00020000'}) {
    EXPECT_FALSE(IsPunctuation(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

TEST(PositionsTest, TheStampsPositionsLineNamesTheRule) {
  EXPECT_EQ(PositionRuleOfStamp("format 6\npositions sections\n"), PositionRule::sections);
  // Other keys (a later builder's, any order, CR LF) are passed over.
  EXPECT_EQ(PositionRuleOfStamp("format 7\r\nsize Index-idx.h 1400004\r\npositions sections\r\n"),
            PositionRule::sections);
  // Older collections and other builders: the specified rule.
  EXPECT_EQ(PositionRuleOfStamp("format 5\n"), PositionRule::specified);
  EXPECT_EQ(PositionRuleOfStamp(""), PositionRule::specified);
  EXPECT_EQ(PositionRuleOfStamp("format 6\npositions specified\n"), PositionRule::specified);
  EXPECT_EQ(PositionStampLine(PositionRule::sections), "positions sections\n");
}

TEST(PositionsTest, TheSectionsRuleDropsPunctuationFromTerms) {
  // ， has a key: searched under the specified rule, dropped under sections.
  const QueryTerm specified = PrepareTerm(u"之，不", nullptr, PositionRule::specified);
  const QueryTerm sections = PrepareTerm(u"之，不", nullptr, PositionRule::sections);
  EXPECT_EQ(specified.characters.size(), 3u);
  ASSERT_EQ(sections.characters.size(), 2u);
  EXPECT_EQ(sections.characters[1].termPosition, 1u);  // 不 follows 之 directly
  // The full-width question mark stays a wildcard.
  EXPECT_EQ(PrepareTerm(u"之？不", nullptr, PositionRule::sections).width, 3u);
}

TEST(PositionsTest, ATermOfPunctuationOnlyIsRefusedWhereItIsIgnored) {
  EXPECT_EQ(Query(u"學而 。", nullptr, PositionRule::sections).Rejection(),
            QueryRejection::punctuation);
  EXPECT_EQ(Query(u"，*「", nullptr, PositionRule::sections).Rejection(),
            QueryRejection::punctuation);
  EXPECT_TRUE(Query(u"學而 。", nullptr, PositionRule::specified).Accepted());
  EXPECT_TRUE(Query(u"學而，", nullptr, PositionRule::sections).Accepted());
  // Wildcards alone are no punctuation term: they find nothing, as before.
  EXPECT_TRUE(Query(u"？*?", nullptr, PositionRule::sections).Accepted());
}

}  // namespace
