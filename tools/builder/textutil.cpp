/*
 * Small text helpers for the builder. They count and slice UTF-8 by code point using only lead
 * bytes, convert UTF-16 back to UTF-8, group decimal digits in threes with commas, and spell 1 to
 * 9999 as Chinese numerals.
 */
#include "textutil.h"

#include "text/codeconverter.h"

#include <array>

size_t CodePointCount(std::string_view utf8) {
  size_t count = 0;
  for (char c : utf8) {
    // A byte of the form 10xxxxxx continues a sequence and every other byte starts a code point,
    // so "中a" (four bytes) counts 2.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

size_t OffsetAfterCodePoints(std::string_view utf8, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      // Returns where code point number count (counting from 0) starts, so count 0 gives 0 and a
      // count past the end gives the size.
      if (seen == count) return i;
      ++seen;
    }
  }
  return utf8.size();
}

std::string ToUtf8(std::u16string_view text) { return Utf16ToUtf8Replacing(text); }

std::string WithThousands(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits after it: 1234567 gets
    // commas before 2 and 5, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ChineseNumeral(int value) {
  static const std::array<const char*, 10> kDigits = {"〇", "一", "二", "三", "四",
                                                      "五", "六", "七", "八", "九"};
  static const std::array<const char*, 4> kUnits = {"", "十", "百", "千"};
  if (value <= 0 || value > 9999) return std::to_string(value);
  const int places[4] = {value / 1000, value / 100 % 10, value / 10 % 10, value % 10};
  std::string out;
  bool pendingZero = false;
  for (int p = 0; p < 4; ++p) {
    const int digit = places[p];
    const int unit = 3 - p;
    if (digit == 0) {
      // A zero after a written digit only marks a pending 零, written once before the next nonzero
      // digit, so 1005 reads 一千零五 and the trailing zero of 410 adds nothing.
      if (!out.empty()) pendingZero = true;
      continue;
    }
    if (pendingZero) out += "零";
    pendingZero = false;
    // 10..19 read 十, 十一 ... at the head of a number.
    if (!(digit == 1 && unit == 1 && out.empty())) out += kDigits[digit];
    out += kUnits[unit];
  }
  return out;
}
