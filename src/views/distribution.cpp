/*
 * Turns a hit list into one row per catalog branch and writes those rows out as TSV, CSV or an SVG
 * bar chart. BuildDistribution sorts the hits once and walks the catalog tree depth first.
 * NodeRecords turns each node into a half-open record range, and prefix sums count the pages and
 * places in it. The writers only read the rows, and share MeasureOf, MeasureText and FormatRate so
 * a value reads the same in the chart, the table and the files.
 */
#include "views/distribution.h"

#include <algorithm>
#include <cstdio>

#include "index/charactercount.h"
#include "text/codeconverter.h"
#include "text/htmlescape.h"

void NodeRecords(const ContentsNodeTag& node, uint64_t& first, uint64_t& end) {
  // Holds(docID1) compares as unsigned 32-bit numbers; a wrapped range holds
  // nothing.
  const auto from = static_cast<uint32_t>(node.docID);
  // The sum wraps in unsigned 32-bit arithmetic, and a wrapped range is caught below. Example:
  // docID 5 and docNo 3 give last 7, then first 4 and end 7, the recordIndexes 4, 5 and 6.
  const uint32_t last = from + static_cast<uint32_t>(node.docNo) - 1u;
  if (last < from || last == 0) {
    first = end = 0;
    return;
  }
  first = from == 0 ? 0 : from - 1u;
  end = last;  // recordIndex last - 1 is the last one held
}

std::vector<DistributionRow> BuildDistribution(const ContentsNodeTag& range,
                                               const std::vector<uint32_t>& documents,
                                               const std::vector<uint32_t>& counts,
                                               const CharacterCounts& characters) {
  // The hits ascending, with running sums of places: a branch's pages and
  // places are a difference of two places in them.
  std::vector<std::pair<uint32_t, uint32_t>> hits;
  hits.reserve(documents.size());
  for (size_t i = 0; i < documents.size(); ++i) {
    hits.emplace_back(documents[i], i < counts.size() ? counts[i] : 0);
  }
  std::sort(hits.begin(), hits.end());
  std::vector<uint32_t> sorted(hits.size());
  // placesBefore[k] is the sum of the first k counts. Example: the sorted hits (3,2), (5,1), (9,4)
  // give 0, 2, 3, 7.
  std::vector<uint64_t> placesBefore(hits.size() + 1, 0);
  for (size_t i = 0; i < hits.size(); ++i) {
    sorted[i] = hits[i].first;
    placesBefore[i + 1] = placesBefore[i] + hits[i].second;
  }
  std::vector<DistributionRow> rows;
  std::vector<const ContentsNodeTag*> stack{&range};
  // An explicit stack stands in for recursion. Children are pushed in reverse so they are popped
  // in file order, which keeps the rows in catalog order.
  while (!stack.empty()) {
    const ContentsNodeTag* node = stack.back();
    stack.pop_back();
    if (node->level >= 1 && node->level <= 3) {
      uint64_t first = 0, end = 0;
      NodeRecords(*node, first, end);
      const auto lo = std::lower_bound(sorted.begin(), sorted.end(), first);
      // hi - lo is the number of hit-list entries in [first, end). With the hits above and the
      // range [4, 9), lo is index 1 and hi is index 2, which gives one page and 3 - 2 = 1 place.
      const auto hi = std::lower_bound(lo, sorted.end(), end);
      // The continue also skips pushing the children, so the children of a branch without hits are
      // not visited.
      if (hi == lo) continue;  // no hits below either
      DistributionRow row;
      row.node = node;
      row.level = node->level;
      row.name = node->name;
      row.pages = static_cast<uint64_t>(hi - lo);
      row.places = placesBefore[hi - sorted.begin()] - placesBefore[lo - sorted.begin()];
      row.characters = characters.Range(first, end - first);
      // Example: 12 places in 40,000 characters give 10000 * 12 / 40000 = 3.0. A branch without
      // characters gets 0 instead of a division by zero.
      row.rate = row.characters ? 10000.0 * static_cast<double>(row.places) /
                                      static_cast<double>(row.characters)
                                : 0.0;
      rows.push_back(std::move(row));
    }
    // A node of another level, such as a root at level 0, gets no row, but its children are still
    // walked.
    if (node->level >= 3) continue;  // levels below volumes are not shown
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
      stack.push_back(it->get());
    }
  }
  return rows;
}

std::string FormatRate(double rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", rate);
  return text;
}

