// CIndex: opening and closing an index set, the index key of a character, and
// the index file format.
//
// The index file format is written down in indexformat.h.
//
// Damage found on the way is reported (Damage(), damage.h): at opening, the
// files whose sizes differ from the build stamp (buildstamp.h) and a variant
// file that cannot be read; while searching, every list that ends before
// its last document. The tables are taken as stored. A block number at or beyond the
// number of blocks in the postings file (also one of firstBlockTable) and a
// chain entry at or beyond N are found when a reader reaches them (see
// postingreader.h), and the list ends there. The reserved tables are
// never read.
#include "index/index.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <new>

#include "index/buildstamp.h"
#include "index/indexformat.h"
#include "index/indexset.h"
#include "index/termmatcher.h"

namespace {

// Points the set's tables into its mapped header of size bytes (at least
// kHeaderTablesSize, a multiple of 4 apart from ignored trailing bytes). The
// mapping starts on a page boundary and every table at a multiple of 4, so
// the values are aligned.
void PlaceTables(IndexSet& set, size_t size) {
  const unsigned char* header = set.headerFile.Data();
  const size_t chainLength = (size - kHeaderTablesSize) / 4;
  const uint32_t* firstBlocks;
  const uint32_t* lastDocuments;
  const uint32_t* chain;
  if constexpr (std::endian::native == std::endian::big) {
    auto& copy = set.swappedTables;
    copy.resize(2 * size_t{kIndexKeySlots} + chainLength);
    const auto take = [&](uint64_t offset, size_t count, uint32_t* to) {
      for (size_t i = 0; i < count; ++i) to[i] = GetLittleEndian32(header + offset + 4 * i);
    };
    take(kFirstBlockTableOffset, kIndexKeySlots, copy.data());
    take(kLastDocumentTableOffset, kIndexKeySlots, copy.data() + kIndexKeySlots);
    take(kHeaderTablesSize, chainLength, copy.data() + 2 * size_t{kIndexKeySlots});
    firstBlocks = copy.data();
    lastDocuments = copy.data() + kIndexKeySlots;
    chain = copy.data() + 2 * size_t{kIndexKeySlots};
  } else {
    firstBlocks = reinterpret_cast<const uint32_t*>(header + kFirstBlockTableOffset);
    lastDocuments = reinterpret_cast<const uint32_t*>(header + kLastDocumentTableOffset);
    chain = reinterpret_cast<const uint32_t*>(header + kHeaderTablesSize);
  }
  set.firstBlockTable = {reinterpret_cast<const int32_t*>(firstBlocks), kIndexKeySlots};
  set.lastDocumentTable = {lastDocuments, kIndexKeySlots};
  set.nextBlockTable = {chain, chainLength};
}

}  // namespace

CIndex::CIndex() : set_(std::make_unique<IndexSet>()), matcher_(std::make_unique<TermMatcher>()) {}

CIndex::~CIndex() { CloseIndex(); }

void CIndex::SetFailureHook(IndexFailureHook hook) { failureHook_ = std::move(hook); }

bool CIndex::IsOpen() const { return open_; }

void CIndex::ReportFailure(const std::string& reason) {
  CloseIndex();
  lastError_ = reason;
  if (failureHook_) {
    failureHook_(reason);
  } else {
    std::fprintf(stderr, "the index does not open: %s\n", reason.c_str());
  }
}

bool CIndex::HoldFolder(const std::filesystem::path& folder, std::string& error) {
  if (folder_.IsOpen() && folder_.Path() == folder) {
    if (folder_.Exists()) return true;
    error =
        folder.string() + ": the collection was removed while it was open; open the folder again";
    return false;
  }
  return folder_.Open(folder, error);
}

void CIndex::ReleaseFolder() {
  CloseIndex();
  folder_.Close();
}

bool CIndex::ReadCollectionFile(const std::filesystem::path& fileName, std::string& bytes,
                                std::string& error, uint64_t mostBytes) const {
  CMappedFile file;
  if (!folder_.IsOpen()) {
    error = fileName.string() + ": no collection folder is open";
    return false;
  }
  uint64_t size = 0;
  if (!file.Open(folder_, fileName, error) || !file.Size(size, error)) return false;
  try {
    bytes.resize(static_cast<size_t>(std::min(size, mostBytes)));
  } catch (const std::exception&) {
    error = fileName.string() + ": too large to read";
    return false;
  }
  return file.ReadAt(0, bytes.data(), bytes.size(), error);
}

