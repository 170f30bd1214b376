/*
 * Decides whether the reader can step by page, volume or hit, and finds the volume record to step
 * to, from the catalog's records and the current record, page and hit. A volume is a catalog
 * record of level 3; its pages start at curFileName and run for docNo pages. Record 0 means no
 * volume. The last two functions format the page box text and a hit's anchor fragment.
 */
#include "app/navigation.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

const CatalogRecord* ShownVolume(const CCatalog& catalog, int currentRecord) {
  if (currentRecord == 0) return nullptr;
  return catalog.Record(currentRecord);
}

}  // namespace

bool CanPreviousPage(const CCatalog& catalog, int currentRecord, int currentPageNumber) {
  const CatalogRecord* record = ShownVolume(catalog, currentRecord);
  if (record == nullptr) return false;
  // Subtracting as uint32_t wraps instead of overflowing. With first page 100, page 101 gives 1
  // (true) and page 99 gives -1 (false).
  const auto difference = static_cast<int32_t>(static_cast<uint32_t>(currentPageNumber) -
                                               static_cast<uint32_t>(record->curFileName));
  return difference >= 1;
}

bool CanNextPage(const CCatalog& catalog, int currentRecord, int currentPageNumber) {
  const CatalogRecord* record = ShownVolume(catalog, currentRecord);
  if (record == nullptr) return false;
  // With curFileName 100 and docNo 5, page 103 gives offset 4 < 5 (true) and page 104 gives 5
  // (false). A page before the first wraps to a huge value, which gives false.
  const uint32_t offset =
      static_cast<uint32_t>(currentPageNumber) - static_cast<uint32_t>(record->curFileName) + 1u;
  return offset < static_cast<uint32_t>(record->docNo);
}

int NextVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
  // A negative record starts the scan at 1. Record 0 is never a candidate, and the scan stops
  // before NextRecord.
  for (int i = currentRecord < 0 ? 1 : currentRecord + 1; i < next; ++i) {
    if (catalog.Records()[i].level == 3) return i;
  }
  return 0;
}

int PreviousVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
  // The start is capped at NextRecord, and the scan goes down to record 1.
  for (int i = (currentRecord > next ? next : currentRecord) - 1; i >= 1; --i) {
    if (catalog.Records()[i].level == 3) return i;
  }
  return 0;
}

bool CanNextVolume(const CCatalog& catalog, int currentRecord) {
  return currentRecord != 0 && NextVolumeRecord(catalog, currentRecord) != 0;
}

bool CanPreviousVolume(const CCatalog& catalog, int currentRecord) {
  return currentRecord != 0 && PreviousVolumeRecord(catalog, currentRecord) != 0;
}

bool CanPreviousHit(int currentHit) { return currentHit >= 1; }

bool CanNextHit(int currentHit, int hitsOnPage) {
  return static_cast<int64_t>(currentHit) + 1 < hitsOnPage;
}

PageRange VolumePageRange(const CatalogRecord& record, int32_t recordCount) {
  const int64_t first = record.curFileName;
  const int64_t most = recordCount < 1 ? 1 : recordCount;
  // docNo is clamped into 1..recordCount, and last is capped at INT32_MAX. For example, first 10
  // with docNo 0 gives the range 10..10.
  const int64_t documents = std::clamp<int64_t>(record.docNo, 1, most);
  const int64_t last = std::min<int64_t>(first + documents - 1, INT32_MAX);
  return {static_cast<int>(first), static_cast<int>(last)};
}

std::string PageBoxText(int headerValue, int pageNumber) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", headerValue, pageNumber);
  return text;
}

std::string HitFragment(int hit) {
  char text[32];
  // For example, hit 7 gives "#0007".
  std::snprintf(text, sizeof text, "#%04d", hit);
  return text;
}
