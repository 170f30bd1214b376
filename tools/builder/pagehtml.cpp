// Stored pages.
//
// A stored page is the fixed reading-page frame (head, title, first cell,
// second cell, tail; the same pieces the page composer writes for the page's
// parity) around:
//
//   text cell  = { "<h4>" text "</h4>" | "<p>" { text | glyph | annotation } "</p>" }
//   annotation = "<font size=-1 color=\"#993366\">" { text | glyph } "</font>"
//   glyph      = "<span title=\"" name "\">" "〓" "</span>"
//   label cell = text "<br>" ( page-label | page-number )
//
// A glyph (a character Unicode lacks) joins the annotation runs beside it
// into one annotation, so that a note holding one stays one note; two
// annotation runs of text stay two, as the source has them.
// where text is HTML-escaped (&amp; &lt; &gt; &quot;). The page number's
// parity selects the text cell: the first cell for even numbers, the second
// for odd ones. A stored page is what the composer makes of it for a query
// word without hits.
#include "pagehtml.h"

#include <string_view>

#include "store/filelist.h"
#include "store/pageframe.h"
#include "store/pagetext.h"
#include "text/codeconverter.h"
#include "textutil.h"

namespace {

constexpr std::string_view kGlyphStart = "<span title=\"";
constexpr std::string_view kGlyphEnd = "\">\xE3\x80\x93</span>";  // U+3013 GETA MARK

std::string TextCell(const SourcePage& page) {
  size_t size = 0;
  for (const SourceParagraph& paragraph : page.body) {
    size += 9;  // "<p></p>" or "<h4></h4>"
    for (const SourceRun& run : paragraph.runs) {
      size += run.text.size() + (run.annotation ? kAnnotationStart.size() + kAnnotationEnd.size() : 0);
      if (run.glyph) size += kGlyphStart.size() + kGlyphEnd.size();
    }
  }
  std::string cell;
  cell.reserve(size + size / 16);  // and room for a few escapes
  for (const SourceParagraph& paragraph : page.body) {
    cell += paragraph.heading ? "<h4>" : "<p>";
    const std::vector<SourceRun>& runs = paragraph.runs;
    for (size_t i = 0; i < runs.size(); ++i) {
      const SourceRun& run = runs[i];
      const bool joinsPrevious = i > 0 && run.annotation && runs[i - 1].annotation &&
                                 (run.glyph || runs[i - 1].glyph);
      const bool joinsNext = i + 1 < runs.size() && run.annotation && runs[i + 1].annotation &&
                             (run.glyph || runs[i + 1].glyph);
      if (run.annotation && !joinsPrevious) cell += kAnnotationStart;
      if (run.glyph) {
        cell += kGlyphStart;
        AppendHtmlEscaped(cell, run.text);
        cell += kGlyphEnd;
      } else {
        AppendHtmlEscaped(cell, run.text);
      }
      if (run.annotation && !joinsNext) cell += kAnnotationEnd;
    }
    cell += paragraph.heading ? "</h4>" : "</p>";
  }
  return cell;
}

std::string LabelCell(const SourcePage& page, const std::string& volumeName) {
  std::string cell;
  AppendHtmlEscaped(cell, volumeName);
  cell += "<br>";
  if (page.label.empty()) {
    cell += std::to_string(page.pageNumber);
  } else {
    AppendHtmlEscaped(cell, page.label);
  }
  return cell;
}

}  // namespace

std::string StoredPage(const SourcePage& page, const std::string& volumeName) {
  const std::string text = TextCell(page);
  const std::string label = LabelCell(page, volumeName);
  const bool even = page.pageNumber % 2 == 0;
  std::string html;
  const int parity = even ? 0 : 1;
  html.reserve(kHeadPiece.size() + FirstMiddlePiece(parity).size() +
               SecondMiddlePiece(parity).size() + kTailPiece.size() + page.title.size() +
               text.size() + label.size() + 16);
  html += kHeadPiece;
  AppendHtmlEscaped(html, page.title);
  html += FirstMiddlePiece(parity);
  html += even ? text : label;
  html += SecondMiddlePiece(parity);
  html += even ? label : text;
  html += kTailPiece;
  return html;
}

std::vector<IndexedRun> IndexRunsOfStoredPage(std::string_view html, int parity) {
  std::vector<HTMLNode> nodes;
  CFileList::ParsePage(html, nodes);
  std::vector<IndexedRun> runs;
  const size_t cell = TextCellOf(parity);
  if (cell >= nodes.size()) return runs;
  // A glyph's placeholder 〓 is read as a character like any other; it has
  // no index key, so it takes no position, as no punctuation mark does.
  uint32_t section = 0;
  for (const PageCharacter& c : ReadCellText(nodes[cell].text)) {
    const bool headingBegan = c.section != section;
    section = c.section;
    if (runs.empty() || headingBegan || runs.back().annotation != c.note) {
      runs.push_back(IndexedRun{{}, c.note, headingBegan});
    }
    AppendUtf16(c.codePoint, runs.back().text);
  }
  return runs;
}

std::vector<IndexedRun> IndexRuns(const SourcePage& page) {
  return IndexRunsOfStoredPage(StoredPage(page, {}), page.pageNumber % 2 == 0 ? 0 : 1);
}
