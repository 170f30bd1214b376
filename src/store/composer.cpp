// The page composer: builds the reading page of a search hit from a stored
// page, with every hit of the query words marked (hitmarker.cpp) in the cell
// the page's parity selects.
//
// Stored page (input): UTF-8 HTML, read as tags and text. A tag is every byte
// from a '<' up to and including the next '>' (a '<' inside a tag is a tag
// byte); a tag still open when the bytes end is dropped. Of the whole page
// only three parts are kept, in this order:
//   title        what lies between a tag beginning "<title" (the first one,
//                before anything else is kept) and the next "</title>"
//   first cell   what lies between the first tag beginning "<TD" after the
//                title and the next "</TD>"
//   second cell  the same for the next "<TD" ... "</TD>"
// Tags beginning "<TD" or "</TD>" are never kept, wherever they stand (a
// nested cell's "</TD>" ends the outer cell); "</title>" anywhere ends a part
// and starts looking for the first cell again. Matching is case-sensitive:
// "<td" is not a cell. Everything outside the three parts is dropped.
//
// Annotations inside a cell are the runs wrapped in
//   annotation start  <font size=-1 color="#993366">     (exactly this tag)
//   annotation end    </font>                            (a tag beginning so)
// An annotation start inside an annotation closes the first one there; an
// annotation left open at the end of the cell is closed in the composed cell.
//
// Composed page (output), with no separators between the pieces:
//   page        = head title firstMiddle firstCell secondMiddle secondCell tail
//   head        = <html><head>TT<meta http-equiv="Content-Type"
//                 content="text/html; charset=UTF-8"><title>
//   firstMiddle = </title></head><div align="center"><center><BODY>TT
//                 <TABLE border=1 cellPadding=0 cellSpacing=1 class=wd_gray
//                 height=477 width=635 bordercolor="#FFCC66">TT<tr>SS
//                 <TD height=477 W1 vAlign=top align="center"B1>
//   secondMiddle= </TD>TT<TD height=477 W2 vAlign=top align="center"B2>
//   tail        = </TD>STT</tr></table></div></div>TT</center></BODY></html>
// where T is one tab (code 9) and S one space. Each piece is one line: its
// line breaks above are for reading only, and a single space stands at each
// (none after "TT" and "SS", which end where the next tag begins). The text
// cell is the wide plain one, the label cell the narrow ruled one:
//   odd page    W1 = width=80   B1 = S background="../Back.gif"
//               W2 = width=450  B2 = (nothing)
//   even page   W1 = width=450  B1 = (nothing)
//               W2 = width=80   B2 = S background="../Back.gif"
// The cell selected by the parity of the record's document number (first cell
// for even numbers, second for odd; a negative number takes the parity of its
// absolute value, a name without a number counts as even) is rewritten as its
// runs, each main-text run as it is and each annotation run wrapped in the
// annotation start and end tags, with hits marked in the runs the scope
// selects: 0 main text and annotations, 1 main text only, 2 annotations only
// (any other value marks both, as 0). A composed page parses again into the
// same three parts (unless a mark split a tag so that part of it reads as a
// tag of its own), so each further query word works on the page composed so
// far.
//
// ComposePage gives exactly the bytes of building the page once per distinct
// word, each time from the page composed so far, without writing and parsing
// the page between words: it keeps the three parts, since the title and the
// unmarked cell come back from a parse unchanged, and keeps the runs of the
// marked cell as it writes them when no mark can split a tag (every tag of
// the cell is ASCII and the word's literals are not). Otherwise it splits the
// new cell again, and when that shows a tag that steers the parse (or one left
// open) it writes and parses the page as it stands. A word whose first literal
// does not occur in a cell that is already in composed form is skipped: it
// would give back the same page.
#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "store/bytesearch.h"
#include "store/filelist.h"
#include "store/pageframe.h"
#include "store/pagetext.h"
#include "text/codeconverter.h"

