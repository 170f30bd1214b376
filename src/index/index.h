// CIndex: one full-text index set of the collection, opened together with the
// document store; query evaluation over it; variant-character groups.
// The index file format is written down in indexformat.h, the query rules in
// query.cpp, the variant rules in variants.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file/mappedfile.h"
#include "index/damage.h"
#include "index/documentrange.h"
#include "index/indexformat.h"
#include "index/matchspan.h"
#include "index/positions.h"
#include "index/query.h"
#include "index/variants.h"
#include "store/filelist.h"

struct IndexSet;
class TermMatcher;

// The documents of the last query with their match counts. A search given a
// document range lists only the documents inside it; wholePages and
// wholePlaces count the same query over the whole collection (the list's own
// figures when no range was given), so that a range without hits can say how
// many the collection has.
struct HitList {
  std::vector<uint32_t> hitDocuments;
  std::vector<uint32_t> hitCounts;
  int32_t hitCount = 0;
  int32_t wholePages = 0;
  int64_t wholePlaces = 0;
};

// The index reports a set that does not open with its reason (English, for
// logs and the tools); the programs word it for their users.
using IndexFailureHook = std::function<void(const std::string& reason)>;

class CIndex {
 public:
  CIndex();
  virtual ~CIndex();
  CIndex(const CIndex&) = delete;
  CIndex& operator=(const CIndex&) = delete;

  // Called once for every failed OpenIndex. Without a hook the message and
  // reason go to stderr.
  void SetFailureHook(IndexFailureHook hook);

  // The first OpenIndex of a folder holds it (CFolder), and later opens of
  // the same folder path, another set after a change of the search target
  // included, read the same collection: a builder that has replaced the
  // folder since leaves this index on the complete old collection until
  // ReleaseFolder.
  bool OpenIndex(const std::filesystem::path& folder, std::u16string_view name, int indexKind);
  bool OpenIndex(const std::filesystem::path& folder, std::u16string_view name,
                 SearchTarget target) {
    return OpenIndex(folder, name, IndexKindOf(target));
  }
  void CloseIndex();
  bool IsOpen() const;
  // Closes the index and lets go of the held folder: the next OpenIndex
  // reads whatever collection the folder path then holds.
  void ReleaseFolder();
  // Why the last OpenIndex failed ("<file>: <cause>"); empty after a success.
  const std::string& LastError() const { return lastError_; }
  // Why the variant file of the last OpenIndex was not read (empty when it
  // was read or is absent: it is optional).
  const std::string& VariantFileError() const {
    LoadPendingVariants();
    return variantFileError_;
  }
  // Reads a file of the held collection folder, such as the catalog, so that
  // it comes from the same collection as the index: at most mostBytes from
  // its start. False with the reason.
  bool ReadCollectionFile(const std::filesystem::path& fileName, std::string& bytes,
                          std::string& error, uint64_t mostBytes = UINT64_MAX) const;
  // Damage found in the collection: at OpenIndex (files whose size differs
  // from the build stamp, a variant file that cannot be opened; kept while
  // the set is open), when the variant groups are first needed (a variant
  // file that cannot be read or is not the builder's; kept as the open's),
  // then by the last Search and the hit pages composed since
  // (damaged posting lists, stored pages that cannot be read). A search whose damage list is not empty may have missed
  // documents; the damaged list ends where the damage is.
  const std::vector<CollectionDamage>& Damage() const { return damage_; }

  // Whether a collection folder is held (since the first OpenIndex that
  // found the folder, until ReleaseFolder).
  bool HoldsFolder() const { return folder_.IsOpen(); }
  // The path the held folder was opened at.
  const std::filesystem::path& FolderPath() const { return folder_.Path(); }

  // Document store pass-through.
  CFileList& Store() { return store_; }
  int32_t GetHeaderValue() const { return store_.GetHeaderValue(); }
  bool FindByNumber(int32_t start, int32_t number, int32_t& found) {
    return store_.FindByNumber(start, number, found);
  }
  bool GetDocumentLength(int32_t recordIndex, uint32_t& length) {
    return store_.GetDocumentLength(recordIndex, length);
  }
  bool ReadDocument(int32_t recordIndex, std::string& buffer) {
    return store_.ReadDocument(recordIndex, buffer);
  }

  // The index key of a character, or none (indexformat.h).
  static std::optional<uint32_t> KeyOfCodePoint(char32_t codePoint) {
    return IndexKeyOf(codePoint);
  }

  // Queries (evaluation.cpp). A keyword is read once into a Query, with
  // this index's variant groups when variants are on; everything above the
  // parser passes that Query on, never the keyword text.
  Query MakeQuery(std::u16string_view keyword, bool variants) const;
  Query MakeQuery(std::u16string_view keyword, bool variants,
                  const QueryRefinements& refinements) const;
  // Runs an accepted query: "and" (any false) or "or"; returns the hit
  // count. Given a range, the HitList holds only the documents inside it.
  // A rejected query returns 0 and leaves the HitList as it is.
  int Search(const Query& query, bool any, const DocumentRange* range = nullptr);
  const HitList& GetHitList() const { return hitList_; }

