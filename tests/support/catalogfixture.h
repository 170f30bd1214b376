// Catalog records for tests, written the way the catalog lists them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "collection/catalog.h"

inline CatalogRecord Rec(std::u16string name, int level, int docID, int docNo, uint16_t page) {
  CatalogRecord r;
  r.name = std::move(name);
  r.level = level;
  r.docID = docID;
  r.docNo = docNo;
  r.curFileName = page;
  return r;
}
