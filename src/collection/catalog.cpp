// The catalog file "qel.dir" and the catalog tree.
//
// Grammar (integers little-endian, no header, no trailer):
//
//   catalog   = record* ;                    at most 9,999 records
//   record    = name level docID docNo curFileName unused ;   216 bytes
//   name      = 100 * u16 ;   UTF-16LE, ended by a zero code unit inside the
//                             field (so at most 99 code units); zero-padded
//   level     = i32 ;         1 category, 2 book, 3 volume (1..19 allowed)
//   docID     = i32 ;         recordIndex of the node's first document + 1
//   docNo     = i32 ;         number of consecutive documents covered
//   curFileName = u16 ;       page number of the node's first document
//   unused    = 2 * u8 ;      written as zero, not read
//
// Records are numbered from 1 in file order (the catalog record index). The
// file lists the tree depth first: the parent of a record of level L > 1 is
// the latest earlier record of level L - 1. A trailing piece shorter than a
// record is ignored; records past the 9,999th are not read. Load reads only a
// regular file (anything else, a FIFO included, makes it fail) and at most
// 9,999 records' bytes of it.
#include "collection/catalog.h"

#include "index/index.h"

#include "text/codeconverter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "file/mappedfile.h"

namespace {

constexpr int kNameField = 200;

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}

void PutI32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
void AppendUtf8Of(std::u16string_view text, std::string& out) { out += Utf16ToUtf8Replacing(text); }

}  // namespace

bool ContentsNodeTag::Holds(uint32_t docID1) const {
  const auto first = static_cast<uint32_t>(docID);
  const uint32_t last = first + static_cast<uint32_t>(docNo) - 1u;
  return docID1 >= first && docID1 <= last;
}

CatalogRecord DecodeCatalogRecord(const unsigned char* bytes) {
  CatalogRecord record;
  for (int i = 0; i < kNameField; i += 2) {
    const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == 0) break;
    record.name.push_back(unit);
  }
  record.level = static_cast<int32_t>(GetU32(bytes + 200));
  record.docID = static_cast<int32_t>(GetU32(bytes + 204));
  record.docNo = static_cast<int32_t>(GetU32(bytes + 208));
  record.curFileName = static_cast<uint16_t>(bytes[212] | (bytes[213] << 8));
  return record;
}

bool EncodeCatalogRecord(const CatalogRecord& record, std::string& bytes, std::string& error) {
  if (record.name.size() > static_cast<size_t>(kMaxCatalogNameLength)) {
    std::string name;
    AppendUtf8Of(record.name, name);
    error = "catalog name longer than " + std::to_string(kMaxCatalogNameLength) +
            " characters: " + name;
    return false;
  }
  if (record.level < 1 || record.level > kMaxCatalogLevel) {
    error = "catalog level " + std::to_string(record.level) + " outside 1.." +
            std::to_string(kMaxCatalogLevel);
    return false;
  }
  const size_t start = bytes.size();
  for (char16_t unit : record.name) PutU16(bytes, unit);
  bytes.append(kNameField - (bytes.size() - start), '\0');
  PutI32(bytes, record.level);
  PutI32(bytes, record.docID);
  PutI32(bytes, record.docNo);
  PutU16(bytes, record.curFileName);
  PutU16(bytes, 0);
  return true;
}

ContentsNodeTag* FindParentNode(ContentsNodeTag* n, const ContentsNodeTag& m) {
  if (n == nullptr) return nullptr;
  if (n->level == m.level - 1) return n;
  ContentsNodeTag* answer = nullptr;
  for (auto& child : n->children) {
    if (ContentsNodeTag* found = FindParentNode(child.get(), m)) answer = found;
  }
  return answer;
}

const ContentsNodeTag* FindScopeNode(const ContentsNodeTag* n, const CatalogRecord& record) {
  if (n == nullptr) return nullptr;
  // The root (the one node without a parent) never matches, even a damaged
  // record of level 0.
  if (n->parent != nullptr && n->level == record.level && n->docID == record.docID &&
      n->docNo == record.docNo && n->curFileName == record.curFileName) {
    return n;
  }
  for (const auto& child : n->children) {
    if (const ContentsNodeTag* found = FindScopeNode(child.get(), record)) return found;
  }
  return nullptr;
}

ContentsNodeTag* FindScopeNode(ContentsNodeTag* n, const CatalogRecord& record) {
  return const_cast<ContentsNodeTag*>(
      FindScopeNode(static_cast<const ContentsNodeTag*>(n), record));
}

// A catalog is read only as far as the records that are used.
constexpr uint64_t kMostCatalogBytes =
    static_cast<uint64_t>(kMaxCatalogRecords) * kCatalogRecordSize;

CCatalog::CCatalog() { LoadRecords({}); }

bool CCatalog::Load(const std::filesystem::path& catalogFile) {
  // Only a regular file is read (a FIFO is refused, not waited on), and only
  // as many bytes as the records that are used.
  CMappedFile file;
  std::string error;
  uint64_t size = 0;
  std::string bytes;
  bool good = file.Open(catalogFile, error) && file.Size(size, error);
  if (good) {
    bytes.resize(static_cast<size_t>(std::min(size, kMostCatalogBytes)));
    good = file.ReadAt(0, bytes.data(), bytes.size(), error);
  }
  if (!good) {
    LoadRecords({});
    return false;
  }
  LoadBytes(bytes);
  labels_.Load(catalogFile.parent_path());
  return true;
}

