/*
 * Checks DoubleByteLength, which counts a code unit up to U+00FF as one byte and any other
 * character as two, and CopyPrefixLength, which gives how many code units fit within a byte limit,
 * 600 unless one is passed, without splitting a character.
 */
#include "views/copylimit.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::u16string Repeat(std::u16string_view piece, int times) {
  std::u16string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct CopyCase {
  const char* name;
  std::u16string text;
  std::size_t bytes;   // double-byte length
  std::size_t prefix;  // code units kept under 600 bytes
};

TEST(ReaderCopyLimit, CountsAndCutsAtCharacterBoundaries) {
  const std::u16string han = u"漢";
  const std::u16string pair = u"\U00020000";  // one character, two code units
  // Worked case: "a" plus 300 pairs is 601 bytes; the prefix keeps "a" and 299 pairs, 599 bytes in
  // 599 code units, since the 300th pair would reach 601.
  const CopyCase cases[] = {
      {"empty", u"", 0, 0},
      {"300 Chinese fit exactly", Repeat(han, 300), 600, 300},
      {"400 Chinese keep 300", Repeat(han, 400), 800, 300},
      {"700 letters keep 600", Repeat(u"a", 700), 700, 600},
      {"U+00FF counts one byte", Repeat(u"\u00FF", 601), 601, 600},
      {"U+0100 counts two bytes", Repeat(u"\u0100", 301), 602, 300},
      {"an odd byte left over is not used", u"a" + Repeat(han, 400), 801, 300},
      {"a surrogate pair is one character", Repeat(pair, 301), 602, 600},
      {"a pair at the limit is not split", u"a" + Repeat(pair, 300), 601, 599},
      {"a lone surrogate counts as one character", u"\xD800" + Repeat(han, 300), 602, 300},
  };
  for (const CopyCase& c : cases) {
    EXPECT_EQ(DoubleByteLength(c.text), c.bytes) << c.name;
    EXPECT_EQ(CopyPrefixLength(c.text), c.prefix) << c.name;
  }
}

TEST(ReaderCopyLimit, PrefixNeverEndsInsideAPair) {
  const std::u16string text = u"ab\U00020000cd";
  for (std::size_t limit = 0; limit < 8; ++limit) {
    const std::size_t n = CopyPrefixLength(text, limit);
    // Code unit 3 is the low half of the pair at units 2 and 3, so no limit may end the prefix
    // there.
    EXPECT_NE(n, 3u) << "limit " << limit;
  }
}

}  // namespace
