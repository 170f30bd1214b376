// Reading a keyword into a Query: rejection and its reason, words and terms,
// groups, '?' counts and keys, and the words a hit page marks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/index.h"
#include "index/query.h"
#include "index/variants.h"

namespace {

// Each case gives the text, the expected rejection, the UTF-16 unit index where it is rejected
// (checked only for unsearchable), and the word count. For example, in "漢 字\t" the spaces pass and
// the tab at unit 3 is rejected, so the word count is 0.
TEST(QueryParse, RejectionAndItsReason) {
  const struct {
    std::u16string text;
    QueryRejection rejection;
    size_t at;
    int words;
  } cases[] = {
      {u"漢字", QueryRejection::none, 0, 1},
      {u" 漢 字\u3000典 ", QueryRejection::none, 0, 3},
      {u"*?", QueryRejection::none, 0, 1},
      {u"", QueryRejection::empty, 0, 0},
      {u" \u3000 ", QueryRejection::empty, 0, 0},
      {u"漢a字", QueryRejection::unsearchable, 1, 0},
      {u"漢 字\t", QueryRejection::unsearchable, 3, 0},
      {std::u16string(u"漢\0", 2), QueryRejection::unsearchable, 1, 0},
      {u"\u00FF", QueryRejection::unsearchable, 0, 0},
  };
  for (const auto& c : cases) {
    const Query query(c.text);
    EXPECT_EQ(query.Rejection(), c.rejection) << std::string(c.text.begin(), c.text.end());
    if (c.rejection == QueryRejection::unsearchable) {
      EXPECT_EQ(query.RejectedAt(), c.at);
      EXPECT_EQ(query.RejectedUnit(), c.text[c.at]);
    }
    EXPECT_EQ(query.WordCount(), c.words);
    // A query counts as accepted exactly when it yields at least one term, so empty and all-space
    // texts have no terms.
    EXPECT_EQ(query.Accepted(), query.Terms().size() > 0);
  }
}

// Terms split at ASCII spaces only; U+3000 inside a term is a keyless
// character. SearchedText is the text the evaluation leaves behind.
TEST(QueryParse, TermsAndSearchedText) {
  // The double space gives no empty term. SearchedText turns each of the three ASCII spaces,
  // leading one included, into U+3000 and keeps the U+3000 already inside the first term.
  const Query query(u" 漢\u3000字  典");
  ASSERT_EQ(query.Terms().size(), 2u);
  EXPECT_EQ(query.Terms()[0].text, u"漢\u3000字");
  EXPECT_EQ(query.Terms()[0].characters.size(), 2u);
  EXPECT_EQ(query.Terms()[1].text, u"典");
  EXPECT_EQ(query.SearchedText(), u"\u3000漢\u3000字\u3000\u3000典");
}

// Expected layout of a prepared term: the code points that get cursors, their positions in the
// term, the running character count that ends each group, and the width with '?' positions
// included.
struct Shape {
  std::vector<char32_t> codePoints;
  std::vector<uint32_t> termPositions;
  std::vector<uint32_t> groupEnd;
  uint32_t width;
};

// Example "漢*?*字": 漢 sits at 0 and its group ends at 1, '?' takes position 1 but its group has no
// character and is left out, and 字 sits at 2. That gives groupEnd {1, 2} and width 3.
TEST(QueryParse, GroupsQuestionMarksAndPositions) {
  const struct {
    std::u16string term;
    Shape shape;
  } cases[] = {
      {u"漢字", {{U'漢', U'字'}, {0, 1}, {2}, 2}},
      {u"漢?字", {{U'漢', U'字'}, {0, 2}, {2}, 3}},
      {u"漢？字", {{U'漢', U'字'}, {0, 2}, {2}, 3}},
      {u"**漢**字*", {{U'漢', U'字'}, {0, 1}, {1, 2}, 2}},
      {u"漢*?*字", {{U'漢', U'字'}, {0, 2}, {1, 2}, 3}},  // the '?' group folds into the gap
      {u"?漢?", {{U'漢'}, {1}, {1}, 3}},
      {u"漢。字", {{U'漢', U'字'}, {0, 1}, {2}, 2}},  // keyless: dropped, not counted
      {u"\xD840\xDC0B字", {{0x2000B, U'字'}, {0, 1}, {2}, 2}},
      {u"?*?", {{}, {}, {}, 2}},
  };
  for (const auto& c : cases) {
    const QueryTerm term = PrepareTerm(c.term, nullptr);
    std::vector<char32_t> codePoints;
    std::vector<uint32_t> positions;
    for (const QueryCharacter& character : term.characters) {
      codePoints.push_back(character.codePoint);
      positions.push_back(character.termPosition);
      // With no variant table, every key is the plain key of its code point.
      EXPECT_EQ(character.key, *CIndex::KeyOfCodePoint(character.codePoint));
    }
    const std::string name(c.term.begin(), c.term.end());
    EXPECT_EQ(codePoints, c.shape.codePoints) << name;
    EXPECT_EQ(positions, c.shape.termPositions) << name;
    EXPECT_EQ(term.groupEnd, c.shape.groupEnd) << name;
    EXPECT_EQ(term.width, c.shape.width) << name;
    EXPECT_FALSE(term.tooLong);
  }
}

// The limit is 298 units before the final '*'. Leading '*' are skipped and a run of trailing '*'
// counts as one, so the padded form still passes, while 299 units sets tooLong and leaves the term
// unsearchable.
TEST(QueryParse, LongestTermAndOneUnitMore) {
  const std::u16string longest = u"漢" + std::u16string(297, u'一');
  EXPECT_FALSE(PrepareTerm(longest, nullptr).tooLong);
  EXPECT_FALSE(PrepareTerm(u"**" + longest + u"**", nullptr).tooLong);
  const QueryTerm refused = PrepareTerm(longest + u"一", nullptr);
  EXPECT_TRUE(refused.tooLong);
  EXPECT_FALSE(refused.Searchable());
}

TEST(QueryParse, VariantKeysAndMarkWords) {
  VariantTable variants;
  variants.Assign({{0x4E7E, 0x5E72}});  // 乾 干
  // The mark words split at U+3000 even though the term does not, and the repeated "干字" appears
  // once.
  const Query off(u"干字 字\u3000干字", nullptr);
  EXPECT_EQ(off.MarkWords(), (std::vector<std::string>{"干字", "字"}));
  EXPECT_EQ(off.Terms()[0].characters[0].key, *CIndex::KeyOfCodePoint(U'干'));

  const Query on(u"干字 字", &variants);
  EXPECT_TRUE(on.VariantsOn());
  // A character in a variant group gets variantKeyBase instead of its own key, and its marks add
  // each member of the group before the typed word.
  EXPECT_EQ(on.Terms()[0].characters[0].key, variantKeyBase);
  EXPECT_EQ(on.Terms()[0].characters[1].key, *CIndex::KeyOfCodePoint(U'字'));
  EXPECT_EQ(on.MarkWords(), (std::vector<std::string>{"乾字", "干字", "字"}));

  // Hit-page words end at the first NUL (a rejected text still marks).
  EXPECT_EQ(Query(std::u16string(u"干 字\0乾", 5)).MarkWords(),
            (std::vector<std::string>{"干", "字"}));
}

}  // namespace