namespace {

constexpr std::size_t kCellReserve = 10000;
constexpr std::size_t npos = std::string_view::npos;

// Writes the cell again from its runs, each note wrapped in the annotation
// tags, marking the word in the runs the scope selects. When written is given
// it receives the runs of the new cell as they were written, including the
// empty main-text runs that the new cell has between two notes and after a
// final note.
void RebuildCell(std::string_view cell, const std::vector<CellRun>& runs, std::string_view word,
                 int scopeMode, int& anchorCounter, std::string& out,
                 std::vector<CellRun>* written = nullptr) {
  const bool markMain = scopeMode != 2;
  const bool markNotes = scopeMode != 1;
  if (written != nullptr) written->clear();
  int lastKind = 0;
  for (const CellRun& run : runs) {
    const std::string_view text = cell.substr(run.offset, run.length);
    const bool note = run.kind == 1;
    if (note) {
      if (written != nullptr && lastKind == 1) written->push_back(CellRun{out.size(), 0, 0});
      out.append(kAnnotationStart);
    }
    const std::size_t start = out.size();
    if (note ? markNotes : markMain) {
      CFileList::MarkHits(text, word, out, anchorCounter);
    } else {
      out.append(text);
    }
    if (written != nullptr) written->push_back(CellRun{start, out.size() - start, run.kind});
    if (note) out.append(kAnnotationEnd);
    lastKind = run.kind;
  }
  if (written != nullptr && lastKind == 1) written->push_back(CellRun{out.size(), 0, 0});
}

// True when every literal byte of the word (all but '*' and '?') is 0x80 or
// above: its marks can then only fall outside tags that are plain ASCII.
bool IsWideWord(std::string_view word) {
  for (char c : word) {
    if (static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?') return false;
  }
  return true;
}

void AppendFrame(const std::vector<HTMLNode>& nodes, int parity, std::string& page) {
  const std::string_view firstMiddle = FirstMiddlePiece(parity);
  const std::string_view secondMiddle = SecondMiddlePiece(parity);
  page.reserve(page.size() + kHeadPiece.size() + firstMiddle.size() + secondMiddle.size() +
               kTailPiece.size() + nodes[0].text.size() + nodes[1].text.size() +
               nodes[2].text.size());
  page.append(kHeadPiece);
  page.append(nodes[0].text);
  page.append(firstMiddle);
  page.append(nodes[1].text);
  page.append(secondMiddle);
  page.append(nodes[2].text);
  page.append(kTailPiece);
}

// The word's first literal: its first stretch of bytes that are neither '*'
// nor '?'. Every hit of the word begins with it.
std::string_view FirstLiteral(std::string_view word) {
  const std::size_t start = word.find_first_not_of("*?");
  if (start == npos) return {};
  const std::size_t stop = word.find_first_of("*?", start);
  return word.substr(start, stop == npos ? npos : stop - start);
}

}  // namespace

void CFileList::BuildPage(std::string_view document, std::string& page, std::string_view word,
                          int parity, int scopeMode, int& anchorCounter) {
  std::vector<HTMLNode> nodes;
  nodes.reserve(3);
  ParsePage(document, nodes);
  HTMLNode& marked = nodes[TextCellOf(parity)];
  std::vector<CellRun> runs;
  SplitCellRuns(marked.text, runs);
  std::string cell;
  cell.reserve(std::max(kCellReserve, marked.text.size() * 2));
  RebuildCell(marked.text, runs, word, scopeMode, anchorCounter, cell);
  marked.text = std::move(cell);
  AppendFrame(nodes, parity, page);
}

int CFileList::ComposePage(int32_t recordIndex, std::string& page, std::u16string_view query,
                           int scopeMode) {
  // The query ends at its first NUL, if it holds one.
  if (const std::size_t nul = query.find(u'\0'); nul != std::u16string_view::npos) {
    query = query.substr(0, nul);
  }
  std::vector<std::string> words;
  std::unordered_set<std::string> seen;
  std::size_t wordStart = 0;
  for (std::size_t i = 0; i <= query.size(); ++i) {
    const bool separator = i == query.size() || query[i] == u' ' || query[i] == u'\u3000';
    if (!separator) continue;
    const std::size_t wordLength = i - wordStart;
    const std::size_t thisStart = wordStart;
    wordStart = i + 1;
    if (wordLength == 0) continue;
    std::string word;
    AppendUtf8(query.substr(thisStart, wordLength), word, ConversionMode::lenient);
    if (seen.insert(word).second) words.push_back(std::move(word));
  }
  return ComposePage(recordIndex, page, words, scopeMode);
}

int CFileList::ComposePage(int32_t recordIndex, std::string& page,
                           const std::vector<std::string>& words, int scopeMode) {
  ComposedParts parts;
  if (!ComposeParts(recordIndex, words, scopeMode, parts)) return 0;
  FramePage(parts, page);
  return parts.anchors;
}

void CFileList::FramePage(const ComposedParts& parts, std::string& page) {
  page.clear();
  AppendFrame(parts.nodes, parts.parity, page);
}

bool CFileList::ComposeParts(int32_t recordIndex, const std::vector<std::string>& words,
                             int scopeMode, ComposedParts& parts) {
  if (!open_) return false;
  if (words.empty()) return false;
  std::string document;
  if (!ReadDocument(recordIndex, document)) return false;
  return ComposeParts(recordIndex, document, words, scopeMode, parts);
}

bool CFileList::ComposeParts(int32_t recordIndex, std::string_view document,
                             const std::vector<std::string>& words, int scopeMode,
                             ComposedParts& parts) {
  if (!open_) return false;
  if (words.empty()) return false;

  const int parity = RecordParity(*this, recordIndex);

  // The parts of the page composed so far; the stored page's own parts first.
  std::vector<HTMLNode> nodes;
  nodes.reserve(3);
  ParsePage(document, nodes);
  const std::size_t marked = TextCellOf(parity);
  std::vector<CellRun> runs;
  CellShape shape = SplitCellRuns(nodes[marked].text, runs);
  shape.settled = false;    // the stored cell is not in composed form yet
  bool runsCurrent = true;  // runs and shape describe the marked cell
  std::vector<CellRun> writtenRuns;
  std::string cell;

  int anchorCounter = 0;
  bool composed = false;
  std::unordered_set<std::string_view> processedWords;
  for (const std::string& word : words) {
    if (word.empty() || !processedWords.insert(word).second) continue;
    composed = true;

    if (!runsCurrent) {
      shape = SplitCellRuns(nodes[marked].text, runs);
      runsCurrent = true;
    }
    const std::string_view literal = FirstLiteral(word);
    if (shape.settled && (literal.empty() || FindBytes(nodes[marked].text, literal, 0) == npos)) {
      continue;
    }
    if (!shape.parsesBack) {
      // Parse the page as it stands, as building it again would.
      std::string current;
      AppendFrame(nodes, parity, current);
      nodes.clear();
      ParsePage(current, nodes);
      shape = SplitCellRuns(nodes[marked].text, runs);
    }
    cell.clear();
    cell.reserve(std::max(kCellReserve, nodes[marked].text.size() * 2));
    if (!shape.wideInTag && IsWideWord(word)) {
      // No mark can split a tag: the new cell's runs are the ones written,
      // and it parses back and rebuilds to itself.
      RebuildCell(nodes[marked].text, runs, word, scopeMode, anchorCounter, cell, &writtenRuns);
      runs.swap(writtenRuns);
      shape = CellShape{true, true, false};
    } else {
      RebuildCell(nodes[marked].text, runs, word, scopeMode, anchorCounter, cell);
      runsCurrent = false;  // split again only when another word comes
    }
    nodes[marked].text.swap(cell);
  }
  if (!composed) return false;
  parts.nodes = std::move(nodes);
  parts.marked = marked;
  parts.parity = parity;
  parts.anchors = anchorCounter;
  return true;
}
