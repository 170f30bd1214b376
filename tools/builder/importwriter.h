// Source lines (the format of source.cpp) written by the importers of
// texts: a page with the names that place it, as one JSON line. Written by
// hand rather than through a JSON document, so that an import runs at the
// speed of reading its files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "source.h"

// Appends text as a JSON string, quotes included. text must be valid UTF-8;
// control characters are written as \u escapes.
void AppendJsonText(std::string& out, std::string_view text);

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool IsUtf8(std::string_view text);

// A catalog name of at most kMaxCatalogNameLength UTF-16 code units: a
// longer name is cut, with "…" at its end, and a warning ("what longer than
// ...") added.
std::string CatalogName(const std::string& name, const std::string& what,
                        std::vector<std::string>& warnings);

// Appends one source line: category, book, volume, the page's title (left
// out when empty: the default), its label (left out when empty) and body.
// Returns the number of characters of its text runs.
uint64_t AppendSourceLine(std::string& out, std::string_view category, std::string_view book,
                          std::string_view volume, const SourcePage& page);
