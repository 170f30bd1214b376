// The copy limit of the reading view: at most 600 bytes of the double-byte
// code page, where a character above U+00FF takes two bytes and any other one
// byte (300 Chinese characters). Window-free.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr std::size_t kCopyByteLimit = 600;

// Bytes the text takes in the double-byte code page. A surrogate pair is one
// character (2 bytes); a lone surrogate counts as one character too.
std::size_t DoubleByteLength(std::u16string_view text);

// The number of UTF-16 code units of the longest prefix of text that fits in
// byteLimit bytes; never ends inside a surrogate pair.
std::size_t CopyPrefixLength(std::u16string_view text, std::size_t byteLimit = kCopyByteLimit);
