// Paths and UTF-8 text. The engine and the tools hold file names as UTF-8
// (arguments, messages), but a std::filesystem::path built from or turned
// into a narrow string converts with the C runtime's code page, which on
// Windows is not UTF-8: names outside Latin-1 come out garbled, or the
// conversion throws. These two convert through char8_t, the same on every
// platform.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

std::filesystem::path PathFromUtf8(std::string_view text);
std::string PathToUtf8(const std::filesystem::path& path);
