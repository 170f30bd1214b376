// The distribution of a search's hits over the catalog: for every category
// (level 1), book (2) and volume (3) at or below the search range that holds
// hits, its pages with hits, its places (matches), its indexed characters and
// the rate of places per 10,000 characters, in catalog order (depth first,
// children in file order). Window-free: the reader's 分布 view draws it, the
// search tool prints it as TSV.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "collection/catalog.h"

class CharacterCounts;

struct DistributionRow {
  const ContentsNodeTag* node = nullptr;
  int32_t level = 0;
  std::u16string name;
  uint64_t pages = 0;       // documents with hits in the branch
  uint64_t places = 0;      // the hit counts summed
  uint64_t characters = 0;  // the branch's indexed characters
  double rate = 0;          // places per 10,000 characters (0 without characters)
};

// The recordIndexes a node covers (docID .. docID + docNo - 1 as 1-based
// numbers, as ContentsNodeTag::Holds reads them): [first, end).
void NodeRecords(const ContentsNodeTag& node, uint64_t& first, uint64_t& end);

// The rows of the branches at or below range (levels 1 to 3; the root stands
// for the whole collection) that hold at least one of documents (the hit
// list's recordIndexes, any order, counts at the same places; a missing count
// is 0). Costs a sort of the hit list and two binary searches per branch.
std::vector<DistributionRow> BuildDistribution(const ContentsNodeTag& range,
                                               const std::vector<uint32_t>& documents,
                                               const std::vector<uint32_t>& counts,
                                               const CharacterCounts& characters);

// The rate as shown and written: two decimals ("12.34").
std::string FormatRate(double rate);

// The rows of one level (1, 2 or 3) in their order.
std::vector<DistributionRow> RowsOfLevel(const std::vector<DistributionRow>& rows, int level);

// What a bar of the chart measures.
enum class DistributionMeasure { places, pages, rate };
double MeasureOf(const DistributionRow& row, DistributionMeasure measure);
// The value as the chart labels it: a count, or the rate with two decimals.
std::string MeasureText(const DistributionRow& row, DistributionMeasure measure);

// The chart as an SVG document (UTF-8): a title, then one horizontal bar per
// row, top to bottom in the rows' order, its name at the left and its value
// at the bar's end; bars scale to the largest value.
std::string DistributionSvg(const std::vector<DistributionRow>& rows, DistributionMeasure measure,
                            const std::u16string& title);

// The table as tab-separated UTF-8 lines: "level", "name", "pages", "places",
// "characters", "rate", then one line per row; tabs and line breaks in names
// become spaces.
std::string DistributionTsv(const std::vector<DistributionRow>& rows);
// The same as CSV (RFC 4180 quoting, LF line ends, a UTF-8 byte order mark
// for spreadsheets, as the result export writes it).
std::string DistributionCsv(const std::vector<DistributionRow>& rows);
