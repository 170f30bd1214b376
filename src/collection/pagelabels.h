// The pages' own names: a page may carry the name its source gives it (a
// leaf and side such as "1a") beside the page number the store and the
// catalog count by. The collection builder writes them into an optional file
// beside the collection; the reader and the search tool show a page's label
// wherever they would show its page number to the user (result list, the
// citation of a copy, exports). Window-free.
//
// File "pagelabels.txt", UTF-8:
//
//   file  = "pagelabels 1" LF *(label LF)
//   label = *(any character but LF, CR and tab)   ; empty: the page has none
//
// Line n after the first holds the label of the document with recordIndex
// n - 1. Pages past the last line have no label; lines past the last page
// are not used. A file without the first line as written, or missing, gives
// no labels: the page numbers stand.
//
// Versions: 1, the first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "collection/manifest.h"

class CIndex;

// The file's text for labels by recordIndex.
std::string PageLabelFileText(const std::vector<std::string>& labels);

class CPageLabels {
 public:
  // Replaces the labels with those of the file's bytes; false (and no
  // labels) when they are not a label file.
  bool LoadBytes(std::string_view bytes);
  // The labels of the collection an open index holds, read through its held
  // folder (see CCatalog::Load), else from folder. False (no labels) when
  // the collection has none.
  bool Load(const CIndex& index, const std::filesystem::path& folder);
  bool Load(const std::filesystem::path& folder);

  // The label of a document, or empty when it has none.
  std::u16string Of(int32_t recordIndex) const;
  bool Empty() const { return starts_.empty(); }

 private:
  std::string bytes_;
  std::vector<uint32_t> starts_;  // of each label in bytes_, and one past the last
};
