/*
 * Tests the UTF-16 and UTF-8 conversions. One table of ConversionCase values drives both
 * Utf16ToCodePoints and AppendUtf8, so each input is checked against its code points, units
 * consumed and UTF-8 bytes. The table fixes the surrogate rules: strict mode stops at a lone
 * surrogate with sourceIllegal, lenient mode passes it through as its own code point, and a high
 * surrogate as the last unit gives sourceExhausted in both modes. Further tests cover a bounded
 * output, pair decoding, the replacing conversion and strict UTF-8 reading.
 */
#include "text/codeconverter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// One input with its mode and what both converters must report; the expected outputs cover only
// what comes before a stop.
struct ConversionCase {
  const char* label;
  std::u16string input;
  ConversionMode mode;
  ConversionResult result;
  std::u32string codePoints;  // what Utf16ToCodePoints writes with ample room
  size_t unitsConsumed;       // how far it advances the input
  std::string utf8;           // what AppendUtf8 appends
};

const ConversionMode kStrict = ConversionMode::strict;
const ConversionMode kLenient = ConversionMode::lenient;

// In the strict stops, unitsConsumed and the outputs end just before the offending unit:
// "x\xDC00y" consumes one unit and yields only "x".
std::vector<ConversionCase> Cases() {
  return {
      {"Empty", u"", kStrict, conversionOK, U"", 0, ""},
      {"AsciiA", u"a", kStrict, conversionOK, U"a", 1, "\x61"},
      {"LatinSmallEAcute", u"\u00E9", kStrict, conversionOK, U"\u00E9", 1, "\xC3\xA9"},
      {"CjkOne", u"\u4E00", kStrict, conversionOK, U"\u4E00", 1, "\xE4\xB8\x80"},
      {"SurrogatePair", u"\xD840\xDC0B", kStrict, conversionOK, U"\U0002000B", 2,
       "\xF0\xA0\x80\x8B"},
      {"LastOneByte", u"\u007F", kStrict, conversionOK, U"\u007F", 1, "\x7F"},
      {"FirstTwoByte", u"\u0080", kStrict, conversionOK, U"\u0080", 1, "\xC2\x80"},
      {"LastTwoByte", u"\u07FF", kStrict, conversionOK, U"\u07FF", 1, "\xDF\xBF"},
      {"FirstThreeByte", u"\u0800", kStrict, conversionOK, U"\u0800", 1, "\xE0\xA0\x80"},
      {"LastThreeByte", u"\uFFFF", kStrict, conversionOK, U"\uFFFF", 1, "\xEF\xBF\xBF"},
      {"FirstFourByte", u"\xD800\xDC00", kStrict, conversionOK, U"\U00010000", 2,
       "\xF0\x90\x80\x80"},
      {"LastFourByte", u"\xDBFF\xDFFF", kStrict, conversionOK, U"\U0010FFFF", 2,
       "\xF4\x8F\xBF\xBF"},
      {"NulUnit", std::u16string(1, u'\0'), kStrict, conversionOK, std::u32string(1, U'\0'), 1,
       std::string(1, '\0')},
      {"Mixed",
       u"a\u4E00\xD840\xDC0B"
       "b",
       kStrict, conversionOK,
       U"a\u4E00\U0002000B"
       "b",
       5,
       "a\xE4\xB8\x80\xF0\xA0\x80\x8B"
       "b"},
      // A lone low surrogate.
      {"LoneLowLenient", u"\xDC00", kLenient, conversionOK, {0xDC00}, 1, "\xED\xB0\x80"},
      {"LoneLowStrict", u"x\xDC00y", kStrict, sourceIllegal, U"x", 1, "x"},
      // A high surrogate followed by something other than a low surrogate.
      {"LoneHighLenient",
       u"\xD800"
       "A",
       kLenient,
       conversionOK,
       {0xD800, U'A'},
       2,
       "\xED\xA0\x80"
       "A"},
      {"LoneHighStrict",
       u"x\xD800"
       "A",
       kStrict, sourceIllegal, U"x", 1, "x"},
      {"HighThenPairLenient",
       u"\xD800\xD840\xDC0B",
       kLenient,
       conversionOK,
       {0xD800, 0x2000B},
       3,
       "\xED\xA0\x80\xF0\xA0\x80\x8B"},
      {"LowThenHighLenient",
       u"\xDC00\xD800"
       "a",
       kLenient,
       conversionOK,
       {0xDC00, 0xD800, U'a'},
       3,
       "\xED\xB0\x80\xED\xA0\x80"
       "a"},
      // A high surrogate as the last unit is left unconverted in both modes.
      {"TrailingHighLenient", u"ab\xD840", kLenient, sourceExhausted, U"ab", 2, "ab"},
      {"TrailingHighStrict", u"ab\xD840", kStrict, sourceExhausted, U"ab", 2, "ab"},
      {"OnlyHigh", u"\xD840", kLenient, sourceExhausted, U"", 0, ""},
  };
}

