// The reading room's own files (page, script, style, pictures), built into
// the program by embed.cmake: the server never opens a file a request names.
#pragma once

#include <string_view>

struct WebAsset {
  std::string_view path;  // the URL path, "/app.js"
  std::string_view contentType;
  std::string_view bytes;
};

// The asset served at path, or null.
const WebAsset* FindWebAsset(std::string_view path);
