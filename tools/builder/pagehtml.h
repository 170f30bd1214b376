// The stored page of a source page, and the runs its index entries are built
// from.
#pragma once

#include <string>
#include <vector>

#include "index/indexwriter.h"
#include "source.h"

// The stored HTML page: the reading page's fixed frame with the title, the
// text in the cell the page number's parity selects (first cell for even,
// second for odd) and the label in the other cell.
std::string StoredPage(const SourcePage& page, const std::string& volumeName);

// The runs of the text cell in reading order, as the page composer splits
// them: headings and main text, and annotations. The first run with text
// after a heading began is marked sectionStart.
std::vector<IndexedRun> IndexRuns(const SourcePage& page);
