// The stored page of a source page, and the runs its index entries are built
// from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "index/indexwriter.h"
#include "source.h"

// The stored HTML page: the reading page's fixed frame with the title, the
// text in the cell the page number's parity selects (first cell for even,
// second for odd) and the label in the other cell.
std::string StoredPage(const SourcePage& page, const std::string& volumeName);

// The runs the index is built from, read from the stored page itself as the
// reader reads it (store/pagetext.h), so that the index counts exactly the
// characters that the hit marking and the context column see: the text
// cell's characters in reading order, a new run where annotation and main
// text change, and sectionStart on the first run after a heading began.
// parity: the page number's (0 even, 1 odd), which selects the text cell.
std::vector<IndexedRun> IndexRunsOfStoredPage(std::string_view html, int parity);
// The same for a source page, through its stored page.
std::vector<IndexedRun> IndexRuns(const SourcePage& page);
