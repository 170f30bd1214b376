// One line of the collection source (a page) read into its parts: the
// names that place it, the page, and its "firstPage". Used by SourceReader,
// which places the pages into volumes, books and categories.
#pragma once

#include <cstdint>
#include <string>

#include "source.h"

struct SourceLine {
  std::string category, book, volume;
  SourcePage page;  // its pageNumber is left for the reader to give
  // "firstPage": missing, a whole number from 1 to kMaxPageNumber, or given
  // but not such a number (which only the reader reports, after the checks
  // that come first).
  enum class FirstPage { missing, given, outOfRange };
  FirstPage firstPage = FirstPage::missing;
  int firstPageNumber = 0;
};

// A message about source line `line`: "line N: what".
std::string SourceLineMessage(int64_t line, const std::string& what);

// Reads text, the JSON of source line `line`. False with error ("line N:
// ...") when it is not JSON, not an object, or breaks the page format.
bool ReadSourceLine(const std::string& text, int64_t line, SourceLine& out, std::string& error);
