// The collection builder. Written into the output folder:
//   Index-fl.h, Index-fl.cnt       the document store, one stored page per
//                                  source line; headerValue = number of pages
//   Index{,_content,_desc}-idx.*   the full, main-text and annotation sets
//   Index{,_content,_desc}-pair.*  each set's character pairs
//   qel.dir                        the catalog: categories, books, volumes
//   yitizi.txt                     the variant file (given, or empty)
//   Back.gif                       the page background
//   pagelabels.txt                 the pages' own names (pagelabels.h); only
//                                  when a source page has a label
//   morvane-build.txt              "format N": the builder's format version,
//                                  "positions RULE": the positions rule, then
//                                  every other file's size and checksum
//                                  (index/buildstamp.h), which readers check
//
// Every file is first written into the staging folder OUT.new beside the
// output folder, the format stamp last; the complete staging folder then
// takes the output folder's place in one step (replace.h), so the folder is
// always the complete old or the complete new collection, also after a kill.
// A build that fails part-way removes the staging folder and leaves the
// previous collection as it was; a reader that has the old collection open
// keeps reading it.
#include "collection.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "backgif.h"
#include "collection/catalog.h"
#include "collection/collectionwriter.h"
#include "collection/pagelabels.h"
#include "index/buildstamp.h"
#include "index/index.h"
#include "index/indexwriter.h"
#include "index/variants.h"
#include "indexfeeder.h"
#include "pagehtml.h"
#include "progress.h"
#include "source.h"
#include "store/filelistwriter.h"
#include "textutil.h"

namespace fs = std::filesystem;

namespace {

bool ReadFile(const fs::path& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = "cannot read " + path.string();
    return false;
  }
  return true;
}

std::string RecordName(size_t category, size_t book, size_t volume, int page) {
  return "c" + std::to_string(category) + "\\b" + std::to_string(book) + "\\v" +
         std::to_string(volume) + "\\" + std::to_string(page) + ".htm";
}

uint64_t FileSizeOr0(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<uint64_t>(size);
}

}  // namespace

