/*
 * Builds the JSON, error and attachment answers shared by the collection and library handlers, and
 * carries a query's checked search options into the reader's search panel. A handler calls
 * ReadSearchQuery, then SetUpPanel and the panel's search, hands the report to RefusedSearch, and
 * renders results with ResultPageJson and ResultRowJson. Every error goes out through ErrorAnswer,
 * which builds on JsonAnswer.
 */
#include "roomanswers.h"

#include <algorithm>

#include "collection/catalog.h"
#include "params.h"
#include "text/codeconverter.h"
#include "views/searchlogic.h"
#include "webapp.h"

namespace {

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8Replacing(text); }

}  // namespace

WebResponse JsonAnswer(int status, const RoomJson& json) {
  WebResponse response;
  response.status = status;
  response.contentType = "application/json; charset=utf-8";
  // A compact dump with replace as the error handler, so text that is not valid UTF-8 is written
  // with replacement characters instead of throwing; the newline ends the body.
  response.body = json.dump(-1, ' ', false, RoomJson::error_handler_t::replace) + "\n";
  response.headers.emplace_back("Content-Security-Policy", kDataPolicy);
  return response;
}

WebResponse ErrorAnswer(int status, const std::string& error, const std::u16string& message) {
  RoomJson json;
  json["error"] = error;
  if (!message.empty()) json["message"] = Utf8(message);
  return JsonAnswer(status, json);
}

std::optional<WebResponse> ReadSearchQuery(const QueryParams& params,
                                           std::initializer_list<std::string_view> extra,
                                           SearchParams& search) {
  std::string error;
  // Unknown names are refused before any value is read, so a misspelled name is reported even when
  // other values are also bad.
  for (const auto& item : params.Items()) {
    const bool known = std::find(std::begin(kSearchParamNames), std::end(kSearchParamNames),
                                 item.first) != std::end(kSearchParamNames) ||
                       std::find(extra.begin(), extra.end(), item.first) != extra.end();
    if (!known) return ErrorAnswer(400, "unknown parameter " + item.first);
  }
  if (!ReadSearch(params, search, error)) {
    // Only a missing or empty q gets the reader's Japanese text; other ReadSearch failures carry
    // the English error alone.
    const bool empty = params.Find("q") == nullptr || params.Find("q")->empty();
    return ErrorAnswer(400, error, empty ? std::u16string(kEmptyKeywordMessage) : std::u16string());
  }
  return std::nullopt;
}

std::u16string RangeName(const CCatalog& catalog, const std::optional<int64_t>& range) {
  if (!range) return u"全体";
  std::u16string path;
  // Walks from the range's scope node toward the root, putting each name in front; the loop stops
  // at the level-0 root, whose name is left out. A book B under category A gives "A\B".
  for (const ContentsNodeTag* node = catalog.ScopeNode(static_cast<int>(*range));
       node != nullptr && node->level > 0; node = node->parent) {
    path = path.empty() ? node->name : node->name + u"\\" + path;
  }
  return path;
}

std::optional<WebResponse> SetUpPanel(const SearchParams& search, SearchPanelState& panel,
                                      std::u16string& keyword) {
  // Near takes precedence: mode=near gives kSearchModeNear, mode=or gives 1, and mode=and gives 0.
  panel.searchMode = search.near ? kSearchModeNear : search.any ? 1 : 0;
  if (search.near) panel.nearDistance = static_cast<uint32_t>(*search.near);
  panel.variantFlag = search.variants;
  panel.scopeMode = search.scopeMode;
  // This conversion is what fills the panel's keyword and refinement fields, so a failure still
  // ends in a 400.
  if (!Utf8ToUtf16(search.keyword, keyword) || !Utf8ToUtf16(search.excluded, panel.excludedWords) ||
      !Utf8ToUtf16(search.notPartOf, panel.notPartOfWords)) {
    return ErrorAnswer(400, "a search parameter is not valid UTF-8");
  }
  return std::nullopt;
}

std::optional<WebResponse> RefusedSearch(const SearchReport& report) {
  // Only a search that ran gives no answer; every refusal is a 400 carrying the report's message.
  switch (report.outcome) {
    case SearchOutcome::searched:
      return std::nullopt;
    case SearchOutcome::emptyKeyword:
      return ErrorAnswer(400, "the keyword is empty", report.message);
    case SearchOutcome::rejected:
      return ErrorAnswer(400, "the keyword holds a character that cannot be searched",
                         report.message);
    default:
      return ErrorAnswer(400, "the search did not run", report.message);
  }
}

RoomJson ResultPageJson(const SearchPanelState& panel, const std::u16string& range) {
  RoomJson json;
  json["keyword"] = Utf8(panel.keyword);
  json["summary"] = Utf8(panel.Summary());
  json["documents"] = panel.results.size();
  json["places"] = panel.places;
  json["page"] = panel.currentPage;
  json["pages"] = panel.totalPages;
  json["range"] = Utf8(range);
  return json;
}

RoomJson ResultRowJson(const SearchNodeTag& entry, const std::optional<HitContext>& context) {
  RoomJson row;
  row["recordIndex"] = entry.recordIndex;
  row["category"] = Utf8(entry.category);
  row["bookTitle"] = Utf8(entry.bookTitle);
  row["volumeName"] = Utf8(entry.volumeName);
  row["pageNumber"] = entry.pageNumber;
  row["hits"] = entry.hits;
  if (context) {
    RoomJson json;
    json["before"] = Utf8(context->before);
    json["hit"] = Utf8(context->hit);
    json["after"] = Utf8(context->after);
    row["context"] = std::move(json);
  } else {
    // An explicit null keeps the context key present in every row.
    row["context"] = nullptr;
  }
  return row;
}

WebResponse ExportAnswer(std::string body, bool csv) {
  WebResponse response;
  response.body = std::move(body);
  response.contentType =
      csv ? "text/csv; charset=utf-8" : "text/tab-separated-values; charset=utf-8";
  response.headers.emplace_back(
      "Content-Disposition",
      csv ? "attachment; filename=\"results.csv\"" : "attachment; filename=\"results.tsv\"");
  response.headers.emplace_back("Content-Security-Policy", kDataPolicy);
  return response;
}
