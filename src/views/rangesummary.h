// The summary line of a search inside a range: the plain summary
// ("全部で %d 頁で、%d 箇所でした。"), and on a second line the range it
// covered; when the range holds nothing while the whole collection has
// hits, how many the whole collection has, so that the search can be run
// there (the form's "全体で検索" button). Window-free.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct RangedSummary {
  std::u16string text;
  bool offerWholeCollection = false;  // show "全体で検索"
};

// summary: the plain summary line; rangeName: the range's path as the range
// label shows it, empty for the whole collection; entries: the pages found
// inside the range; wholePages, wholePlaces: the same search over the whole
// collection.
RangedSummary MakeRangedSummary(const std::u16string& summary, std::u16string_view rangeName,
                                int entries, int wholePages, int64_t wholePlaces);
