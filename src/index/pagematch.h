// The characters of a page cell and the matches of a query among them, found
// the way the index counts them: over the characters that take a position
// (positions.h: with an index key, and under the sections rule no
// punctuation), in reading order, across paragraphs, annotation boundaries
// and keyless characters, and across headings only under the specified rule
// (the sections rule puts kSectionGap positions before a heading's first
// character, as the builder does), with the same in-document test
// (groupmatcher.h). The
// context of a result and the marks a hit page adds come from here.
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

class Query;
class VariantTable;

struct PageCharacter {
  char32_t codePoint = 0;
  uint32_t offset = 0;  // first byte in the cell
  uint32_t length = 0;  // bytes in the cell (a whole character reference)
  bool note = false;    // inside an annotation
  bool marked = false;  // inside a hit highlight
  uint32_t section = 0;  // headings opened before it
};

std::vector<PageCharacter> ReadCellText(std::string_view cell);

// Which characters take part: scopeMode 1 main text only, 2 annotations
// only, anything else both.
bool InScope(const PageCharacter& character, int scopeMode);

// One match: the cell characters (indexes into the cell text) of the term's
// keyed characters, in term order.
struct PageMatch {
  size_t term = 0;  // the term's place in the query
  std::vector<size_t> characters;
  size_t First() const { return characters.front(); }
  size_t Last() const { return characters.back(); }
};

// Every match of every term of the query among the characters in scope,
// term after term, each term's in text order. variants: the groups the
// query's variant keys refer to (used when the query has variants on).
std::vector<PageMatch> FindPageMatches(const std::vector<PageCharacter>& text, int scopeMode,
                                       const Query& query, const VariantTable& variants);

// Makes every match the search counts visible in a composed cell (the cell
// of a hit page, marked already): a match counts as visible when each of
// its keyed characters lies inside a hit highlight. Each match that is not
// gets its characters highlighted (each group's characters from its first to
// its last, the characters in between included, as far as they lie in scope
// and are not highlighted yet; one highlight per stretch without a tag
// inside) and one anchor, in front of its first character, numbered on from
// anchorCounter (the anchor rules of hit marking apply), in text order. A
// cell whose counted matches are all visible is left byte for byte as it is.
void MarkCountedMatches(std::string& cell, int scopeMode, const Query& query,
                        const VariantTable& variants, int& anchorCounter);
