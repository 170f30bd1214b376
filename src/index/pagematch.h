// The characters of a page cell and the matches of a query among them, found
// the way the index counts them: over the characters that take a position
// (positions.h: with an index key, and under the sections rule no
// punctuation), in reading order, across paragraphs, annotation boundaries
// and keyless characters, and across headings only under the specified rule
// (the sections rule puts kSectionGap positions before a heading's first
// character, as the builder does), with the same in-document test
// (groupmatcher.h). The
// context of a result and the marks a hit page adds come from here. The
// characters of a cell are read by the page text (store/pagetext.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/pagetext.h"

class Query;
class VariantTable;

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