bool CCatalog::Load(const CIndex& index, const std::filesystem::path& folder) {
  if (!index.HoldsFolder()) return Load(folder / kCatalogFileName);
  std::string bytes;
  std::string error;
  if (!index.ReadCollectionFile(kCatalogFileName, bytes, error, kMostCatalogBytes)) {
    LoadRecords({});
    return false;
  }
  LoadBytes(bytes);
  labels_.Load(index, folder);
  return true;
}

void CCatalog::LoadBytes(std::string_view bytes) {
  std::vector<CatalogRecord> records;
  const size_t count =
      std::min(bytes.size() / kCatalogRecordSize, static_cast<size_t>(kMaxCatalogRecords));
  records.reserve(count);
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (size_t i = 0; i < count; ++i)
    records.push_back(DecodeCatalogRecord(data + i * kCatalogRecordSize));
  LoadRecords(records);
}

void CCatalog::LoadRecords(const std::vector<CatalogRecord>& records) {
  labels_.LoadBytes({});
  root_ = std::make_unique<ContentsNodeTag>();
  root_->name = u"root";
  records_.assign(1, CatalogRecord{});
  nodes_.assign(1, nullptr);
  treeParents_.assign(1, 0);
  orphans_.clear();

  // The latest tree item per level (for the reader's tree) and the latest
  // node per level that is part of the tree. The latter is what
  // FindParentNode(root, node) answers, found without walking the tree.
  std::vector<int> latestItem(kMaxCatalogLevel + 1, 0);
  std::vector<ContentsNodeTag*> latestNode(kMaxCatalogLevel + 1, nullptr);
  ContentsNodeTag* latestVolume = nullptr;

  const size_t count = std::min(records.size(), static_cast<size_t>(kMaxCatalogRecords));
  records_.reserve(count + 1);
  nodes_.reserve(count + 1);
  treeParents_.reserve(count + 1);
  for (size_t i = 0; i < count; ++i) {
    const CatalogRecord& record = records[i];
    const int index = static_cast<int>(records_.size());
    records_.push_back(record);

    auto node = std::make_unique<ContentsNodeTag>();
    node->name = record.name;
    node->level = record.level;
    node->docID = record.docID;
    node->docNo = record.docNo;
    node->curFileName = record.curFileName;
    node->recordIndex = index;

    const bool levelInRange = record.level >= 1 && record.level <= kMaxCatalogLevel;
    ContentsNodeTag* parent = nullptr;
    if (record.level == 1) {
      parent = root_.get();
    } else if (levelInRange) {
      parent = latestNode[record.level - 1];
    }

    if (record.level == 3) {
      if (latestVolume != nullptr && latestVolume->parent == parent) {
        latestVolume->nextVolume = node.get();
        node->previousVolume = latestVolume;
      }
      latestVolume = node.get();
    }

    int treeParent = 0;
    if (levelInRange && record.level > 1) treeParent = latestItem[record.level - 1];
    treeParents_.push_back(treeParent);
    if (levelInRange) latestItem[record.level] = index;

    ContentsNodeTag* raw = node.get();
    node->parent = parent;
    if (parent != nullptr) {
      parent->children.push_back(std::move(node));
      latestNode[record.level] = raw;
      nodes_.push_back(raw);
    } else {
      orphans_.push_back(std::move(node));
      nodes_.push_back(nullptr);
    }
  }
}

const CatalogRecord* CCatalog::Record(int recordIndex) const {
  if (recordIndex <= 0 || recordIndex >= NextRecord()) return nullptr;
  return &records_[recordIndex];
}

ContentsNodeTag* CCatalog::Node(int recordIndex) {
  if (recordIndex <= 0 || recordIndex >= NextRecord()) return nullptr;
  return nodes_[recordIndex];
}

const ContentsNodeTag* CCatalog::Node(int recordIndex) const {
  if (recordIndex <= 0 || recordIndex >= NextRecord()) return nullptr;
  return nodes_[recordIndex];
}

int CCatalog::TreeParent(int recordIndex) const {
  if (recordIndex <= 0 || recordIndex >= NextRecord()) return 0;
  return treeParents_[recordIndex];
}

const ContentsNodeTag* CCatalog::ScopeNode(int recordIndex) const {
  const CatalogRecord* record = Record(recordIndex);
  if (record == nullptr) return nullptr;
  return FindScopeNode(root_.get(), *record);
}

std::string CCatalog::OutlineText() const {
  std::string text;
  for (size_t i = 1; i < records_.size(); ++i) {
    const CatalogRecord& r = records_[i];
    if (r.level == 2) text += '\t';
    if (r.level == 3) text += "\t\t";
    text += "name=";
    AppendUtf8Of(r.name, text);
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "\tdocID=%d\tdocNo=%d\tcurFileName=%d\n", r.docID,
                  r.docNo, static_cast<int>(r.curFileName));
    text += numbers;
  }
  return text;
}

bool WriteCatalogFile(const std::filesystem::path& catalogFile,
                      const std::vector<CatalogRecord>& records, std::string& error) {
  if (records.size() > static_cast<size_t>(kMaxCatalogRecords)) {
    error = "the catalog would hold " + std::to_string(records.size()) + " records; at most " +
            std::to_string(kMaxCatalogRecords) + " are allowed";
    return false;
  }
  std::string bytes;
  bytes.reserve(records.size() * kCatalogRecordSize);
  for (const CatalogRecord& record : records) {
    if (!EncodeCatalogRecord(record, bytes, error)) return false;
  }
  std::ofstream out(catalogFile, std::ios::binary | std::ios::trunc);
  if (!out) {
    error = "cannot write " + catalogFile.string();
    return false;
  }
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    error = "cannot write " + catalogFile.string();
    return false;
  }
  return true;
}
