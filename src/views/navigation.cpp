#include "views/navigation.h"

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
  const auto difference = static_cast<int32_t>(static_cast<uint32_t>(currentPageNumber) -
                                               static_cast<uint32_t>(record->curFileName));
  return difference >= 1;
}

bool CanNextPage(const CCatalog& catalog, int currentRecord, int currentPageNumber) {
  const CatalogRecord* record = ShownVolume(catalog, currentRecord);
  if (record == nullptr) return false;
  const uint32_t offset =
      static_cast<uint32_t>(currentPageNumber) - static_cast<uint32_t>(record->curFileName) + 1u;
  return offset < static_cast<uint32_t>(record->docNo);
}

int NextVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
  for (int i = currentRecord < 0 ? 1 : currentRecord + 1; i < next; ++i) {
    if (catalog.Records()[i].level == 3) return i;
  }
  return 0;
}

int PreviousVolumeRecord(const CCatalog& catalog, int currentRecord) {
  const int next = catalog.NextRecord();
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
  const int64_t documents = std::clamp<int64_t>(record.docNo, 1, most);
  const int64_t last = std::min<int64_t>(first + documents - 1, INT32_MAX);
  return {static_cast<int>(first), static_cast<int>(last)};
}

CatalogPosition FindCatalogPosition(const CCatalog& catalog, int32_t recordIndex) {
  if (recordIndex < 0) return {};
  const uint32_t docID1 = static_cast<uint32_t>(recordIndex) + 1u;
  for (int i = 1; i < catalog.NextRecord(); ++i) {
    const CatalogRecord& record = catalog.Records()[static_cast<size_t>(i)];
    if (record.level != 3 || record.docID < 1 || record.docNo < 1) continue;
    const uint32_t first = static_cast<uint32_t>(record.docID);
    if (docID1 < first || docID1 - first >= static_cast<uint32_t>(record.docNo)) continue;
    return {i, static_cast<int>(record.curFileName + (docID1 - first))};
  }
  return {};
}

std::u16string Citation(const CCatalog& catalog, int32_t recordIndex) {
  const CatalogPosition position = FindCatalogPosition(catalog, recordIndex);
  if (position.record == 0) return {};
  std::u16string text;
  const CatalogRecord* book = catalog.Record(catalog.TreeParent(position.record));
  if (book != nullptr) text = u"《" + book->name + u"》";
  text += catalog.Records()[static_cast<size_t>(position.record)].name;
  if (const std::u16string label = catalog.PageLabels().Of(recordIndex); !label.empty()) {
    return text + u" " + label;
  }
  text += u" 第";
  for (char c : std::to_string(position.page)) text.push_back(static_cast<char16_t>(c));
  text += u"頁";
  return text;
}

std::string PageBoxText(int headerValue, int pageNumber) {
  char text[32];
  std::snprintf(text, sizeof text, "%d/%d", headerValue, pageNumber);
  return text;
}

std::string HitFragment(int hit) {
  char text[32];
  std::snprintf(text, sizeof text, "#%04d", hit);
  return text;
}
