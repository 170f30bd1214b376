// Answers compressed once for the clients that accept gzip. A search's whole
// hit list is JSON of half a megabyte that compresses to a seventh; an
// answer the server keeps (answercache.h) is compressed when it is made and
// the compressed bytes are kept beside it, so that a browser, curl
// --compressed or a script's HTTP library gets the smaller answer at no
// further cost. An answer made for one request only is sent as it is.
#pragma once

#include <string>
#include <string_view>

struct WebResponse;

// Whether gzip compression is built in (zlib; not in the Windows build).
bool GzipAvailable();

// Fills response.gzipBody with its body in gzip form when that is worth it:
// a text or JSON answer of 1 KB or more that shrinks by a tenth at least.
void AddGzipBody(WebResponse& response);

// Whether an Accept-Encoding header value accepts gzip: the token "gzip"
// (any case), not weighted q=0.
bool AcceptsGzip(std::string_view acceptEncoding);
