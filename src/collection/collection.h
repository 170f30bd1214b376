// Collection: one collection folder opened as a whole. It holds the folder
// (so that every file comes from the same collection while a builder
// replaces it), checks the build stamp's format, and opens the index set
// with its document store and variant table, the catalog and the page
// labels from that one folder. A failure is typed; the reader and the
// tools word it for their users.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "collection/catalog.h"
#include "index/index.h"

enum class CollectionFailure {
  none,
  missingFolder,      // the folder does not exist
  notAFolder,         // the path names something else
  missingCatalog,     // the folder holds no catalog file
  unreadableCatalog,  // the catalog file cannot be read
  unopenedIndex,      // the index set or the store does not open (detail)
  newerFormat,        // the build stamp names a format newer than this
                      // program reads (format, kCollectionFormatVersion)
};

struct CollectionError {
  CollectionFailure failure = CollectionFailure::none;
  std::string detail;  // the engine's reason, for logs and the tools
  int format = 0;      // the folder's format, with newerFormat
};

// "FILE: detail" style text for the tools (English, as the engine's
// reasons are); the reader words the failure itself.
std::string DescribeCollectionError(const std::filesystem::path& folder,
                                    const CollectionError& error);

// Reads the format of a build stamp's text: false with newerFormat when it
// is newer than kCollectionFormatVersion. A stamp without a format line,
// or none at all (an older collection), is accepted.
bool CheckCollectionFormat(std::string_view stampText, CollectionError& error);
// The same for the collection folder an open index holds.
bool CheckCollectionFormat(const CIndex& index, CollectionError& error);

class Collection {
 public:
  Collection() = default;
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;

  // Opens the collection in folder with the index set indexKind; false with
  // Error() set (and nothing open) when it does not open. The catalog file
  // is looked for before the index, so a folder that holds no collection at
  // all is told as one without a catalog.
  bool Open(const std::filesystem::path& folder, int indexKind = indexKindFull);
  // Another index set of the folder held: the same collection.
  bool OpenSet(int indexKind);
  // Lets go of the index, the catalog and the held folder.
  void Close();
  bool IsOpen() const { return index_.IsOpen(); }

  const std::filesystem::path& Folder() const { return folder_; }
  const CollectionError& Error() const { return error_; }
  int SetKind() const { return setKind_; }

  CIndex& Index() { return index_; }
  const CIndex& Index() const { return index_; }
  CCatalog& Catalog() { return catalog_; }
  const CCatalog& Catalog() const { return catalog_; }

 private:
  bool Fail(CollectionFailure failure, std::string detail, int format = 0);

  std::filesystem::path folder_;
  CIndex index_;
  CCatalog catalog_;
  CollectionError error_;
  int setKind_ = indexKindFull;
};
