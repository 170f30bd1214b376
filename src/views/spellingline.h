// The line of spellings a variant search counted, as the reader shows it
// above its result list and morvane-search prints it: the wording of the
// engine's SpellingReport.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "index/spellings.h"

class Query;

// "経 → 經 3,193 · 経 0 · 经 12" for each term, the terms separated by
// "　"; forms without hits are left out of a term with more than
// kShownZeroForms forms (then "· ほか N 通り 0"). Empty without spellings.
inline constexpr size_t kShownZeroForms = 8;
std::u16string SpellingSummary(const Query& query, const SpellingReport& report);
// The same line in pieces: a spelling's piece ("經 3,193") names it by its
// index in report.spellings, the text between names none (-1).
struct SpellingPiece {
  std::u16string text;
  int spelling = -1;
};
std::vector<SpellingPiece> SpellingPieces(const Query& query, const SpellingReport& report);
// "3,193".
std::u16string GroupedCount(uint64_t value);
