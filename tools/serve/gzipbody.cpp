/*
 * Makes the gzip copy of a response body and reads Accept-Encoding to decide which body a client
 * gets. Compression exists only when MORVANE_SERVE_GZIP is defined. Without it, gzipBody is always
 * left empty and GzipAvailable returns false, so every client gets the plain body.
 */
#include "gzipbody.h"

#include <algorithm>
#include <cctype>

#ifdef MORVANE_SERVE_GZIP
#include <zlib.h>
#endif

#include "webapp.h"

namespace {

// Bodies below this size are never compressed.
constexpr size_t kLeastBytes = 1024;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// tolower is given unsigned char values, which keeps bytes above 0x7F defined.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

#ifdef MORVANE_SERVE_GZIP
// The whole of input as one gzip member; false when zlib fails.
bool Gzip(std::string_view input, std::string& out) {
  z_stream stream{};
  // 31: a gzip header and trailer; level 1: the answer is compressed while
  // its first request waits, and level 6 saves only a sixth more.
  if (deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // deflateBound sizes the output for the worst case, so a single deflate call with Z_FINISH can
  // complete the stream; anything short of Z_STREAM_END counts as failure.
  out.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The buffer is cut back to the bytes that were actually written.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return result == Z_STREAM_END;
}
#endif

}  // namespace

bool GzipAvailable() {
#ifdef MORVANE_SERVE_GZIP
  return true;
#else
  return false;
#endif
}

void AddGzipBody(WebResponse& response) {
  // Clearing first stops a gzip copy of an earlier body from staying on a reused response.
  response.gzipBody.clear();
#ifdef MORVANE_SERVE_GZIP
  const std::string_view type = response.contentType;
  // rfind at position 0 tests for a prefix, so "text/html; charset=utf-8" counts as text.
  const bool text = type.rfind("text/", 0) == 0 || type.rfind("application/json", 0) == 0;
  // A bound for zlib's 32-bit counts, far above any answer.
  if (!text || response.body.size() < kLeastBytes || response.body.size() > (1u << 30)) return;
  std::string compressed;
  // Example: a 2000-byte body is kept compressed only if it becomes 1800 bytes or fewer.
  if (Gzip(response.body, compressed) && compressed.size() <= response.body.size() / 10 * 9) {
    response.gzipBody = std::move(compressed);
  }
#else
  (void)response;
#endif
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  // The header is split at commas. For "deflate, gzip;q=0.5" the second item is gzip with weight
  // "0.5", which accepts. Only the first gzip item decides.
  while (!acceptEncoding.empty()) {
    const size_t comma = acceptEncoding.find(',');
    std::string_view item = acceptEncoding.substr(0, comma);
    acceptEncoding =
        comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
    const size_t semicolon = item.find(';');
    const std::string_view name = Trimmed(item.substr(0, semicolon));
    if (!SameLetters(name, "gzip")) continue;
    if (semicolon == std::string_view::npos) return true;
    // "q=0", "q=0.0", "q=0.000": refused; any other weight accepts.
    std::string_view weight = Trimmed(item.substr(semicolon + 1));
    // A parameter that is not q= leaves gzip accepted.
    if (weight.size() < 2 || !SameLetters(weight.substr(0, 2), "q=")) return true;
    weight.remove_prefix(2);
    // "q=" with nothing after it is refused as well, because all_of over an empty range is true.
    return !std::all_of(weight.begin(), weight.end(), [](char c) { return c == '0' || c == '.'; });
  }
  // An empty header, or one with no gzip token, refuses.
  return false;
}
