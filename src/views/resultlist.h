// The result list: the index's hit list turned into result entries inside
// the search range chosen in the catalog, with category, book, volume and
// page number, in collection order. Window-free; the reader shows the
// entries as rows, the search tool as JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collection/catalog.h"

// One result entry.
struct SearchNodeTag {
  std::u16string category;    // level-1 node of the entry (column "類別")
  std::u16string bookTitle;   // level-2 node (column "書名"); empty when none
  std::u16string volumeName;  // level-3 node (column "巻"); empty when none
  int32_t recordIndex = 0;    // the document's recordIndex
  int32_t pageNumber = 0;     // page number within its volume; 0 when none
  int32_t hits = 0;           // matches the index counted in the document
  std::u16string pageLabel;   // the page's own name (pagelabels.h); empty when none
  int32_t member = 0;         // the library member holding the page (librarysearch.h);
                              // 0 in a plain collection
};

// Makes one entry per document of resultDocuments (recordIndexes, with their
// counts at the same positions in resultCounts) that lies inside the range
// node's docID .. docID + docNo - 1, replacing results; sorts the entries in
// collection order (ascending recordIndex) and empties resultDocuments and
// resultCounts. The root (level 0) stands for the whole collection: every
// document is listed, named after the first category that holds it (empty
// names and page 0 for a document outside every category). Returns the number of places:
// the sum of the counts of the entries made. A null range makes no entries
// and returns 0. A count missing from a shorter resultCounts counts as 0.
// With labels, each entry carries its page's label.
int BuildResultList(const ContentsNodeTag* range, std::vector<uint32_t>& resultDocuments,
                    std::vector<uint32_t>& resultCounts, std::vector<SearchNodeTag>& results,
                    const CPageLabels* labels = nullptr);

// The page as the user sees it named: its label, else its number ("%d").
std::u16string PageText(const SearchNodeTag& entry);

// The summary line of a search, "全部で %d 頁で、%d 箇所でした。" filled with
// the number of entries and the number of places.
std::u16string ResultSummary(int entries, int places);
