// CIndexWriter: writes the three index sets that CIndex reads (the format is
// written down in index.cpp). Used by the collection builder and by tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/positions.h"
#include "index/variants.h"

// One run of a document's indexed text, in reading order.
struct IndexedRun {
  std::u16string text;
  bool annotation = false;
  bool sectionStart = false;  // the run begins a heading
};

class CIndexWriter {
 public:
  explicit CIndexWriter(std::vector<VariantGroup> groups = {},
                        PositionRule rule = PositionRule::specified);
  ~CIndexWriter();

  // Adds the next document; its recordIndex is the number of documents added
  // before. The full set takes every run, the main-text set the runs that are
  // not annotations, the annotation set the annotations. documentName names
  // the document in errors. A refused document (one the format cannot
  // represent) is not added: the writer stays as it was.
  bool AddDocument(const std::vector<IndexedRun>& runs, std::string_view documentName,
                   std::string& error);

  // List bytes held in memory before full blocks go to temporary files.
  static constexpr size_t kDefaultSpillThreshold = size_t{64} << 20;
  void SetSpillThreshold(size_t bytes);
  // Items of character pairs sorted at a time (see pairwriter.h); small
  // values for tests of the merge.
  void SetPairRunItems(size_t items);
  // Share of the first pair run that makes a character paired (see
  // pairwriter.h); 0 pairs every character.
  void SetPairedShare(size_t share);

  // Writes folder/name{,_desc,_content}-idx.{h,m}, and beside each set its
  // character pairs, -pair.{h,m} (see pairwriter.h).
  bool Write(const std::filesystem::path& folder, std::u16string_view name, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};
