// Export of a result list as UTF-8 CSV or TSV, window-free: the reader's
// "検索結果を保存…" command and morvane-search --tsv write it.
//
//   file    = header LF columns LF *(row LF)
//   header  = "keyword" SEP keyword SEP "mode" SEP ("and" / "or" / "near " n)
//             SEP "variants" SEP ("on" / "off") SEP "target" SEP target
//             SEP "range" SEP range [SEP "not" SEP words]
//             [SEP "not-part-of" SEP phrases] [SEP "within" SEP narrowing]
//   columns = ["collection" SEP] "category" SEP "book" SEP "volume" SEP "page" SEP "hits"
//             SEP "context"
//   row     = [collection SEP] category SEP book SEP volume SEP page SEP hits SEP context
//
// The collection column, the member's name, is there for a search over a
// library of several collections (collection/library.h) only.
//
// page is the page's own label where the collection has one ("1a"), else its
// number.
// SEP is "," (CSV) or a tab (TSV). CSV fields holding a comma, a quote, CR
// or LF are quoted, quotes doubled (RFC 4180); other fields, spaces
// included, stand as they are. TSV fields cannot hold tabs or line breaks:
// each tab, CR and LF of a field is written as one space.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "views/resultlist.h"

enum class ExportFormat { csv, tsv };

// What the header line records about the search.
struct ExportSearch {
  std::u16string keyword;
  bool any = false;  // "or" instead of "and"
  bool variants = false;
  std::u16string target;  // "全文", "正文" or "注釈"
  std::u16string range;   // the search range's name (or path)
  // Sharper questions, recorded only when asked: the mode "near N" for
  // proximity, then "not", "not-part-of" and "within" (the wider result's
  // keyword of a search within results) with their words.
  std::optional<uint32_t> near;
  std::u16string excluded;
  std::u16string notPartOf;
  std::u16string within;
  bool library = false;  // the rows name their collection (a library's member)
};

// One row: an entry and its context line (ContextLine; empty when none).
struct ExportRow {
  const SearchNodeTag* entry = nullptr;
  std::u16string context;
};

// The name of a search target by its scopeMode (0 "全文", 1 "正文",
// 2 "注釈"; other values count as 0).
std::u16string ExportTargetName(int scopeMode);

std::string ExportHeaderLines(ExportFormat format, const ExportSearch& search);
// collection: the member's name, in a library's export (search.library).
std::string ExportRowLine(ExportFormat format, const ExportRow& row,
                          const std::u16string* collection = nullptr);
// The whole file. A CSV file for a spreadsheet begins with the UTF-8 byte
// order mark (withMark), which spreadsheet programs need to read it as UTF-8.
std::string ExportResults(ExportFormat format, const ExportSearch& search,
                          const std::vector<ExportRow>& rows, bool withMark = false);