TEST(Utf16ToCodePoints, ConvertsTableOfCases) {
  for (const ConversionCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    // One slot more than there are input units, since n units never give more than n code points
    // here. The fill 0xFFFFFFFF is no code point, so any stray write shows.
    std::u32string out(c.input.size() + 1, U'\xFFFFFFFF');
    const char16_t* source = c.input.data();
    char32_t* target = out.data();
    const ConversionResult result = Utf16ToCodePoints(source, c.input.data() + c.input.size(),
                                                      target, out.data() + out.size(), c.mode);
    EXPECT_EQ(result, c.result);
    // The converter advances source and target in place, so their distance from the buffer starts
    // is what it consumed and wrote.
    EXPECT_EQ(static_cast<size_t>(source - c.input.data()), c.unitsConsumed);
    EXPECT_EQ(std::u32string(out.data(), target), c.codePoints);
    // Nothing is written past what is reported.
    for (char32_t* rest = target; rest != out.data() + out.size(); ++rest) {
      EXPECT_EQ(*rest, U'\xFFFFFFFF');
    }
  }
}

TEST(AppendUtf8, ConvertsTableOfCases) {
  for (const ConversionCase& c : Cases()) {
    SCOPED_TRACE(c.label);
    std::string bytes;
    // Each case must give the same result code as Utf16ToCodePoints, with only the bytes before
    // any stop appended.
    EXPECT_EQ(AppendUtf8(c.input, bytes, c.mode), c.result);
    EXPECT_EQ(bytes, c.utf8);
  }
}

TEST(AppendUtf8, KeepsWhatTheBufferHeldInFront) {
  std::string bytes = "<p>";
  EXPECT_EQ(AppendUtf8(u"\u4E00", bytes, kLenient), conversionOK);
  EXPECT_EQ(bytes, "<p>\xE4\xB8\x80");
  // Bytes written before a stop stay too.
  EXPECT_EQ(AppendUtf8(u"a\xDC00"
                       "b",
                       bytes, kStrict),
            sourceIllegal);
  EXPECT_EQ(bytes,
            "<p>\xE4\xB8\x80"
            "a");
}

// Capacity is checked, not only content: the 2 bytes held plus 4 for each of the 50 units means at
// least 202.
TEST(AppendUtf8, ReservesFourBytesPerUnit) {
  std::string bytes = "ab";
  const std::u16string text(50, u'x');
  AppendUtf8(text, bytes, kLenient);
  EXPECT_GE(bytes.capacity(), 2 + 4 * text.size());
  EXPECT_EQ(bytes, "ab" + std::string(50, 'x'));
}

// room is the number of output slots the converter may fill; the buffer gets one more, which lies
// past the end pointer passed in.
struct RoomCase {
  const char* label;
  std::u16string input;
  size_t room;
  ConversionResult result;
  size_t unitsConsumed;
  size_t written;
};

