// A forward byte search tuned for UTF-8 page text, shared by the composer and
// hit marking.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// The first occurrence of needle in text at or after from (npos when none).
// The scan looks for one byte of the needle with memchr and compares the rest
// there: the last byte, unless it is '<', '>' or a space (frequent in pages),
// since in UTF-8 Chinese text a lead byte repeats every few bytes while a
// given continuation byte is rare.
inline std::size_t FindBytes(std::string_view text, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  if (from > text.size() || n > text.size() - from) return std::string_view::npos;
  if (n == 0) return from;
  std::size_t k = n - 1;
  while (k > 0 && (needle[k] == '<' || needle[k] == '>' || needle[k] == ' ')) --k;
  const char* const base = text.data();
  const char* at = base + from + k;
  const char* const stop = base + text.size() - (n - 1 - k);  // past the last place for byte k
  while (at < stop) {
    const void* hit =
        std::memchr(at, static_cast<unsigned char>(needle[k]), static_cast<std::size_t>(stop - at));
    if (hit == nullptr) return std::string_view::npos;
    const char* start = static_cast<const char*>(hit) - k;
    std::size_t same = 0;
    while (same < n && start[same] == needle[same]) ++same;
    if (same == n) return static_cast<std::size_t>(start - base);
    at = static_cast<const char*>(hit) + 1;
  }
  return std::string_view::npos;
}
