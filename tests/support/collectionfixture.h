// A small collection for tests: the document store (one stored HTML page per
// document), the three index sets built from the same text runs, and an
// optional variant file, all in one directory under the base name "Index".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/indexwriter.h"
#include "index/variants.h"
#include "support/storefixture.h"  // kFixtureBase, the base name "Index"

// One document of a fixture collection. The record name carries the page
// number ("vol1\\0012.htm"); its parity picks the cell that holds the text
// (the first cell for even numbers, the second for odd), as the page
// composer reads it. The runs are the document's indexed text in reading
// order: main text and annotations.
struct FixtureDocument {
  FixtureDocument(std::string name, std::vector<IndexedRun> runs, std::string title = {})
      : name(std::move(name)), runs(std::move(runs)), title(std::move(title)) {}

  std::string name;
  std::vector<IndexedRun> runs;
  std::string title;  // the page title; the record name when empty
};

// Shorthands for runs.
inline IndexedRun MainRun(std::u16string text) { return {std::move(text), false}; }
inline IndexedRun NoteRun(std::u16string text) { return {std::move(text), true}; }

// The stored page of a document: a title, then two "<TD" cells, the parity
// cell holding the runs (main text HTML-escaped, annotations wrapped in
// <font size=-1 color="#993366"> ... </font>), the other a short label.
std::string FixturePage(const FixtureDocument& document);

// The variant file text for groups: one line per group, members as
// upper-case hexadecimal separated by ',', each line ending in "\n".
std::string VariantFileText(const std::vector<VariantGroup>& groups);

// Writes dir/Index-fl.{h,cnt}, dir/Index{,_desc,_content}-{idx,pair}.{h,m} and,
// when writeVariantFile is set, dir/yitizi.txt (from groups; an empty file
// when there are none). The index sets hold groups' keys in any case.
// headerValue of the store is the number of documents. Reports a failure
// through GoogleTest and returns false.
// pairRunItems other than 0 sets the writer's pair runs, pairedShare the
// share that makes a character paired (see pairwriter.h; 0 pairs every one).
bool BuildCollection(const std::filesystem::path& dir,
                     const std::vector<FixtureDocument>& documents,
                     const std::vector<VariantGroup>& groups = {}, bool writeVariantFile = true,
                     size_t pairRunItems = 0, std::optional<size_t> pairedShare = {});
