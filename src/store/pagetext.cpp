#include "store/pagetext.h"

#include <bit>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/filelist.h"
#include "store/hitmarks.h"
#include "store/pageframe.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr std::string_view kTitleOpen = "<title";
constexpr std::string_view kTitleClose = "</title>";
constexpr std::string_view kCellOpen = "<TD";
constexpr std::string_view kCellClose = "</TD>";
// The end of an annotation as the cell text reads it: any tag beginning so.
constexpr std::string_view kNoteEnd = "</font";

// One UTF-8 character at text[i]: its code point and length; a byte that
// does not begin a well-formed character is U+FFFD of length 1.
char32_t DecodeAt(std::string_view text, size_t i, uint32_t& length) {
  const auto first = static_cast<unsigned char>(text[i]);
  length = 1;
  if (first < 0x80) return first;
  uint32_t n = 0;
  char32_t c = 0, minimum = 0;
  if (first >= 0xC2 && first <= 0xDF) {
    n = 2, c = first & 0x1F, minimum = 0x80;
  } else if (first >= 0xE0 && first <= 0xEF) {
    n = 3, c = first & 0x0F, minimum = 0x800;
  } else if (first >= 0xF0 && first <= 0xF4) {
    n = 4, c = first & 0x07, minimum = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (i + n > text.size()) return 0xFFFD;
  for (uint32_t k = 1; k < n; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (next & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  length = n;
  return c;
}

struct Reference {
  std::string_view text;
  char32_t codePoint;
};
constexpr Reference kReferences[] = {
    {"&amp;", U'&'}, {"&lt;", U'<'}, {"&gt;", U'>'}, {"&quot;", U'"'}};

// Calls onTag(open, close) for every complete tag of bytes, in order: a tag
// runs from a '<' outside a tag up to and including the next '>' (a '<'
// inside a tag is a tag byte). Returns where the last token ends: the size of
// bytes, or the '<' of a tag still open at the end. Sets wideInTag when a
// byte of 0x80 or above lies inside a tag. The '<' and '>' bytes are found
// sixteen at a time where the processor allows it.
template <typename OnTag>
std::size_t ForEachTag(std::string_view bytes, bool& wideInTag, OnTag&& onTag) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  bool inTag = false;
  std::size_t open = 0;
  wideInTag = false;
  auto step = [&](std::size_t at) {
    if (!inTag) {
      if (data[at] == '<') {
        inTag = true;
        open = at;
      }
    } else if (data[at] == '>') {
      inTag = false;
      onTag(open, at);
    }
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  // The bits of positions a..b-1 of a chunk.
  auto span = [](unsigned a, unsigned b) { return ((1u << b) - 1u) & ~((1u << a) - 1u); };
  for (; i + 16 <= size; i += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    auto brackets = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, less), _mm_cmpeq_epi8(chunk, greater))));
    const auto wide = static_cast<unsigned>(_mm_movemask_epi8(chunk));
    unsigned inside = 0;  // positions of the chunk that lie inside a tag
    unsigned from = 0;
    while (brackets != 0) {
      const auto bit = static_cast<unsigned>(std::countr_zero(brackets));
      brackets &= brackets - 1;
      if (inTag) inside |= span(from, bit);
      step(i + bit);
      from = bit;
    }
    if (inTag) inside |= span(from, 16);
    if ((inside & wide) != 0) wideInTag = true;
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == '<' || data[i] == '>') {
      step(i);
    } else if (inTag && static_cast<unsigned char>(data[i]) >= 0x80) {
      wideInTag = true;
    }
  }
  return inTag ? open : size;
}

bool BeginsWith(std::string_view tag, std::string_view prefix) {
  return tag.substr(0, prefix.size()) == prefix;
}

// A tag that steers the parse of a page whatever part it stands in.
bool IsFrameTag(std::string_view tag) {
  if (tag.size() < 3) return false;
  if (tag[1] == 'T') return BeginsWith(tag, kCellOpen);
  if (tag[1] == '/') return BeginsWith(tag, kTitleClose) || BeginsWith(tag, kCellClose);
  return false;
}

}  // namespace

CellShape SplitCellRuns(std::string_view cell, std::vector<CellRun>& runs) {
  CellShape shape;
  runs.clear();
  std::size_t runStart = 0;
  int kind = 0;
  const std::size_t end =
      ForEachTag(cell, shape.wideInTag, [&](std::size_t open, std::size_t close) {
        const std::string_view tag = cell.substr(open, close + 1 - open);
        // Only tags that begin "<fo", "</f", "</t", "</T" or "<TD" can matter here.
        if (tag.size() < 4) return;
        const char c1 = tag[1];
        const char c2 = tag[2];
        if (!(c1 == 'f' && c2 == 'o') && !(c1 == '/' && (c2 == 'f' || c2 == 't' || c2 == 'T')) &&
            !(c1 == 'T' && c2 == 'D')) {
          return;
        }
        if (BeginsWith(tag, kAnnotationStart)) {
          if (kind == 1) shape.settled = false;  // the rebuilt cell closes the first note here
          runs.push_back(CellRun{runStart, open - runStart, kind});
          kind = 1;
          runStart = close + 1;
        } else if (kind == 1 && BeginsWith(tag, kAnnotationEnd)) {
          runs.push_back(CellRun{runStart, open - runStart, kind});
          kind = 0;
          runStart = close + 1;
        } else if (IsFrameTag(tag)) {
          shape.parsesBack = false;
        }
      });
  if (end != cell.size()) shape.parsesBack = false;  // a tag still open at the end
  runs.push_back(CellRun{runStart, end - runStart, kind});
  if (kind == 1 || !shape.parsesBack) shape.settled = false;
  return shape;
}

