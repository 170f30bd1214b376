/*
 * Writes a search result as CSV or TSV text. ExportResults optionally starts with the UTF-8 byte
 * order mark, then the header lines (a search-description line and a column-name line), then one
 * line per row. Every line goes through AppendLine, which joins fields with the format's separator
 * and escapes each field through AppendField. UTF-16 strings are converted to UTF-8 as each field
 * is built.
 */
#include "views/resultexport.h"

#include "text/codeconverter.h"

namespace {

// TSV cannot quote, so tabs and line breaks become spaces. CSV quotes a field only when it holds a
// comma, quote, CR or LF, doubling its quotes: a"b becomes "a""b".
void AppendField(std::string& out, ExportFormat format, const std::string& field) {
  if (format == ExportFormat::tsv) {
    for (char c : field) out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
    return;
  }
  if (field.find_first_of(",\"\r\n") == std::string::npos) {
    out += field;
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

void AppendLine(std::string& out, ExportFormat format, const std::vector<std::string>& fields) {
  const char separator = format == ExportFormat::csv ? ',' : '\t';
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out.push_back(separator);
    AppendField(out, format, fields[i]);
  }
  out.push_back('\n');
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8Replacing(text); }

}  // namespace

std::u16string ExportTargetName(int scopeMode) {
  switch (scopeMode) {
    case 1:
      return u"正文";
    case 2:
      return u"注釈";
    default:
      return u"全文";
  }
}

std::string ExportHeaderLines(ExportFormat format, const ExportSearch& search) {
  std::string out;
  // near wins over any: near 5 writes "near 5" whichever way any is set, and "or" or "and" is
  // written only without a proximity.
  const std::string mode = search.near  ? "near " + std::to_string(*search.near)
                           : search.any ? "or"
                                        : "and";
  std::vector<std::string> fields = {"keyword",  Utf8(search.keyword),
                                     "mode",     mode,
                                     "variants", search.variants ? "on" : "off",
                                     "target",   Utf8(search.target),
                                     "range",    Utf8(search.range)};
  // The optional pairs follow the fixed fields in a fixed order, and each appears only when its
  // words are non-empty, so readers must match on the names, not on positions.
  for (const auto& [name, words] :
       {std::pair<const char*, const std::u16string*>{"not", &search.excluded},
        {"not-part-of", &search.notPartOf},
        {"within", &search.within}}) {
    if (words->empty()) continue;
    fields.push_back(name);
    fields.push_back(Utf8(*words));
  }
  AppendLine(out, format, fields);
  std::vector<std::string> columns = {"category", "book", "volume", "page", "hits", "context"};
  // The collection column goes first, matching the field ExportRowLine inserts first.
  if (search.library) columns.insert(columns.begin(), "collection");
  AppendLine(out, format, columns);
  return out;
}

std::string ExportRowLine(ExportFormat format, const ExportRow& row,
                          const std::u16string* collection) {
  std::string out;
  const SearchNodeTag& entry = *row.entry;
  std::vector<std::string> fields = {Utf8(entry.category),       Utf8(entry.bookTitle),
                                     Utf8(entry.volumeName),     Utf8(PageText(entry)),
                                     std::to_string(entry.hits), Utf8(row.context)};
  if (collection) fields.insert(fields.begin(), Utf8(*collection));
  AppendLine(out, format, fields);
  return out;
}

std::string ExportResults(ExportFormat format, const ExportSearch& search,
                          const std::vector<ExportRow>& rows, bool withMark) {
  // These three bytes are the UTF-8 byte order mark.
  std::string out = withMark ? "\xEF\xBB\xBF" : "";
  out += ExportHeaderLines(format, search);
  for (const ExportRow& row : rows) out += ExportRowLine(format, row);
  return out;
}
