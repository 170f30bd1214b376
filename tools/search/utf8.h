// UTF-8 command-line text to the UTF-16 form the engine searches, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The UTF-16 form of UTF-8 bytes; nullopt when the bytes are not well-formed
// UTF-8 (overlong forms, surrogates and values beyond U+10FFFF included).
std::optional<std::u16string> Utf8ToUtf16(std::string_view bytes);

// UTF-8 of UTF-16 text; a lone surrogate becomes U+FFFD (Utf16ToUtf8Replacing).
std::string Utf16ToUtf8(std::u16string_view text);
