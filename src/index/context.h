// The context of a result: its page's first hit with about kContextWidth
// characters on each side, taken from the stored page's text cell with the
// matching the search uses (pagematch.h: variants and wildcards included,
// across keyless characters, paragraphs and annotation boundaries). The
// characters are shown as they stand (punctuation included), from the part
// of the cell the scope selects. Window-free: the result list's column and
// the result export use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/pagematch.h"

class CIndex;
class Query;

inline constexpr size_t kContextWidth = 12;

struct HitContext {
  std::u16string before;  // up to width characters before the hit
  std::u16string hit;     // the hit, from its first to its last character
  std::u16string after;   // up to width characters after it
};

// The context of the first hit (the match that begins first; the earlier
// term on a tie) among the cell characters; false when there is none.
bool FirstHitContext(const std::vector<PageCharacter>& text, int scopeMode, const Query& query,
                     const VariantTable& variants, HitContext& context,
                     size_t width = kContextWidth);

// The same for a record of an open index: its stored page's text cell (the
// cell its page number's parity selects). False when the record cannot be
// read or holds no hit.
bool RecordHitContext(CIndex& index, int32_t recordIndex, const Query& query, int scopeMode,
                      HitContext& context, size_t width = kContextWidth);

// One line for lists and exports: before + "【" + hit + "】" + after.
std::u16string ContextLine(const HitContext& context);
