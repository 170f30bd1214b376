// The pieces of the reading room's JSON answers that a collection and a
// library make alike: JSON and error answers, the reader's search panel set
// from a request's search options, a result row, an export file.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "index/context.h"
#include "views/resultlist.h"

class CCatalog;
class QueryParams;
struct SearchParams;
struct SearchPanelState;
struct SearchReport;
struct WebResponse;

using RoomJson = nlohmann::ordered_json;

// Data only: no script, style or frame may come with it.
inline constexpr char kDataPolicy[] = "default-src 'none'; frame-ancestors 'none'";

// A JSON answer (the body compact, one line).
WebResponse JsonAnswer(int status, const RoomJson& json);
// {"error": error[, "message": message]} with status; message is the
// reader's Japanese text for the case, where it has one.
WebResponse ErrorAnswer(int status, const std::string& error, const std::u16string& message = {});

// The search options of a query string (params.h: ReadSearch), with the
// extra names allowed; an error answer for an unknown name or a bad value.
std::optional<WebResponse> ReadSearchQuery(const QueryParams& params,
                                           std::initializer_list<std::string_view> extra,
                                           SearchParams& search);

// The search range as the reader's label shows it: the names from the
// category down, separated by "\"; "全体" for the whole collection.
std::u16string RangeName(const CCatalog& catalog, const std::optional<int64_t>& range);

// The panel set as the search options ask: method and distance, variants,
// target and refinements; the keyword in UTF-16. An error answer when a
// value is not UTF-8.
std::optional<WebResponse> SetUpPanel(const SearchParams& search, SearchPanelState& panel,
                                      std::u16string& keyword);
// The answer for a search the panel did not run; none when it ran.
std::optional<WebResponse> RefusedSearch(const SearchReport& report);

// A result page's summary fields: keyword, summary, documents, places,
// page, pages and range (the range's name); the caller adds the rows.
RoomJson ResultPageJson(const SearchPanelState& panel, const std::u16string& range);
// A row of the result list: the entry's place, hits and context.
RoomJson ResultRowJson(const SearchNodeTag& entry, const std::optional<HitContext>& context);

// An export file as an attachment ("results.csv" or "results.tsv").
WebResponse ExportAnswer(std::string body, bool csv);
