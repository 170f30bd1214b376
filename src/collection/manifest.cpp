/*
 * Builds every file name of a collection folder from the constants in manifest.h and the index's
 * path helpers, so the builder and the readers take names from one place. The store names come
 * first, then each kind's index files, then each kind's pair files, then the fixed files, with the
 * build stamp last.
 */
#include "collection/manifest.h"

#include "index/index.h"
#include "store/filelist.h"

namespace {

std::string Utf8Name(std::u16string_view name) {
  std::string text;
  // Each char16_t is narrowed to one byte, which keeps the name only while every unit is ASCII.
  for (char16_t u : name) text += static_cast<char>(u);  // the names are ASCII
  return text;
}

}  // namespace

std::string StoreHeaderFileName() {
  return Utf8Name(std::u16string(kCollectionBaseName) + kStoreHeaderSuffix);
}

std::string StoreContentFileName() {
  return Utf8Name(std::u16string(kCollectionBaseName) + kStoreContentSuffix);
}

std::vector<std::string> CollectionFileNames() {
  std::vector<std::string> names = {StoreHeaderFileName(), StoreContentFileName()};
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    // An empty folder makes the path helpers yield bare file names, not paths.
    names.push_back(IndexHeaderPath({}, kCollectionBaseName, kind).string());
    names.push_back(IndexPostingsPath({}, kCollectionBaseName, kind).string());
  }
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    names.push_back(PairHeaderPath({}, kCollectionBaseName, kind).string());
    names.push_back(PairPostingsPath({}, kCollectionBaseName, kind).string());
  }
  // The fixed files come last, so the build stamp is the final name.
  for (const char* name : {kCatalogFileName, kVariantFileName, kBackgroundFileName,
                           kPageLabelFileName, kBuildStampName}) {
    names.emplace_back(name);
  }
  return names;
}
