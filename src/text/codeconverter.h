// Conversions between the program's three text forms: UTF-16 (user text and
// queries), code points (index look-ups) and UTF-8 bytes (stored and composed
// pages).
#pragma once

#include <string>
#include <string_view>

// Outcome of a conversion. The numeric values are part of the interface.
enum ConversionResult : int {
  conversionOK = 0,     // all input converted
  sourceExhausted = 1,  // input ends after a high surrogate (left unconverted)
  targetExhausted = 2,  // no room for the character in hand (left unconverted)
  sourceIllegal = 3,    // lone surrogate in strict mode; stopped before it
};

enum class ConversionMode { strict, lenient };

// Converts UTF-16 units from [source, sourceEnd) into code points at
// [target, targetEnd). Both pointers are advanced past what was converted.
ConversionResult Utf16ToCodePoints(const char16_t*& source, const char16_t* sourceEnd,
                                   char32_t*& target, char32_t* targetEnd, ConversionMode mode);

// Appends the UTF-8 form of text to bytes (what bytes held before stays in
// front). Bytes already written stay when the conversion stops early.
ConversionResult AppendUtf8(std::u16string_view text, std::string& bytes, ConversionMode mode);

// Appends one code point (at most U+10FFFF) as UTF-16: a surrogate pair
// above U+FFFF.
void AppendUtf16(char32_t codePoint, std::u16string& text);

// Strict UTF-8 to UTF-16, for text from outside (command lines, source
// files): false, with text left empty, when the bytes are not well-formed
// UTF-8 (a byte that cannot start a sequence, a missing continuation byte,
// a sequence cut off at the end, an overlong form, a surrogate or a value
// beyond U+10FFFF).
bool Utf8ToUtf16(std::string_view bytes, std::u16string& text);

// The UTF-8 form of text for display, outlines and record names: a surrogate
// that is not part of a pair becomes U+FFFD, so the result is always valid
// UTF-8 (unlike lenient AppendUtf8, which keeps the surrogate's own value).
std::string Utf16ToUtf8Replacing(std::u16string_view text);
