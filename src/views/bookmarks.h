// The reader's bookmarks ("しおり"): catalog pages with a title, kept across
// restarts as one text per bookmark:
//
//   bookmark = record TAB page TAB title [TAB member]
//                                 (record, page: decimal numbers)
//
// member, the folder name of a library's member that holds the page, is
// there only in a library of collections (the record and page are that
// member's); a title never holds a tab.
//
// Window-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Bookmark {
  int record = 0;  // volume record of the catalog
  int page = 0;    // page number in that volume
  std::u16string title;
  std::u16string member;  // a library's member folder; empty in a plain collection

  bool operator==(const Bookmark&) const = default;
};

class CBookmarks {
 public:
  // Adds a bookmark at the end; false (nothing added) when the same page is
  // marked already.
  bool Add(const Bookmark& bookmark);
  // Removes bookmark i; false for an index out of range.
  bool Remove(std::size_t i);
  const std::vector<Bookmark>& List() const { return list_; }

  // The kept texts; texts that do not follow the grammar are skipped.
  std::vector<std::u16string> Save() const;
  void Load(const std::vector<std::u16string>& texts);

 private:
  std::vector<Bookmark> list_;
};
