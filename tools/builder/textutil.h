// Text helpers of the collection builder: strict UTF-8 reading, HTML
// escaping, number formatting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Decodes strict UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF) into UTF-16. False when the bytes are not valid UTF-8.
bool Utf8ToUtf16(std::string_view bytes, std::u16string& text);
// Number of code points of valid UTF-8 text.
size_t CodePointCount(std::string_view utf8);
// Byte offset in valid UTF-8 text after the first count code points.
size_t OffsetAfterCodePoints(std::string_view utf8, size_t count);
// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string ToUtf8(std::u16string_view text);
// Appends text with &, <, > and " written as character references.
void AppendHtmlEscaped(std::string& out, std::string_view text);
// 12345 -> "12,345".
std::string WithThousands(uint64_t value);
// 1 -> "一", 10 -> "十", 15 -> "十五", 410 -> "四百一十", 900 -> "九百".
std::string ChineseNumeral(int value);