  // The documents of one prepared term among within (ascending), with their
  // counts; the HitList stays as it is. False when the term can find
  // nothing.
  bool MatchTermWithin(const QueryTerm& term, const std::vector<uint32_t>& within,
                       std::vector<uint32_t>& documents, std::vector<uint32_t>& counts);

  // The page of a document with the matches of a query marked: the words
  // of the query first, then every match the search counts there that they
  // left unmarked. It takes the Query the search ran, not its text: a text
  // read again could be split otherwise than the search split it.
  int ComposeHitPage(int32_t recordIndex, std::string& output, const Query& query, int scopeMode);

  // Variant groups. OpenIndex opens the collection's variant file and the
  // groups are read from it when first asked for (a query with variants on,
  // the look-ups below), so that a search without variants never reads it.
  void LoadVariants(const std::filesystem::path& folder);
  void LoadVariants(const CFolder& folder);
  std::optional<uint32_t> FindVariantKey(char32_t codePoint) const;
  std::vector<std::u16string> ExpandVariants(std::u16string_view text) const;
  const std::vector<VariantGroup>& Variants() const { return VariantGroups().Groups(); }
  const VariantTable& VariantGroups() const {
    LoadPendingVariants();
    return variants_;
  }

  // The positions rule of the open collection, from its build stamp
  // (positions.h); the specified rule when it records none.
  PositionRule Positions() const { return positionRule_; }

 private:
  CFileList store_;
  HitList hitList_;
  IndexFailureHook failureHook_;
  CFolder folder_;  // the collection folder held since the first OpenIndex
  std::string lastError_;
  // The variant groups and what reading them found, filled when they are
  // first needed, also through the const look-ups (a CIndex serves one
  // thread at a time). The file is opened by OpenIndex: the groups come
  // from the collection opened even if the folder is replaced meanwhile.
  mutable VariantTable variants_;
  mutable CMappedFile variantFile_;
  mutable bool variantsPending_ = false;
  mutable std::string variantFileError_;
  mutable std::string variantFileDamage_;  // what is wrong in a variant file read all the same
  // The first openDamage_ entries were found at OpenIndex or on reading the
  // variant file; the rest by the last search.
  mutable std::vector<CollectionDamage> damage_;
  mutable size_t openDamage_ = 0;
  std::u16string setName_;
  int setKind_ = 0;
  PositionRule positionRule_ = PositionRule::specified;

  // The open set (index.cpp).
  bool open_ = false;
  std::unique_ptr<IndexSet> set_;

  void ReportFailure(const std::string& reason);
  // Reads and parses the variant file OpenIndex opened, once.
  void LoadPendingVariants() const;
  // Reads the groups from an open variant file; the reasons it gives go to
  // variantFileError_ and variantFileDamage_.
  void ReadVariantFile(const CMappedFile& file) const;
  bool HoldFolder(const std::filesystem::path& folder, std::string& error);
  // Compares the held folder's files with its build stamp (sizes only).
  void CheckBuildStamp();
  // The whole collection's figures kept, then the list cut to the range.
  void KeepRange(const DocumentRange* range);
  // A new search: the damage it finds replaces the last search's.
  void StartSearchDamage() { damage_.resize(openDamage_); }
  // Reads a record's stored page into document and reports it when it cannot
  // be read or is not UTF-8; false when it cannot be read.
  bool ReadCheckedPage(int32_t recordIndex, std::string& document);

  // Query state (evaluation.cpp): the current term's documents and counts,
  // and scratch space for matching and combining, kept between queries to
  // avoid allocation.
  std::unique_ptr<TermMatcher> matcher_;
  std::vector<uint32_t> termDocuments_;
  std::vector<uint32_t> termCounts_;
  std::vector<uint64_t> combineScratch_;
  std::vector<uint32_t> combineDocuments_;
  std::vector<uint32_t> combineCounts_;
  std::vector<std::pair<uint32_t, size_t>> termOrder_;  // (estimate, term) of an "and"
  int SearchPrepared(const QueryTerm& term, int combineMode);
  void CombineTerm(int combineMode);
  // Reports damage the matcher found in the term it matched last.
  void NoteMatcherDamage();
  // Proximity (refinement.cpp): the terms searched as "and" with their
  // matches, and every listed document counted from the matches kept.
  void SearchNear(const Query& query);
  std::vector<std::vector<uint32_t>> nearDocuments_;
  std::vector<std::vector<uint32_t>> nearStarts_;
  std::vector<std::vector<MatchSpan>> nearSpans_;
  std::vector<std::vector<uint64_t>> nearAligned_;
  // The refinements of a query on the HitList it found (refinement.cpp).
  void Refine(const Query& query, bool any);
};
