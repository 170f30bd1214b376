/*
 * Measures UTF-16 text in bytes of the double-byte code page and finds how much of it fits a byte
 * limit. Both walks step one character at a time through CharacterAt, so a surrogate pair is
 * counted, kept or dropped as a whole.
 */
#include "views/copylimit.h"

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Length in code units and in bytes of the character starting at i.
void CharacterAt(std::u16string_view text, std::size_t i, std::size_t& units, std::size_t& bytes) {
  const char16_t c = text[i];
  units = (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ? 2 : 1;
  bytes = c > 0xFF ? 2 : 1;
}

}  // namespace

std::size_t DoubleByteLength(std::u16string_view text) {
  std::size_t total = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t units = 0, bytes = 0;
    CharacterAt(text, i, units, bytes);
    total += bytes;
    i += units;
  }
  return total;
}

std::size_t CopyPrefixLength(std::u16string_view text, std::size_t byteLimit) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t units = 0, bytes = 0;
    CharacterAt(text, i, units, bytes);
    // Stops at the first character that would pass the limit, so a limit of 0 gives 0, since every
    // character takes at least one byte.
    if (used + bytes > byteLimit) break;
    used += bytes;
    i += units;
  }
  return i;
}
