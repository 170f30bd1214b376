/*
 * Builds the spelling line from a SpellingReport: consecutive spellings with the same term form
 * one group, headed by that query term. Each counted form becomes a named piece and the text
 * between forms becomes unnamed pieces; SpellingSummary joins the pieces' text.
 */
#include "views/spellingline.h"

#include "index/query.h"

std::u16string GroupedCount(uint64_t value) {
  std::u16string digits;
  for (char c : std::to_string(value)) digits.push_back(static_cast<char16_t>(c));
  // Commas go in from the right so that earlier positions stay valid: "1234567" gets one at 4 and
  // then one at 1, giving "1,234,567", while three digits or fewer get none.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, u",");
  return digits;
}

std::vector<SpellingPiece> SpellingPieces(const Query& query, const SpellingReport& report) {
  std::vector<SpellingPiece> pieces;
  // Runs of plain text merge into one unnamed piece, so the bar receives a single piece for each
  // stretch between spellings.
  auto text = [&pieces](std::u16string piece) {
    if (!pieces.empty() && pieces.back().spelling < 0) {
      pieces.back().text += piece;
    } else {
      pieces.push_back({std::move(piece), -1});
    }
  };
  size_t k = 0;
  const std::vector<Spelling>& all = report.spellings;
  while (k < all.size()) {
    const size_t term = all[k].term;
    size_t end = k;
    while (end < all.size() && all[end].term == term) ++end;
    const bool hideZero = end - k > kShownZeroForms;
    if (!pieces.empty()) text(u"　");
    text(query.Terms()[term].text + u" → ");
    size_t shown = 0, hidden = 0;
    for (size_t i = k; i < end; ++i) {
      if (hideZero && all[i].documents.empty()) {
        ++hidden;
        continue;
      }
      if (shown++ > 0) text(u" · ");
      pieces.push_back(
          {all[i].text + u" " + GroupedCount(all[i].documents.size()), static_cast<int>(i)});
    }
    if (hidden > 0) text((shown > 0 ? u" · ほか " : u"ほか ") + GroupedCount(hidden) + u" 通り 0");
    k = end;
  }
  if (report.notSearched > 0) {
    text(u"（ほか " + GroupedCount(report.notSearched) + u" 通りは数えていません）");
  }
  return pieces;
}

std::u16string SpellingSummary(const Query& query, const SpellingReport& report) {
  std::u16string line;
  for (const SpellingPiece& piece : SpellingPieces(query, report)) line += piece.text;
  return line;
}
