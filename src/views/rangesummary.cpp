/*
 * Adds a second line to a search summary when the search covered a named range. If that range had
 * no entries but the whole collection has pages, the line also gives the whole collection's pages
 * and places and sets the flag that offers the whole-collection search.
 */
#include "views/rangesummary.h"

namespace {

std::u16string Decimal(int64_t value) {
  std::u16string text;
  for (char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
  return text;
}

}  // namespace

RangedSummary MakeRangedSummary(const std::u16string& summary, std::u16string_view rangeName,
                                int entries, int wholePages, int64_t wholePlaces) {
  RangedSummary ranged{summary};
  // The whole collection needs no second line: its results are all there are.
  if (rangeName.empty()) return ranged;
  ranged.text += u"\n範囲：";
  ranged.text += rangeName;
  // The whole-collection figures are shown only when the range found nothing but the collection
  // has pages.
  if (entries == 0 && wholePages > 0) {
    ranged.text += u"（全体では " + Decimal(wholePages) + u" 頁、" + Decimal(wholePlaces) +
                   u" 箇所）";
    ranged.offerWholeCollection = true;
  }
  return ranged;
}
