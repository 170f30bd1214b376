// The reader's history: the pages shown, catalog pages and hit pages, to go
// back and forward through (Alt+Left / Alt+Right), and the keywords searched
// last for the keyword field's drop-down. Window-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/query.h"

// A page the reader showed. A catalog page is a volume record and a page
// number; a hit page is a document with the search that marked it.
struct ReaderLocation {
  enum Kind { kCatalogPage, kHitPage };
  Kind kind = kCatalogPage;
  int member = 0;            // the library member (0 in a plain collection)
  int record = 0;            // catalog page: volume record
  int page = 0;              // catalog page: page number
  int32_t recordIndex = -1;  // hit page: the document
  // Hit page: the parsed query that counted and marked it, refinements
  // (除外語, 除外句, 近接) included, kept as it was rather than its text: a
  // text parsed again would lose them, and the page would come back with
  // other marks and counts than the list gave.
  std::shared_ptr<const Query> query;
  int scopeMode = 0;

  // Hit pages are equal when their queries ask the same question.
  bool operator==(const ReaderLocation& other) const;
};

// Whether two parsed queries search the same: keyword, variants, positions
// rule and refinements.
bool SameQuery(const Query& a, const Query& b);

class CHistory {
 public:
  // At most this many pages are kept; the oldest go first.
  static constexpr std::size_t kMaxEntries = 200;

  // A page was shown: it becomes the current entry and the pages ahead of
  // the old current one are dropped. The page already current is not added
  // twice.
  void Visit(const ReaderLocation& location);

  bool CanGoBack() const { return current_ > 0; }
  bool CanGoForward() const { return current_ + 1 < entries_.size(); }
  // Moves one entry back / forward and returns it; nullopt at the ends.
  std::optional<ReaderLocation> Back();
  std::optional<ReaderLocation> Forward();

  const std::vector<ReaderLocation>& Entries() const { return entries_; }
  // Index of the current entry (0 while empty).
  std::size_t CurrentIndex() const { return current_; }

 private:
  std::vector<ReaderLocation> entries_;
  std::size_t current_ = 0;
};

// The keywords searched last, newest first: keyword moves to the front (an
// equal keyword is not kept twice; ideographic and plain spaces count as
// the same), empty keywords are not kept, at most max remain.
inline constexpr std::size_t kMaxKeywords = 20;
std::vector<std::u16string> RememberKeyword(std::vector<std::u16string> keywords,
                                            const std::u16string& keyword,
                                            std::size_t max = kMaxKeywords);