bool BuildCollection(const fs::path& sourceFile, const fs::path& outDir,
                     const fs::path& variantsFile, CollectionFigures& figures, std::string& error,
                     PositionRule rule, const SourceSlice& slice) {
  figures = {};

  // The variant groups first: the index sets hold their keys.
  std::string variantBytes;
  if (!variantsFile.empty() && !ReadFile(variantsFile, variantBytes, error)) return false;
  const std::vector<VariantGroup> groups = ParseVariantFile(variantBytes);
  if (groups.size() > kMaxVariantGroups) {
    error = "the variant file holds " + WithThousands(groups.size()) + " groups; at most " +
            WithThousands(kMaxVariantGroups) + " are allowed";
    return false;
  }

  CollectionWriter writer;
  if (!writer.Begin(outDir, error)) return false;
  const fs::path& stageDir = writer.Staging();

  // The source is read one page at a time and each page goes into the store
  // and the index as it comes, so that memory follows the largest page, not
  // the collection. An error found on the way leaves the staging folder,
  // which is removed.
  std::ifstream in(sourceFile, std::ios::binary);
  if (!in) {
    error = "cannot open " + sourceFile.string();
    return false;
  }
  CFileListWriter store;
  if (!store.Create(stageDir, kCollectionBaseName, kRecordNameWidth, error)) return false;
  CIndexWriter index(groups, rule);
  std::vector<CatalogRecord> records;
  // The pages' labels by recordIndex; written only when one is not empty.
  std::vector<std::string> labels;
  bool anyLabel = false;
  // The index is written on its own thread, as the pages come; a page it
  // refuses lies before any page read after it, so its error comes first.
  IndexFeeder feeder(index);
  auto fail = [&](std::string why) {
    std::string indexError;
    error = feeder.Finish(indexError) ? std::move(why) : indexError;
    return false;
  };

  const uint64_t fileBytes = FileSizeOr0(sourceFile);
  const uint64_t sliceBytes =
      std::min(slice.byteCount, fileBytes > slice.offset ? fileBytes - slice.offset : 0);
  Progress progress("building", 0, sliceBytes);
  SourceReader reader(in);
  if (slice.offset != 0 || slice.byteCount != UINT64_MAX) {
    in.seekg(static_cast<std::streamoff>(slice.offset));
    if (!in) {
      return fail("cannot read " + sourceFile.string() + " from byte " +
                  std::to_string(slice.offset));
    }
    reader.Slice(slice.firstLine, slice.byteCount);
  }
  int32_t docID = 1;  // recordIndex of the next page + 1
  uint64_t pageCount = 0;
  size_t recordCount = 0;  // also past the limit, for the message
  // The records of the category, book and volume being filled, and the
  // numbers of the current ones (1-based, as in the record names).
  size_t categoryRecord = 0, bookRecord = 0, volumeRecord = 0;
  size_t ci = 0, bi = 0, vi = 0;
  auto makeRecord = [](const std::string& name, int level, int32_t first, uint16_t page) {
    CatalogRecord record;
    Utf8ToUtf16(name, record.name);
    record.level = level;
    record.docID = first;
    record.curFileName = page;
    return record;
  };
  // A record's docNo: the pages from its first to the last one added.
  auto close = [&](size_t record) { records[record].docNo = docID - records[record].docID; };
  PlacedPage placed;
  while (reader.Next(placed, error)) {
    recordCount += placed.newCategory + placed.newBook + placed.newVolume;
    if (recordCount > static_cast<size_t>(kMaxCatalogRecords)) continue;  // only counted
    const SourcePage& page = placed.page;
    const auto firstPage = static_cast<uint16_t>(page.pageNumber);
    if (placed.newCategory) {
      if (ci > 0) close(categoryRecord), close(bookRecord), close(volumeRecord);
      ++ci, bi = 0, vi = 0;
      categoryRecord = records.size();
      records.push_back(makeRecord(placed.category, 1, docID, firstPage));
    }
    if (placed.newBook) {
      if (bi > 0) close(bookRecord), close(volumeRecord);
      ++bi, vi = 0;
      bookRecord = records.size();
      records.push_back(makeRecord(placed.book, 2, docID, firstPage));
    }
    if (placed.newVolume) {
      if (vi > 0) close(volumeRecord);
      ++vi;
      volumeRecord = records.size();
      records.push_back(makeRecord(placed.volume, 3, docID, firstPage));
    }
    if (pageCount >= static_cast<uint64_t>(INT32_MAX) - 1) return fail("too many pages");
    const std::string name = RecordName(ci, bi, vi, page.pageNumber);
    const std::string html = StoredPage(page, placed.volume);
    if (!store.Add(name, html, error)) {
      return fail("line " + std::to_string(page.line) + ": " + error);
    }
    std::vector<IndexedRun> runs = IndexRunsOfStoredPage(html, page.pageNumber % 2 == 0 ? 0 : 1);
    for (const IndexedRun& run : runs) {
      for (size_t i = 0; i < run.text.size(); ++i) {
        const char16_t u = run.text[i];
        if (u >= 0xDC00 && u <= 0xDFFF && i > 0 && run.text[i - 1] >= 0xD800 &&
            run.text[i - 1] <= 0xDBFF) {
          continue;  // the second half of a pair
        }
        ++figures.textCharacters;
      }
    }
    anyLabel = anyLabel || !page.label.empty();
    labels.push_back(page.label);
    if (!feeder.Add(std::move(runs), name, page.line)) break;  // Finish says why
    ++docID;
    progress.Update(++pageCount, reader.BytesRead());
  }
  if (!error.empty()) return fail(error);
  std::string indexError;
  if (!feeder.Finish(indexError)) {
    error = indexError;
    return false;
  }
  if (recordCount > static_cast<size_t>(kMaxCatalogRecords)) {
    error = "the catalog would hold " + WithThousands(recordCount) +
            " records (one per category, book and volume); at most " +
            WithThousands(kMaxCatalogRecords) + " are allowed";
    return false;
  }
  if (pageCount == 0) {
    error = "the source holds no pages";
    return false;
  }
  close(categoryRecord), close(bookRecord), close(volumeRecord);
  progress.Finish();

  const auto pages = static_cast<int32_t>(pageCount);
  if (!store.Finish(pages, error)) return false;
  if (!index.Write(stageDir, kCollectionBaseName, error)) return false;
  if (!writer.WriteFileBy(
          kCatalogFileName,
          [&](const fs::path& part, std::string& why) {
            return WriteCatalogFile(part, records, why);
          },
          error) ||
      !writer.WriteFile(kVariantFileName, variantBytes, error) ||
      !writer.WriteFile(kBackgroundFileName, BackGif(), error)) {
    return false;
  }
  if (anyLabel && !writer.WriteFile(kPageLabelFileName, PageLabelFileText(labels), error)) {
    return false;
  }
  if (!writer.Finish(rule, error)) return false;

  const fs::path& target = writer.Target();
  figures.pages = pageCount;
  figures.catalogRecords = records.size();
  for (int kind : {indexKindFull, indexKindNotes, indexKindMain}) {
    figures.indexBytes += FileSizeOr0(IndexHeaderPath(target, kCollectionBaseName, kind)) +
                          FileSizeOr0(IndexPostingsPath(target, kCollectionBaseName, kind));
  }
  figures.storeBytes =
      FileSizeOr0(target / StoreHeaderFileName()) + FileSizeOr0(target / StoreContentFileName());
  return true;
}
