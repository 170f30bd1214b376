// The catalog: the collection as a tree of categories (level 1), books (2)
// and volumes (3), read from the catalog file "qel.dir". Window-free: the
// reader fills its tree control from it, the search tools use it for ranges,
// the collection builder writes the file with it. The file format is written
// down in catalog.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/manifest.h"
#include "collection/pagelabels.h"

inline constexpr int kCatalogRecordSize = 216;
class CIndex;

// Catalog record indexes run from 1 to kMaxCatalogRecords.
inline constexpr int kMaxCatalogRecords = 9999;
// UTF-16 code units of a name; the 200-byte field also holds the ending zero.
inline constexpr int kMaxCatalogNameLength = 99;
inline constexpr int kMaxCatalogLevel = 19;

// One 216-byte record of the catalog file, decoded.
struct CatalogRecord {
  std::u16string name;       // at most kMaxCatalogNameLength code units
  int32_t level = 0;         // 1 category, 2 book, 3 volume
  int32_t docID = 0;         // recordIndex of the first document + 1
  int32_t docNo = 0;         // number of consecutive documents covered
  uint16_t curFileName = 0;  // page number of the first document
};

// One node of the catalog tree. The root is "root", level 0, docID, docNo
// and curFileName 0. A node owns its children.
struct ContentsNodeTag {
  std::u16string name;
  int32_t level = 0;
  int32_t docID = 0;
  int32_t docNo = 0;
  uint16_t curFileName = 0;
  int32_t recordIndex = 0;  // catalog record index of the node; 0 for the root
  ContentsNodeTag* parent = nullptr;
  // Consecutive level-3 nodes of the same parent; null elsewhere.
  ContentsNodeTag* previousVolume = nullptr;
  ContentsNodeTag* nextVolume = nullptr;
  std::vector<std::unique_ptr<ContentsNodeTag>> children;

  // True when the 1-based document number docID1 (recordIndex + 1) lies in
  // docID .. docID + docNo - 1, compared as unsigned 32-bit numbers.
  bool Holds(uint32_t docID1) const;
};

// Decodes 216 bytes into a record (the name ends at its first zero code unit
// or after 100 code units). Encodes a record into exactly 216 bytes; false
// with a message when it breaks a limit (name length, level 1..19).
CatalogRecord DecodeCatalogRecord(const unsigned char* bytes);
bool EncodeCatalogRecord(const CatalogRecord& record, std::string& bytes, std::string& error);

// The node one level above m: n itself when n->level == m.level - 1,
// otherwise the last non-null answer over n's children in order.
ContentsNodeTag* FindParentNode(ContentsNodeTag* n, const ContentsNodeTag& m);
// The first node at or below n (depth first, children in order) whose level,
// docID, docNo and curFileName equal the record's; the root never matches.
ContentsNodeTag* FindScopeNode(ContentsNodeTag* n, const CatalogRecord& record);
const ContentsNodeTag* FindScopeNode(const ContentsNodeTag* n, const CatalogRecord& record);

class CCatalog {
 public:
  CCatalog();
  CCatalog(const CCatalog&) = delete;
  CCatalog& operator=(const CCatalog&) = delete;

  // Replaces the catalog with the records of the file; false (and an empty
  // catalog) when the file cannot be opened. Reading stops after
  // kMaxCatalogRecords records; a trailing piece shorter than a record is
  // ignored. Records whose level has no earlier record one level up (levels
  // outside 1..19 included) are kept as records but are not part of the tree.
  bool Load(const std::filesystem::path& catalogFile);
  // The catalog of the collection an open index holds, read through its
  // held folder: the same collection as the index even while a builder
  // replaces the folder. Without a held folder, Load(folder / "qel.dir").
  bool Load(const CIndex& index, const std::filesystem::path& folder);
  // The same from the file's bytes (used by Load and by tests).
  void LoadBytes(std::string_view bytes);
  // Builds the catalog from records in file order (the first is record 1).
  void LoadRecords(const std::vector<CatalogRecord>& records);

  // Stored records indexed by catalog record index; index 0 holds an empty
  // record. size() == nextRecord().
  const std::vector<CatalogRecord>& Records() const { return records_; }
  // One more than the highest record index loaded; 1 when empty.
  int NextRecord() const { return static_cast<int>(records_.size()); }
  // The record, or null for 0 or an index at or past NextRecord().
  const CatalogRecord* Record(int recordIndex) const;

  ContentsNodeTag& Root() { return *root_; }
  const ContentsNodeTag& Root() const { return *root_; }
  // The node of a record; null for 0, an index out of range, or a record
  // that is not part of the tree.
  ContentsNodeTag* Node(int recordIndex);
  const ContentsNodeTag* Node(int recordIndex) const;
  // The record index of the tree item a record's item is inserted under in
  // the reader's tree control: the latest earlier record of level - 1, or 0
  // (top level) for level 1 and when there is none. 0 for out-of-range input.
  int TreeParent(int recordIndex) const;

  // The search range node of a catalog record index (FindScopeNode from the
  // root on its record); null when none.
  const ContentsNodeTag* ScopeNode(int recordIndex) const;

  // The pages' own names of the collection (pagelabels.h): the two Load
  // calls read them from beside the catalog file; none after LoadBytes and
  // LoadRecords, until SetPageLabels.
  const CPageLabels& PageLabels() const { return labels_; }
  void SetPageLabels(CPageLabels labels) { labels_ = std::move(labels); }

  // The outline text written to "qel.txt": one line per record, one tab in
  // front for level 2, two for level 3, then
  // "name=%s\tdocID=%d\tdocNo=%d\tcurFileName=%d\n"; UTF-8.
  std::string OutlineText() const;

 private:
  std::unique_ptr<ContentsNodeTag> root_;
  std::vector<CatalogRecord> records_;
  std::vector<ContentsNodeTag*> nodes_;                    // by record index
  std::vector<int> treeParents_;                           // by record index
  std::vector<std::unique_ptr<ContentsNodeTag>> orphans_;  // nodes outside the tree
  CPageLabels labels_;
};

// Writes records (record 1 first) as a catalog file. False with a clear
// message when a limit is broken (more than kMaxCatalogRecords records, a
// name longer than kMaxCatalogNameLength, a level outside 1..19) or the file
// cannot be written; nothing is written then.
bool WriteCatalogFile(const std::filesystem::path& catalogFile,
                      const std::vector<CatalogRecord>& records, std::string& error);