TEST(Utf16ToCodePoints, StopsWhenTheOutputIsFull) {
  // PairNeedsOneSlot shows that a pair takes two input units but one output slot. In
  // PairLeftWholeWhenFull the output fills after a, so the pair is not consumed at all instead of
  // being half read.
  const RoomCase cases[] = {
      {"NoRoomAtAll", u"a", 0, targetExhausted, 0, 0},
      {"RoomForOne", u"ab", 1, targetExhausted, 1, 1},
      {"PairNeedsOneSlot", u"\xD840\xDC0B", 1, conversionOK, 2, 1},
      {"PairLeftWholeWhenFull", u"a\xD840\xDC0B", 1, targetExhausted, 1, 1},
      // The end of the input is seen before the full output.
      {"TrailingHighBeforeFullOutput", u"a\xD840", 1, sourceExhausted, 1, 1},
      {"ExactRoom", u"abc", 3, conversionOK, 3, 3},
  };
  for (const RoomCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::u32string out(c.room + 1, U'\0');
    const char16_t* source = c.input.data();
    char32_t* target = out.data();
    EXPECT_EQ(Utf16ToCodePoints(source, c.input.data() + c.input.size(), target,
                                out.data() + c.room, kLenient),
              c.result);
    EXPECT_EQ(static_cast<size_t>(source - c.input.data()), c.unitsConsumed);
    EXPECT_EQ(static_cast<size_t>(target - out.data()), c.written);
  }
}

// How the index decodes a pair it has recognised itself: lenient mode, room
// for exactly one code point.
TEST(Utf16ToCodePoints, DecodesEveryRecognisedPairIntoOneSlot) {
  // Steps of 0x3F and 0x7F sample each surrogate range from its first value; the char16_t counters
  // cannot wrap, since both ranges end far below 0xFFFF.
  for (char16_t high = 0xD800; high <= 0xDBFF; high += 0x3F) {
    for (char16_t low = 0xDC00; low <= 0xDFFF; low += 0x7F) {
      const char16_t pair[2] = {high, low};
      const char16_t* source = pair;
      char32_t codePoint = 0;
      char32_t* target = &codePoint;
      Utf16ToCodePoints(source, pair + 2, target, &codePoint + 1, kLenient);
      // Worked example: high 0xD840 and low 0xDC0B give 0x40 * 1024 + 0xB + 0x10000 = 0x2000B, the
      // code point of the SurrogatePair case.
      EXPECT_EQ(codePoint, (high - 0xD800u) * 1024 + (low - 0xDC00u) + 0x10000u);
      // Both units are consumed even though the output held one slot.
      EXPECT_EQ(source, pair + 2);
    }
  }
}

}  // namespace

TEST(Utf16ToUtf8Replacing, PairsConvertAndLoneSurrogatesBecomeReplacement) {
  // The lone 0xDC00 in the middle and the trailing 0xD800 each become one replacement character,
  // while the real pair still converts to four bytes.
  const std::u16string text = {u'a', 0x4E00, 0xD840, 0xDC0B, 0xDC00, u'b', 0xD800};
  EXPECT_EQ(Utf16ToUtf8Replacing(text),
            "a\xE4\xB8\x80\xF0\xA0\x80\x8B\xEF\xBF\xBD"
            "b\xEF\xBF\xBD");
}

// The strict reading of outside text: every way UTF-8 can be ill-formed is
// refused, and the text is left empty.
TEST(Utf8ToUtf16, StrictReadingRefusesEveryIllFormedSequence) {
  const struct {
    const char* name;
    std::string bytes;
    bool good;
    std::u16string text;
  } cases[] = {
      {"ascii and CJK", "a\xE6\xBC\xA2", true, u"a漢"},
      {"four bytes become a pair", "\xF0\xA0\x80\x8B", true, u"\xD840\xDC0B"},
      {"largest code point", "\xF4\x8F\xBF\xBF", true, u"\xDBFF\xDFFF"},
      {"empty", "", true, u""},
      {"NUL is text", std::string("\0", 1), true, std::u16string(1, u'\0')},
      {"lone continuation byte", "a\x80", false, u""},
      {"C0 lead (overlong)", "\xC0\xAF", false, u""},
      {"overlong three bytes", "\xE0\x80\xAF", false, u""},
      {"overlong four bytes", "\xF0\x80\x80\xAF", false, u""},
      {"surrogate", "\xED\xA0\x80", false, u""},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, u""},
      {"F5 lead", "\xF5\x80\x80\x80", false, u""},
      {"cut off at the end", "\xE6\xBC", false, u""},
      {"missing continuation", "\xE6\x41\xA2", false, u""},
  };
  for (const auto& c : cases) {
    // Starting from "old" shows that the output is replaced rather than appended to, and emptied
    // when the reading is refused.
    std::u16string text = u"old";
    EXPECT_EQ(Utf8ToUtf16(c.bytes, text), c.good) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
  }
}
