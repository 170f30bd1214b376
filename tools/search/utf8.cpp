/*
 * Decodes UTF-8 into UTF-16 one sequence at a time, giving up on the whole input at the first
 * malformed sequence, and sends the reverse direction to the replacing converter.
 */
#include "utf8.h"

#include "text/codeconverter.h"

std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  // A UTF-16 result never has more units than the input has bytes: a one-byte sequence gives one
  // unit and a four-byte sequence gives two.
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char first = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800, so it
    // fails.
    char32_t value = 0, minimum = 0;
    if (first < 0x80) {
      length = 1, value = first;
    } else if (first >= 0xC2 && first <= 0xDF) {
      length = 2, value = first & 0x1F, minimum = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
      length = 3, value = first & 0x0F, minimum = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
      length = 4, value = first & 0x07, minimum = 0x10000;
    } else {
      return std::nullopt;
    }
    // A lead byte whose continuation bytes would run past the end fails here.
    if (i + length > bytes.size()) return std::nullopt;
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return std::nullopt;
    }
    // Example: U+1F600 minus 0x10000 is 0xF600, which gives the surrogate pair D83D DE00.
    if (value >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) { return Utf16ToUtf8Replacing(text); }
