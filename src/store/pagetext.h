// A stored page read as text, in one place: the three parts of a page (the
// title and two cells, CFileList::ParsePage), the cell that holds the text
// (its parity's), the runs of a cell (main text and annotations, as byte
// ranges) and the characters of a cell (code points with their byte
// offsets, annotation, highlight and section). The composer, the hit
// marking, the context column and the character counts read pages through
// here.
//
// Page parts and runs: the grammar at the top of composer.cpp.
//
// Cell text: the bytes of a cell read as tags and text (a tag runs from '<'
// up to and including the next '>'; a tag still open at the end is dropped).
// Text between the annotation start tag and a tag beginning "</font" is
// annotation; text between the hit start tag and "</b>" is marked. The
// character references &amp; &lt; &gt; &quot; are one character each; any
// other '&' stands for itself. Bytes that are not UTF-8 are one U+FFFD each.
// A tag beginning "<h4" opens a heading: the characters after it belong to
// the next section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CFileList;

// Where the text of a page lies among its three parts: the first cell (1)
// for an even page, the second (2) for an odd one (parity 1).
constexpr size_t TextCellOf(int parity) { return parity == 1 ? 2 : 1; }

// The parity of a record: its document number's (CFileList::ParityOfNumber),
// 0 when its name has none or cannot be read.
int RecordParity(CFileList& store, int32_t recordIndex);

// The cell of a record's stored page that holds its text; false when the
// record cannot be read.
bool ReadTextCell(CFileList& store, int32_t recordIndex, std::string& cell);

// One run of a cell, as a byte range of the cell: kind 0 main text, 1 note.
struct CellRun {
  size_t offset;
  size_t length;
  int kind;
};

// What a cell does when the composed page holding it is parsed and built
// again.
struct CellShape {
  bool parsesBack = true;  // the page's parse gives back the three parts unchanged
  bool settled = true;     // and the cell rebuilt from its runs is the same bytes
  bool wideInTag = false;  // some tag of the cell holds a byte of 0x80 or above
};

// Splits a cell into its runs: the text between annotation start and end
// tags is a note, the rest main text; the two tags themselves belong to no
// run, and a tag still open at the end is dropped.
CellShape SplitCellRuns(std::string_view cell, std::vector<CellRun>& runs);

// One character of a cell (see above).
struct PageCharacter {
  char32_t codePoint = 0;
  uint32_t offset = 0;   // first byte in the cell
  uint32_t length = 0;   // bytes in the cell (a whole character reference)
  bool note = false;     // inside an annotation
  bool marked = false;   // inside a hit highlight
  uint32_t section = 0;  // headings opened before it
};

std::vector<PageCharacter> ReadCellText(std::string_view cell);

// Which characters take part: scopeMode 1 main text only, 2 annotations
// only, anything else both.
bool InScope(const PageCharacter& character, int scopeMode);
