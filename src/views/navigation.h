// Page, volume and hit stepping of the main frame's commands over the reader
// state (current volume record, page number, hit anchors) and the catalog:
// the enable rules and the arithmetic, window-free.
#pragma once

#include <cstdint>

#include <string>
#include <string_view>

#include "collection/catalog.h"

// Previous page: a volume is shown and currentPageNumber - curFileName >= 1
// (signed 32-bit).
bool CanPreviousPage(const CCatalog& catalog, int currentRecord, int currentPageNumber);
// Next page: a volume is shown and currentPageNumber - curFileName + 1 < docNo,
// compared as unsigned 32-bit numbers.
bool CanNextPage(const CCatalog& catalog, int currentRecord, int currentPageNumber);

// The first volume record after currentRecord, or 0 when there is none.
int NextVolumeRecord(const CCatalog& catalog, int currentRecord);
// The last volume record before currentRecord, or 0 when there is none.
int PreviousVolumeRecord(const CCatalog& catalog, int currentRecord);
bool CanNextVolume(const CCatalog& catalog, int currentRecord);
bool CanPreviousVolume(const CCatalog& catalog, int currentRecord);

bool CanPreviousHit(int currentHit);
bool CanNextHit(int currentHit, int hitsOnPage);

// The page range of a volume: curFileName .. curFileName + docNo - 1, with
// docNo taken as 1 .. recordCount (the number of documents in the store), as
// the catalog file may hold any number.
struct PageRange {
  int first = 0;
  int last = 0;
};
PageRange VolumePageRange(const CatalogRecord& record, int32_t recordCount = INT32_MAX);

// Where a document stands in the catalog: the first volume record (level 3)
// whose documents hold it, and its page number there; record 0 when no
// volume holds it.
struct CatalogPosition {
  int record = 0;
  int page = 0;
};
CatalogPosition FindCatalogPosition(const CCatalog& catalog, int32_t recordIndex);

// The citation of a document: "《book》volume 第N頁" (for example
// 《論語》學而第一 第2頁), the book being the volume's tree parent; without a
// book "volume 第N頁". A page with its own label is named by it instead of
// " 第N頁": "《論語》卷一 1a". Empty when no volume holds the document.
std::u16string Citation(const CCatalog& catalog, int32_t recordIndex);

// The heading (a poem's title, a section's name: the page's "<h4>" lines)
// that a selection of the page stands under: the last heading before the
// place where the selection's text begins in the page's text (spaces and
// line breaks aside), the selection's own heading when it begins inside
// one. When the selection is not found (or is empty) the page's first
// heading; empty for a page without headings. storedPage: the page's UTF-8
// HTML; text outside "<h4>" and "<p>" (the label cell) is not searched.
std::u16string SelectionHeading(std::string_view storedPage, std::u16string_view selected);
// The citation with the heading, when there is one: "《論語》學而第一 第2頁 〈學而〉".
std::u16string CitationWithHeading(const std::u16string& citation, const std::u16string& heading);

// "%d/%d" filled with the store's header value and the page number.
std::string PageBoxText(int headerValue, int pageNumber);
// "#%04d" filled with a hit anchor number.
std::string HitFragment(int hit);