void CFileList::ParsePage(std::string_view document, std::vector<HTMLNode>& nodes) {
  // 0 before the title, 1 in the title, 2 after it, 3 in the first cell,
  // 4 after it, 5 in the second cell, 6 after it. In states 1, 3 and 5 the
  // bytes from keepFrom on belong to the part until the next tag that steers
  // the parse; such tags are never kept.
  int state = 0;
  std::string parts[3];
  auto keep = [&](std::size_t from, std::size_t to) {
    if (state == 1 || state == 3 || state == 5)
      parts[state / 2].append(document.substr(from, to - from));
  };
  std::size_t keepFrom = 0;
  bool wideInTag = false;
  const std::size_t end = ForEachTag(document, wideInTag, [&](std::size_t open, std::size_t close) {
    const std::string_view tag = document.substr(open, close + 1 - open);
    // Only tags that begin "<t", "<T" or "</" can steer the parse.
    if (tag.size() < 3 || (tag[1] != 't' && tag[1] != 'T' && tag[1] != '/')) return;
    int next = state;
    if (state == 0 && BeginsWith(tag, kTitleOpen)) {
      next = 1;
    } else if (BeginsWith(tag, kCellOpen)) {
      next = state == 2 ? 3 : state == 4 ? 5 : state;
    } else if (BeginsWith(tag, kTitleClose)) {
      next = 2;
    } else if (BeginsWith(tag, kCellClose)) {
      next = state == 3 ? 4 : state == 5 ? 6 : state;
    } else {
      return;  // an ordinary tag stays with the part
    }
    keep(keepFrom, open);
    state = next;
    keepFrom = close + 1;
  });
  keep(keepFrom, end);  // a tag still open at the end is dropped
  for (std::string& part : parts) nodes.push_back(HTMLNode{std::move(part)});
}

void CFileList::SplitAnnotations(const HTMLNode& node, std::vector<FilterItem>& items) {
  std::vector<CellRun> runs;
  SplitCellRuns(node.text, runs);
  for (const CellRun& run : runs) {
    items.push_back(FilterItem{node.text.substr(run.offset, run.length), run.kind});
  }
}

std::vector<PageCharacter> ReadCellText(std::string_view cell) {
  std::vector<PageCharacter> text;
  text.reserve(cell.size() / 3 + 1);  // most characters of a page are three bytes
  bool note = false;
  bool marked = false;
  uint32_t section = 0;
  size_t i = 0;
  while (i < cell.size()) {
    if (cell[i] == '<') {
      const size_t close = cell.find('>', i);
      if (close == std::string_view::npos) break;  // a tag still open: dropped
      const std::string_view tag = cell.substr(i, close + 1 - i);
      if (BeginsWith(tag, kAnnotationStart)) {
        note = true;
      } else if (note && BeginsWith(tag, kNoteEnd)) {
        note = false;
      } else if (tag == kHitStart) {
        marked = true;
      } else if (tag == kHitEnd) {
        marked = false;
      } else if (BeginsWith(tag, "<h4")) {
        ++section;
      }
      i = close + 1;
      continue;
    }
    PageCharacter character;
    character.offset = static_cast<uint32_t>(i);
    character.note = note;
    character.marked = marked;
    character.section = section;
    if (cell[i] == '&') {
      character.codePoint = U'&';
      character.length = 1;
      for (const Reference& reference : kReferences) {
        if (BeginsWith(cell.substr(i), reference.text)) {
          character.codePoint = reference.codePoint;
          character.length = static_cast<uint32_t>(reference.text.size());
          break;
        }
      }
    } else {
      character.codePoint = DecodeAt(cell, i, character.length);
    }
    i += character.length;
    text.push_back(character);
  }
  return text;
}

bool InScope(const PageCharacter& character, int scopeMode) {
  if (scopeMode == 1) return !character.note;
  if (scopeMode == 2) return character.note;
  return true;
}

int CFileList::ParityOfNumber(int32_t number) {
  // The low bit of the two's complement is the parity of the absolute value,
  // for INT32_MIN too.
  return static_cast<int>(static_cast<uint32_t>(number) & 1u);
}

int RecordParity(CFileList& store, int32_t recordIndex) {
  std::string name;
  int32_t number = 0;
  if (store.GetRecordName(recordIndex, name) && CFileList::DocumentNumberOfName(name, number)) {
    return CFileList::ParityOfNumber(number);
  }
  return 0;
}

bool ReadTextCell(CFileList& store, int32_t recordIndex, std::string& cell) {
  std::string document;
  if (!store.ReadDocument(recordIndex, document)) return false;
  std::vector<HTMLNode> nodes;
  nodes.reserve(3);
  CFileList::ParsePage(document, nodes);
  cell = std::move(nodes[TextCellOf(RecordParity(store, recordIndex))].text);
  return true;
}