std::string DistributionTsv(const std::vector<DistributionRow>& rows) {
  std::string out = "level\tname\tpages\tplaces\tcharacters\trate\n";
  for (const DistributionRow& row : rows) {
    std::string name = Utf16ToUtf8Replacing(row.name);
    // A tab or line break in a name would split the row into extra fields or lines.
    std::replace_if(
        name.begin(), name.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    out += std::to_string(row.level) + '\t' + name + '\t' + std::to_string(row.pages) + '\t' +
           std::to_string(row.places) + '\t' + std::to_string(row.characters) + '\t' +
           FormatRate(row.rate) + '\n';
  }
  return out;
}

std::vector<DistributionRow> RowsOfLevel(const std::vector<DistributionRow>& rows, int level) {
  std::vector<DistributionRow> out;
  for (const DistributionRow& row : rows) {
    if (row.level == level) out.push_back(row);
  }
  return out;
}

double MeasureOf(const DistributionRow& row, DistributionMeasure measure) {
  switch (measure) {
    case DistributionMeasure::pages:
      return static_cast<double>(row.pages);
    case DistributionMeasure::rate:
      return row.rate;
    // Any value other than pages and rate, places included, measures places.
    default:
      return static_cast<double>(row.places);
  }
}

std::string MeasureText(const DistributionRow& row, DistributionMeasure measure) {
  switch (measure) {
    case DistributionMeasure::pages:
      return std::to_string(row.pages);
    case DistributionMeasure::rate:
      return FormatRate(row.rate);
    default:
      return std::to_string(row.places);
  }
}

namespace {

std::string XmlText(const std::u16string& text) {
  std::string out;
  AppendHtmlEscaped(out, Utf16ToUtf8Replacing(text));
  return out;
}

std::string CsvField(const std::string& field) {
  // A field is quoted only when it holds a comma, a quote or a line break, and inner quotes are
  // doubled, so a"b becomes "a""b".
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string DistributionSvg(const std::vector<DistributionRow>& rows, DistributionMeasure measure,
                            const std::u16string& title) {
  constexpr int kNameWidth = 220, kBarWidth = 400, kValueWidth = 90, kRow = 22, kTop = 36;
  double largest = 0;
  // largest stays 0 when there are no rows or every value is zero, and then every bar is 0 wide.
  for (const DistributionRow& row : rows) largest = std::max(largest, MeasureOf(row, measure));
  const int width = kNameWidth + kBarWidth + kValueWidth;
  // Example: 3 rows make the chart 36 + 66 + 10 = 112 pixels high, and it is 710 wide whatever the
  // rows.
  const int height = kTop + kRow * static_cast<int>(rows.size()) + 10;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) +
         "\" font-family=\"Noto Sans CJK JP, sans-serif\" font-size=\"13\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  out += "<text x=\"8\" y=\"22\" font-size=\"15\">" + XmlText(title) + "</text>\n";
  int y = kTop;
  for (const DistributionRow& row : rows) {
    const double value = MeasureOf(row, measure);
    // The bar is rounded to the nearest pixel. With largest 50 and value 20 it is 400 * 20 / 50 =
    // 160 wide, and its value label starts at 220 + 160 + 4 = 384.
    const int bar = largest > 0 ? static_cast<int>(kBarWidth * value / largest + 0.5) : 0;
    out += "<text x=\"" + std::to_string(kNameWidth - 6) + "\" y=\"" + std::to_string(y + 15) +
           "\" text-anchor=\"end\">" + XmlText(row.name) + "</text>\n";
    out += "<rect x=\"" + std::to_string(kNameWidth) + "\" y=\"" + std::to_string(y + 3) +
           "\" width=\"" + std::to_string(bar) + "\" height=\"" + std::to_string(kRow - 6) +
           "\" fill=\"#4a7ab5\"/>\n";
    out += "<text x=\"" + std::to_string(kNameWidth + bar + 4) + "\" y=\"" +
           std::to_string(y + 15) + "\">" + MeasureText(row, measure) + "</text>\n";
    y += kRow;
  }
  out += "</svg>\n";
  return out;
}

std::string DistributionCsv(const std::vector<DistributionRow>& rows) {
  // The output starts with the UTF-8 byte order mark, ahead of the header line.
  std::string out = "\xEF\xBB\xBFlevel,name,pages,places,characters,rate\n";
  for (const DistributionRow& row : rows) {
    out += std::to_string(row.level) + ',' + CsvField(Utf16ToUtf8Replacing(row.name)) + ',' +
           std::to_string(row.pages) + ',' + std::to_string(row.places) + ',' +
           std::to_string(row.characters) + ',' + FormatRate(row.rate) + '\n';
  }
  return out;
}
