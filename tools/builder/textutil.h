// Text helpers of the collection builder: number formatting (HTML escaping
// comes from the engine's text folder).
// Strict UTF-8 reading (Utf8ToUtf16) comes from the engine's text folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/codeconverter.h"
#include "text/htmlescape.h"

// Number of code points of valid UTF-8 text.
size_t CodePointCount(std::string_view utf8);
// Byte offset in valid UTF-8 text after the first count code points.
size_t OffsetAfterCodePoints(std::string_view utf8, size_t count);
// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string ToUtf8(std::u16string_view text);
// 12345 -> "12,345".
std::string WithThousands(uint64_t value);
// 1 -> "一", 10 -> "十", 15 -> "十五", 410 -> "四百一十", 900 -> "九百".
std::string ChineseNumeral(int value);
