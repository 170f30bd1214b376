/*
 * Builds the snippet shown around a result's first hit. FirstHitContext finds the page's matches
 * and keeps the one whose first character comes earliest. It then keeps only the characters in
 * scope and cuts up to width of them on each side into UTF-16 text. RecordHitContext supplies a
 * stored record's text cell and the index's variant groups, and ContextLine joins the three parts
 * around the bracketed hit.
 */
#include "index/context.h"

#include <algorithm>

#include "index/index.h"
#include "index/query.h"
#include "store/filelist.h"
#include "store/pagetext.h"
#include "text/codeconverter.h"

bool FirstHitContext(const std::vector<PageCharacter>& text, int scopeMode, const Query& query,
                     const VariantTable& variants, HitContext& context, size_t width) {
  const std::vector<PageMatch> matches = FindPageMatches(text, scopeMode, query, variants);
  if (matches.empty()) return false;
  const PageMatch* first = &matches.front();
  for (const PageMatch& match : matches) {
    // The strict comparison keeps the earlier match in the list when two begin at the same
    // character.
    if (match.First() < first->First()) first = &match;
  }
  // The characters in scope, and where the hit lies among them.
  std::vector<char32_t> shown;
  size_t hitStart = 0, hitEnd = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!InScope(text[i], scopeMode)) continue;
    // Cell indexes are mapped to indexes among the shown characters. hitEnd is one past the hit's
    // last character.
    if (i == first->First()) hitStart = shown.size();
    shown.push_back(text[i].codePoint);
    if (i == first->Last()) hitEnd = shown.size();
  }
  context = HitContext{};
  // The window is clipped at both ends: with width 12 and hitStart 5, from is 0 and only 5
  // characters come before the hit.
  const size_t from = hitStart > width ? hitStart - width : 0;
  const size_t to = std::min(shown.size(), hitEnd + width);
  for (size_t k = from; k < hitStart; ++k) AppendUtf16(shown[k], context.before);
  for (size_t k = hitStart; k < hitEnd; ++k) AppendUtf16(shown[k], context.hit);
  for (size_t k = hitEnd; k < to; ++k) AppendUtf16(shown[k], context.after);
  return true;
}

bool RecordHitContext(CIndex& index, int32_t recordIndex, const Query& query, int scopeMode,
                      HitContext& context, size_t width) {
  std::string cell;
  if (!query.Accepted() || !ReadTextCell(index.Store(), recordIndex, cell)) return false;
  return FirstHitContext(ReadCellText(cell), scopeMode, query, index.VariantGroups(), context,
                         width);
}

std::u16string ContextLine(const HitContext& context) {
  return context.before + u"【" + context.hit + u"】" + context.after;
}
