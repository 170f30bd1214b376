/*
 * Opens a collection folder in a fixed order (the folder itself, the catalog file's presence, the
 * index set, the build stamp's format, then the catalog read through the index) and turns the
 * first failure into a typed CollectionError. Fail gives every failing step the same teardown as
 * Close, so a failed Open leaves nothing open. OpenSet swaps the index set of the folder already
 * held, without checking the catalog or stamp again. DescribeCollectionError turns a stored error
 * into text for the tools.
 */
#include "collection/collection.h"

#include <system_error>

#include "collection/manifest.h"
#include "index/buildstamp.h"

namespace fs = std::filesystem;

namespace {

// The stamp is a few lines; more than this is not a stamp.
constexpr uint64_t kMostStampBytes = 1 << 20;

}  // namespace

// Each failure names the file it concerns, built from folder, so the text needs no other state.
std::string DescribeCollectionError(const fs::path& folder, const CollectionError& error) {
  switch (error.failure) {
    case CollectionFailure::none:
      return {};
    case CollectionFailure::missingFolder:
      return folder.string() + ": no such folder";
    case CollectionFailure::notAFolder:
      return folder.string() + ": not a folder";
    case CollectionFailure::missingCatalog:
      return (folder / kCatalogFileName).string() + ": missing";
    // The detail is added in parentheses only when it is not empty.
    case CollectionFailure::unreadableCatalog:
      return "cannot read the catalog " + (folder / kCatalogFileName).string() +
             (error.detail.empty() ? std::string() : " (" + error.detail + ")");
    // The index's own reason is returned as it stands, with no file name in front.
    case CollectionFailure::unopenedIndex:
      return error.detail;
    case CollectionFailure::newerFormat:
      return (folder / kBuildStampName).string() + ": the collection has format " +
             std::to_string(error.format) + "; this program reads format " +
             std::to_string(kCollectionFormatVersion) + " and older";
  }
  // Reached only when failure holds a value outside the enumerators.
  return {};
}

bool CheckCollectionFormat(std::string_view stampText, CollectionError& error) {
  // A stamp that does not read is damage, which opening reports on its own;
  // only a format line that reads can refuse the collection.
  BuildStamp stamp;
  std::string parseError;
  ParseBuildStamp(stampText, stamp, parseError);
  // A stamp without a format line leaves format empty and is accepted. With
  // kCollectionFormatVersion 8, "format 9" refuses the collection and records 9 in error.format.
  if (stamp.format && *stamp.format > kCollectionFormatVersion) {
    error = {CollectionFailure::newerFormat, {}, *stamp.format};
    return false;
  }
  return true;
}

bool CheckCollectionFormat(const CIndex& index, CollectionError& error) {
  std::string stamp, readError;
  // A stamp that cannot be read through the index counts as an unstamped, older collection and is
  // accepted.
  if (!index.ReadCollectionFile(kBuildStampName, stamp, readError, kMostStampBytes)) return true;
  return CheckCollectionFormat(stamp, error);
}

// The same teardown as Close, but the error is set after it, so it survives until the next Open or
// Close.
bool Collection::Fail(CollectionFailure failure, std::string detail, int format) {
  index_.CloseIndex();
  index_.ReleaseFolder();
  catalog_.LoadRecords({});
  error_ = {failure, std::move(detail), format};
  return false;
}

bool Collection::Open(const fs::path& folder, int indexKind) {
  // Clears any earlier collection and its error before the new folder is examined.
  Close();
  folder_ = folder;
  setKind_ = indexKind;
  std::error_code ec;
  // With an error code, exists returns false on a filesystem error, so an unreachable folder is
  // reported as missing.
  if (!fs::exists(folder, ec)) return Fail(CollectionFailure::missingFolder, {});
  if (!fs::is_directory(folder, ec)) return Fail(CollectionFailure::notAFolder, {});
  if (!fs::is_regular_file(folder / kCatalogFileName, ec)) {
    return Fail(CollectionFailure::missingCatalog, {});
  }
  // The collection reports its failure through Error(); the index says
  // nothing of its own.
  index_.SetFailureHook([](const std::string&) {});
  if (!index_.OpenIndex(folder, kCollectionBaseName, indexKind)) {
    return Fail(CollectionFailure::unopenedIndex, index_.LastError());
  }
  // The format check follows OpenIndex because it reads the stamp through the folder the index
  // holds.
  if (CollectionError format; !CheckCollectionFormat(index_, format)) {
    return Fail(format.failure, {}, format.format);
  }
  if (!catalog_.Load(index_, folder)) return Fail(CollectionFailure::unreadableCatalog, {});
  return true;
}

bool Collection::OpenSet(int indexKind) {
  setKind_ = indexKind;
  if (!index_.OpenIndex(folder_, kCollectionBaseName, indexKind)) {
    // Unlike Open this does not go through Fail, so the catalog stays loaded when the new set does
    // not open.
    error_ = {CollectionFailure::unopenedIndex, index_.LastError(), 0};
    return false;
  }
  error_ = {};
  return true;
}

void Collection::Close() {
  index_.CloseIndex();
  index_.ReleaseFolder();
  catalog_.LoadRecords({});
  error_ = {};
}