bool CIndex::OpenIndex(const std::filesystem::path& folder, std::u16string_view name,
                       int indexKind) {
  CloseIndex();  // an open set is released first, never leaked
  damage_.clear();
  openDamage_ = 0;
  try {
    hitList_ = HitList{};
    std::string error;
    if (!HoldFolder(folder, error)) {
      variants_.Clear();
      ReportFailure(IndexHeaderPath(folder, name, indexKind).string() +
                    ": the collection folder cannot be opened (" + error + ")");
      return false;
    }
    // The variant file is only opened here (it is optional); its groups are
    // read when first needed (LoadPendingVariants).
    variants_.Clear();
    variantFileDamage_.clear();
    variantFileError_.clear();
    variantsPending_ = variantFile_.Open(folder_, kVariantFileName, variantFileError_);
    if (!variantsPending_ && variantFile_.NotFound()) variantFileError_.clear();
    CheckBuildStamp();
    if (!variantFileError_.empty()) {
      AddDamage(damage_, {DamageKind::variantFile, kVariantFileName, variantFileError_});
    }
    openDamage_ = damage_.size();
    setName_.assign(name);
    setKind_ = indexKind;

    if (!TargetOfIndexKind(indexKind)) {
      ReportFailure("unknown index set " + std::to_string(indexKind));
      return false;
    }
    // File names inside the held folder.
    const std::filesystem::path headerName = IndexHeaderPath({}, name, indexKind);
    const std::filesystem::path postingsName = IndexPostingsPath({}, name, indexKind);

    {
      CMappedFile& header = set_->headerFile;
      if (!header.Open(folder_, headerName, error) || !header.Map(error)) {
        ReportFailure(error);
        return false;
      }
      const size_t size = header.MappedSize();
      if (size < kHeaderTablesSize) {
        ReportFailure(
            header.Name() + ": " +
            (size == 0 ? std::string("empty") : "too short (" + std::to_string(size) + " bytes)"));
        return false;
      }
      if (static_cast<uint64_t>(size - kHeaderTablesSize) / 4 > UINT32_MAX) {
        ReportFailure(header.Name() + ": too large");
        return false;
      }
      PlaceTables(*set_, size);
    }

    if (!set_->postingsFile.Open(folder_, postingsName, error) || !set_->postingsFile.Map(error)) {
      ReportFailure(error);
      return false;
    }
    set_->postings.data = set_->postingsFile.Data();
    set_->postings.size = set_->postingsFile.MappedSize();
    const uint64_t blocks =
        (static_cast<uint64_t>(set_->postings.size) + kPostingBlockSize - 1) / kPostingBlockSize;
    set_->postings.blockCount = blocks > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(blocks);
    set_->postings.nextBlock = set_->nextBlockTable.data();
    set_->postings.chainLength = static_cast<uint32_t>(set_->nextBlockTable.size());

    // The pair lists are a companion: without them (or with ones that do
    // not belong to these files) phrases are read through their characters.
    if constexpr (std::endian::native == std::endian::little) {
      set_->pairs.Open(folder_, PairHeaderPath({}, name, indexKind),
                       PairPostingsPath({}, name, indexKind), set_->headerFile.MappedSize(),
                       set_->postings.size);
    }

    if (!store_.Open(folder_, name)) {
      ReportFailure("the document store cannot be opened: " + store_.LastError());
      return false;
    }
    set_->recordCount = static_cast<uint32_t>(std::max(store_.GetRecordCount(), 0));
  } catch (const std::bad_alloc&) {
    ReportFailure("out of memory while reading the index");
    return false;
  }
  lastError_.clear();
  open_ = true;
  return true;
}

void CIndex::CheckBuildStamp() {
  // The stamp also gives the positions rule the collection was built with: a
  // collection without one (made by another program) has the specified
  // rule, and so has one whose stamp cannot be read.
  positionRule_ = PositionRule::specified;
  std::string text, error;
  if (!ReadCollectionFile(kBuildStampName, text, error, 1 << 20)) return;  // none: not checked
  positionRule_ = PositionRuleOfStamp(text);
  BuildStamp stamp;
  if (!ParseBuildStamp(text, stamp, error)) {
    AddDamage(damage_, {DamageKind::buildStamp, kBuildStampName, error});
    return;
  }
  for (CollectionDamage& found : CheckStampedSizes(folder_, stamp)) {
    AddDamage(damage_, std::move(found));
  }
}

void CIndex::CloseIndex() {
  open_ = false;
  set_->firstBlockTable = {};
  set_->lastDocumentTable = {};
  set_->nextBlockTable = {};
  set_->swappedTables = {};
  set_->headerFile.Close();
  set_->postings = PostingSource{};
  set_->postingsFile.Close();
  set_->recordCount = 0;
  set_->pairs.Close();
  store_.Close();
  variantFile_.Close();
  variantsPending_ = false;
}
