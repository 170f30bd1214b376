/*
 * Answers the reading room's HTTP requests for one watched collection. WebApp::Answer checks the
 * Host header and the method, parses the query, and serves built-in files, the Back.gif picture
 * and the ready-made catalog without a slot. Every other path goes to CollectionAnswer, which
 * borrows a slot of the current collection for the request and dispatches to the API handlers or
 * the page and hit views. Search handlers share RunPanelSearch, which checks the range and runs
 * the reader's panel on the slot's index. Successful collection answers are gzipped and cached
 * under the collection's generation and the request target.
 */
#include "webapp.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include <nlohmann/json.hpp>

#include "answercache.h"
#include "assets.h"
#include "gzipbody.h"
#include "opencollection.h"
#include "index/context.h"
#include "params.h"
#include "roomanswers.h"
#include "search.h"
#include "text/codeconverter.h"
#include "views/navigation.h"
#include "views/readinglayers.h"
#include "views/resultexport.h"
#include "views/searchlogic.h"

namespace {

using Json = nlohmann::ordered_json;

// The reading room: its own script and style only, the pages in a frame of
// the same server, requests to the same server only.
constexpr char kAppPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; frame-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
// A stored or composed page: no script at all (the sandbox runs none, and
// none may load), its inline styles and our background picture, shown only
// in the reading room's frame. allow-same-origin lets the reading room (not
// the page) step through the marks.
constexpr char kPagePolicy[] =
    "default-src 'none'; img-src 'self'; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'self'; sandbox allow-same-origin";

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8Replacing(text); }

WebResponse Error(int status, const std::string& error, const std::u16string& message = {}) {
  return ErrorAnswer(status, error, message);
}

// Serves both stored pages and composed hit pages under kPagePolicy rather than the data policy,
// since the HTML carries inline styles and the background picture.
WebResponse PageAnswer(std::string html) {
  WebResponse response;
  response.contentType = "text/html; charset=utf-8";
  response.body = std::move(html);
  response.headers.emplace_back("Content-Security-Policy", kPagePolicy);
  return response;
}

// A page as the reading room's 表示 options draw it.
std::string DrawnWith(std::string html, const PageLayers& layers) {
  return PageWithLayers(std::move(html),
                        ReadingLayers{layers.vertical, layers.punctuation, layers.annotations});
}

// A record number from the path: digits only, inside 0 .. records - 1.
bool PathRecord(std::string_view digits, int32_t records, int32_t& record) {
  // At most 9 digits, so from_chars cannot overflow int64_t; a leading zero is accepted, so
  // "/page/007" is record 7. With 10 records, "10" fails and "9" gives record 9.
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  int64_t value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value >= records) return false;
  record = static_cast<int32_t>(value);
  return true;
}

// The names from the category down to the node of a record.
Json CatalogPath(const CCatalog& catalog, int record) {
  Json names = Json::array();
  std::vector<std::string> reversed;
  // Collects names from the record upward, stopping at record 0 or a missing record, and after
  // kMaxCatalogLevel + 1 names, so the walk is bounded whatever the parent links hold.
  for (int r = record; r > 0; r = catalog.TreeParent(r)) {
    const CatalogRecord* node = catalog.Record(r);
    if (node == nullptr) break;
    reversed.push_back(Utf8(node->name));
    if (reversed.size() > kMaxCatalogLevel) break;
  }
  // Reversed so the category comes first.
  for (auto it = reversed.rbegin(); it != reversed.rend(); ++it) names.push_back(*it);
  return names;
}

// Checks the range of a search against the catalog; an error answer or none.
std::optional<WebResponse> CheckRange(const CCatalog& catalog, const SearchParams& search) {
  if (!search.range) return std::nullopt;
  const int64_t range = *search.range;
  // NextRecord is one past the last record, so a range equal to it is already out; record 0 was
  // ruled out by ReadSearch's lowest value of 1.
  if (range >= catalog.NextRecord()) {
    return Error(404, "no catalog record " + std::to_string(range) + " (records 1 to " +
                          std::to_string(catalog.NextRecord() - 1) + ")");
  }
  // A record below NextRecord can still lie outside the tree; a null scope node gives the search
  // nothing to cover.
  if (catalog.ScopeNode(static_cast<int>(range)) == nullptr) {
    return Error(404,
                 "catalog record " + std::to_string(range) + " is not part of the catalog tree");
  }
  return std::nullopt;
}

// The search panel of the reader, set as the parameters ask and run; an
// error answer when it does not search.
std::optional<WebResponse> RunPanelSearch(OpenCollection::Lease& lease, const SearchParams& search,
                                          SearchPanelState& panel) {
  if (auto error = CheckRange(lease.Collection().Catalog(), search)) return error;
  std::u16string keyword;
  if (auto failed = SetUpPanel(search, panel, keyword)) return failed;
  // Range errors come first, so an unknown range answers 404 before the keyword is converted;
  // without a range the panel searches kWholeCollectionRange.
  return RefusedSearch(panel.RunSearch(
      lease.Index(search.indexKind), lease.Collection().Catalog(),
      search.range ? static_cast<int>(*search.range) : kWholeCollectionRange, keyword));
}

WebResponse ApiCatalog(const OpenCollection& collection) {
  // JsonAnswer supplies the status, content type and policy header; the body is then replaced by
  // the catalog text made when the collection was opened.
  WebResponse response = JsonAnswer(200, Json::object());
  response.body = collection.CatalogJson();
  return response;
}

WebResponse ApiSearch(OpenCollection::Lease& lease, const SearchParams& search) {
  SearchRequest request = JsonSearchRequest(search);
  request.range = search.range;
  std::ostringstream out, err;
  // Runs the same search as the command-line tool, its JSON written to out and its message to err.
  const int status = SearchOpenCollection(lease.Index(search.indexKind),
                                          lease.Collection().Catalog(), request, out, err);
  if (status == exitOk) {
    WebResponse response = JsonAnswer(200, Json::object());
    response.body = out.str();
    return response;
  }
  // The program's message without its name.
  std::string message = err.str();
  // 16 is the length of the prefix tested here, so only the program name, colon and space are
  // removed.
  if (message.rfind("morvane-search: ", 0) == 0) message.erase(0, 16);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  // exitData means the collection could not be read (500); a usage error with a range is taken as
  // a range problem (404); anything else is the request's fault (400).
  return Error(status == exitData ? 500 : status == exitUsage && search.range ? 404 : 400, message);
}

WebResponse ApiResults(OpenCollection::Lease& lease, const SearchParams& search,
                       const QueryParams& params) {
  std::string error;
  std::optional<int64_t> page;
  // ReadSearchQuery only lets the name through; its value is checked here before the search runs.
  if (!ReadNumber(params, "page", 1, 100000000, page, error)) return Error(400, error);
  SearchPanelState panel;
  if (auto failed = RunPanelSearch(lease, search, panel)) return *failed;
  // A search with no results still counts as having page 1, so page=1 is accepted then and
  // anything higher is 404.
  if (page && *page > std::max(panel.totalPages, 1)) {
    return Error(404, "no result page " + std::to_string(*page) + " (pages 1 to " +
                          std::to_string(std::max(panel.totalPages, 1)) + ")");
  }
  // With no pages the panel keeps its own current page.
  if (page && panel.totalPages > 0) panel.currentPage = static_cast<int>(*page);
  Json json = ResultPageJson(panel, RangeName(lease.Collection().Catalog(), search.range));
  Json rows = Json::array();
  const RowRange shown = panel.CurrentRows();
  CIndex& index = lease.Index(search.indexKind);
  // Only the rows of the current page get a context, which is read from the index.
  for (size_t i = shown.first; i < shown.first + shown.count; ++i) {
    const SearchNodeTag& entry = panel.results[i];
    rows.push_back(ResultRowJson(entry, panel.ResultContext(index, entry)));
  }
  json["rows"] = std::move(rows);
  return JsonAnswer(200, json);
}

// The export of a library's member: every row names the collection, as
// morvane-search --tsv over the library does.
std::string MemberExport(const SearchPanelState& panel, CIndex& index, ExportFormat format,
                         const std::u16string& range, const std::u16string& collection) {
  // The header as the collection's, then the columns and rows with the
  // collection in front.
  ExportSearch search;
  search.keyword = panel.query.Text();
  search.any = panel.searchMode == 1;
  search.near = panel.query.Near();
  search.excluded = panel.query.Refinements().excluded;
  search.notPartOf = panel.query.Refinements().notPartOf;
  search.within = panel.narrowedBy;
  search.variants = panel.query.VariantsOn();
  search.target = ExportTargetName(panel.scopeMode);
  search.range = range;
  search.library = true;
  // CSV starts with a UTF-8 byte order mark; TSV does not.
  std::string out = format == ExportFormat::csv ? "\xEF\xBB\xBF" : "";
  out += ExportHeaderLines(format, search);
  for (const SearchNodeTag& entry : panel.results) {
    ExportRow row{&entry, {}};
    if (const auto context = panel.ResultContext(index, entry)) row.context = ContextLine(*context);
    // Passing the collection name puts it in front of each row.
    out += ExportRowLine(format, row, &collection);
  }
  return out;
}

WebResponse ApiExport(OpenCollection::Lease& lease, const SearchParams& search,
                      const QueryParams& params, size_t maxRows, const std::u16string& collection) {
  const std::string* format = params.Find("format");
  if (format == nullptr || (*format != "csv" && *format != "tsv")) {
    return Error(400, "parameter format must be csv or tsv");
  }
  SearchPanelState panel;
  if (auto failed = RunPanelSearch(lease, search, panel)) return *failed;
  // Counted after the search has run, so an oversized export costs the search but not the
  // formatting; 422 tells the caller to narrow it.
  if (panel.results.size() > maxRows) {
    return Error(422, std::to_string(panel.results.size()) + " results; an export holds at most " +
                          std::to_string(maxRows) + ": narrow the range or the keyword");
  }
  const bool csv = *format == "csv";
  const ExportFormat exportFormat = csv ? ExportFormat::csv : ExportFormat::tsv;
  const std::u16string range = RangeName(lease.Collection().Catalog(), search.range);
  return ExportAnswer(
      collection.empty()
          ? panel.ExportAllResults(lease.Index(search.indexKind), exportFormat, range)
          : MemberExport(panel, lease.Index(search.indexKind), exportFormat, range, collection),
      csv);
}

// A page's place in the catalog, for the page box, the citation and the
// page and volume commands.
void AddPlace(const CCatalog& catalog, const OpenCollection& collection, int volume, int page,
              Json& json) {
  const CatalogRecord* record = catalog.Record(volume);
  json["volume"] = volume;
  json["page"] = page;
  if (record != nullptr) {
    // firstPage and lastPage are given only when the volume record exists.
    const PageRange pages = VolumePageRange(*record, collection.RecordCount());
    json["firstPage"] = pages.first;
    json["lastPage"] = pages.last;
  }
  json["pageBox"] = PageBoxText(collection.HeaderValue(), page);
  json["path"] = CatalogPath(catalog, volume);
  // Volume 0 never gets neighbours; a neighbour of 0 from the volume helpers means none and
  // becomes JSON null.
  json["previousPage"] =
      volume != 0 && CanPreviousPage(catalog, volume, page) ? Json(page - 1) : Json();
  json["nextPage"] = volume != 0 && CanNextPage(catalog, volume, page) ? Json(page + 1) : Json();
  const int previous = PreviousVolumeRecord(catalog, volume);
  const int next = NextVolumeRecord(catalog, volume);
  json["previousVolume"] = volume != 0 && previous != 0 ? Json(previous) : Json();
  json["nextVolume"] = volume != 0 && next != 0 ? Json(next) : Json();
}

WebResponse ApiPage(OpenCollection::Lease& lease, const QueryParams& params) {
  std::string error;
  // Only volume and page may appear; search names are refused here.
  if (!params.OnlyThese({"volume", "page"}, error)) return Error(400, error);
  const OpenCollection& collection = lease.Collection();
  const CCatalog& catalog = collection.Catalog();
  std::optional<int64_t> volume, page;
  if (!ReadNumber(params, "volume", 1, kMaxCatalogRecords, volume, error) ||
      !ReadNumber(params, "page", 0, 65535 + INT32_MAX / 2, page, error)) {
    return Error(400, error);
  }
  if (!volume) return Error(400, "parameter volume (a catalog record) is missing");
  const CatalogRecord* record = catalog.Record(static_cast<int>(*volume));
  // docID counts from 1 into the records: a record with docID 0 or one past RecordCount has no
  // pages and is 404.
  if (record == nullptr || record->docID < 1 || record->docID > collection.RecordCount()) {
    return Error(404, "no catalog record " + std::to_string(*volume) + " with pages");
  }
  const PageRange pages = VolumePageRange(*record, collection.RecordCount());
  // Without a page parameter the volume's first page is shown.
  const int number = page ? static_cast<int>(*page) : pages.first;
  if (number < pages.first || number > pages.last) {
    return Error(404, "no page " + std::to_string(number) + " in catalog record " +
                          std::to_string(*volume) + " (pages " + std::to_string(pages.first) +
                          " to " + std::to_string(pages.last) + ")");
  }
  int32_t found = 0;
  // Turns the volume's document (docID - 1, counted from 0) and the page number into the record
  // index that the /page/ URL takes.
  lease.Index(0).FindByNumber(record->docID - 1, number, found);
  Json json;
  json["recordIndex"] = found;
  AddPlace(catalog, collection, static_cast<int>(*volume), number, json);
  json["citation"] = Utf8(Citation(catalog, found));
  json["url"] = "/page/" + std::to_string(found);
  return JsonAnswer(200, json);
}

// The query string of a hit page's URL: the search as the parameters gave it.
std::string SearchQuery(const QueryParams& params) {
  std::string query;
  // Percent-encodes every byte except the RFC 3986 unreserved characters, so a space becomes %20
  // and a UTF-8 character becomes one %XX per byte.
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const auto& [name, value] : params.Items()) {
    // Only search names are kept; record, html, page and layer names are dropped from the hit URL.
    if (std::find(std::begin(kSearchParamNames), std::end(kSearchParamNames), name) ==
        std::end(kSearchParamNames)) {
      continue;
    }
    query += query.empty() ? "" : "&";
    query += name + "=";
    for (unsigned char c : value) {
      if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
          c == '_' || c == '.' || c == '~') {
        query.push_back(static_cast<char>(c));
      } else {
        query += '%';
        query.push_back(kHex[c >> 4]);
        query.push_back(kHex[c & 15]);
      }
    }
  }
  return query;
}

// Composes a hit page; an error answer when the search does not run.
std::optional<WebResponse> ComposeHit(OpenCollection::Lease& lease, const SearchParams& search,
                                      int32_t record, std::string& page, int& anchors) {
  SearchPanelState panel;
  // Only variants and scope are set, since composing marks a page without running a search.
  panel.variantFlag = search.variants;
  panel.scopeMode = search.scopeMode;
  std::u16string keyword, excluded, notPartOf;
  if (!Utf8ToUtf16(search.keyword, keyword) || !Utf8ToUtf16(search.excluded, excluded) ||
      !Utf8ToUtf16(search.notPartOf, notPartOf)) {
    return Error(400, "a search parameter is not valid UTF-8");
  }
  // The keyword as a search takes it, with the same refinements: the marks
  // are the hits the search counted. Composing needs no hit list.
  QueryRefinements refinements;
  std::u16string rejected;
  const std::optional<uint32_t> near =
      search.near ? std::optional(static_cast<uint32_t>(*search.near)) : std::nullopt;
  // The refinements are prepared as a search prepares them, so the marks match the hits a search
  // would count; rejected holds the offending text for the message.
  if (!PrepareRefinements(excluded, notPartOf, near, refinements, rejected)) {
    return Error(400, "a refinement holds a character that cannot be searched", rejected);
  }
  const Query query = lease.Index(search.indexKind)
                          .MakeQuery(NormalizeKeyword(keyword), search.variants, refinements);
  if (query.Rejection() == QueryRejection::unsearchable) {
    return Error(400, "the keyword holds a character that cannot be searched",
                 RejectedKeywordMessage(query.RejectedUnit()));
  }
  if (query.Rejection() == QueryRejection::empty) {
    return Error(400, "the keyword is empty", kEmptyKeywordMessage);
  }
  panel.keyword = query.SearchedText();
  panel.query = query;
  std::string document;
  // A record the store cannot read gives a 500 with the store's last error before any composing.
  if (!lease.Index(search.indexKind).ReadDocument(record, document)) {
    return Error(500, "record " + std::to_string(record) +
                          " cannot be read: " + lease.Index(search.indexKind).Store().LastError());
  }
  // Returns the number of hit anchors placed in the page.
  anchors = panel.ComposeResultPage(lease.Index(search.indexKind), record, page);
  return std::nullopt;
}

WebResponse ApiHit(OpenCollection::Lease& lease, const SearchParams& search,
                   const QueryParams& params) {
  std::string error;
  std::optional<int64_t> record, html;
  // html=1 asks for the composed page inside the JSON as well.
  if (!ReadNumber(params, "record", 0, INT32_MAX, record, error) ||
      !ReadNumber(params, "html", 0, 1, html, error)) {
    return Error(400, error);
  }
  if (!record) return Error(400, "parameter record (a recordIndex) is missing");
  const OpenCollection& collection = lease.Collection();
  // Records run from 0 to RecordCount - 1.
  if (*record >= collection.RecordCount()) {
    return Error(404, "no record " + std::to_string(*record) +
                          " (the collection has records 0 to " +
                          std::to_string(collection.RecordCount() - 1) + ")");
  }
  const auto recordIndex = static_cast<int32_t>(*record);
  std::string page;
  int anchors = 0;
  if (auto failed = ComposeHit(lease, search, recordIndex, page, anchors)) return *failed;
  Json json;
  json["recordIndex"] = recordIndex;
  json["anchors"] = anchors;
  // The volume and page come from the record's place in the catalog, so a hit answer carries the
  // same navigation fields as /api/page.
  const CatalogPosition position = FindCatalogPosition(collection.Catalog(), recordIndex);
  AddPlace(collection.Catalog(), collection, position.record, position.page, json);
  json["citation"] = Utf8(Citation(collection.Catalog(), recordIndex));
  // The URL repeats only the search names, so loading it composes the same marks again.
  json["url"] = "/hit/" + std::to_string(recordIndex) + "?" + SearchQuery(params);
  if (html && *html == 1) json["html"] = page;
  return JsonAnswer(200, json);
}

bool IsLoopbackName(std::string_view name) {
  if (name == "localhost" || name == "[::1]") return true;
  // 127.0.0.0/8 in dotted decimal.
  if (name.rfind("127.", 0) != 0) return false;
  int parts = 0;
  size_t i = 0;
  // Each pass takes the text up to the next dot or the end; after the last part i passes size()
  // and the loop ends, while a trailing dot leaves an empty part that fails.
  while (i <= name.size()) {
    const size_t dot = std::min(name.find('.', i), name.size());
    const std::string_view part = name.substr(i, dot - i);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255) {
      return false;
    }
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

// The answers read from the collection (everything but the catalog, which
// is made once, and the built-in files).
WebResponse CollectionAnswer(const std::shared_ptr<OpenCollection>& collection,
                             std::string_view path, const QueryParams& params,
                             const WebOptions& options) {
  std::string error;
  // The lease is taken before the path is known, so even an unknown path holds a slot for the
  // call; the slot is given back when the function returns.
  OpenCollection::Lease lease = collection->Borrow();
  SearchParams search;
  if (path == "/api/search") {
    // Each search path allows its own extra names: none for search, page for results, format for
    // export, record and html for hit.
    if (auto failed = ReadSearchQuery(params, {}, search)) return *failed;
    return ApiSearch(lease, search);
  }
  if (path == "/api/results") {
    if (auto failed = ReadSearchQuery(params, {"page"}, search)) return *failed;
    return ApiResults(lease, search, params);
  }
  if (path == "/api/export") {
    if (auto failed = ReadSearchQuery(params, {"format"}, search)) return *failed;
    return ApiExport(lease, search, params, options.maxExportRows, options.collection);
  }
  // /api/page reads no search options and checks its names itself.
  if (path == "/api/page") return ApiPage(lease, params);
  if (path == "/api/hit") {
    if (auto failed = ReadSearchQuery(params, {"record", "html"}, search)) return *failed;
    return ApiHit(lease, search, params);
  }
  int32_t record = 0;
  if (path.rfind("/page/", 0) == 0) {
    // The digits after the prefix must name an existing record; anything else, including no
    // digits, is 404.
    if (!PathRecord(path.substr(6), collection->RecordCount(), record)) {
      return Error(404, "no such page");
    }
    if (!params.OnlyThese({"vertical", "punctuation", "annotations"}, error)) {
      return Error(400, error);
    }
    PageLayers layers;
    if (!ReadLayers(params, layers, error)) return Error(400, error);
    std::string document;
    // Stored pages are read through the full-text index, kind 0.
    if (!lease.Index(0).ReadDocument(record, document)) {
      return Error(500, "record " + std::to_string(record) +
                            " cannot be read: " + lease.Index(0).Store().LastError());
    }
    return PageAnswer(DrawnWith(std::move(document), layers));
  }
  if (path.rfind("/hit/", 0) == 0) {
    if (!PathRecord(path.substr(5), collection->RecordCount(), record)) {
      return Error(404, "no such page");
    }
    // The hit view takes the search names plus the three layer flags, which ReadLayers then reads
    // from the same params.
    if (auto failed = ReadSearchQuery(params, {"vertical", "punctuation", "annotations"}, search)) {
      return *failed;
    }
    PageLayers layers;
    if (!ReadLayers(params, layers, error)) return Error(400, error);
    std::string page;
    int anchors = 0;
    if (auto failed = ComposeHit(lease, search, record, page, anchors)) return *failed;
    return PageAnswer(DrawnWith(std::move(page), layers));
  }
  return Error(404, "no such path");
}

}  // namespace

bool HostAllowed(const std::string& host, const std::vector<std::string>& names) {
  std::string_view name = host;
  // The port, after the last ':' outside brackets.
  const size_t colon = name.rfind(':');
  if (colon != std::string_view::npos && name.find(']', colon) == std::string_view::npos) {
    const std::string_view port = name.substr(colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    name = name.substr(0, colon);
  }
  // ASCII lowercase only, matching the allowed names lowercased in WebApp's constructor.
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  if (IsLoopbackName(lower)) return true;
  return std::find(names.begin(), names.end(), lower) != names.end();
}

WebApp::WebApp(CollectionWatch& watch, WebOptions options)
    : watch_(watch), options_(std::move(options)), cache_(options_.cacheBytes) {
  // The allowed names are lowercased once here, so HostAllowed can compare them directly.
  for (std::string& name : options_.allowedHosts) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  }
}

// Finished adds these to every answer, errors included, and to cached answers before they are
// kept.
void AddCommonHeaders(WebResponse& response) {
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("Referrer-Policy", "no-referrer");
  response.headers.emplace_back("Cache-Control", "no-store");
  response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
}

namespace {

std::shared_ptr<const WebResponse> Finished(WebResponse response) {
  AddCommonHeaders(response);
  // Made const and shared so one cached answer can go out to several requests at once.
  return std::make_shared<const WebResponse>(std::move(response));
}

}  // namespace

std::shared_ptr<const WebResponse> WebApp::Answer(const WebRequest& request) const {
  // The Host check comes before the method and path, so a request naming another host gets only a
  // 403; the echoed Host is cut at 64 bytes.
  if (options_.checkHost && !HostAllowed(request.host, options_.allowedHosts)) {
    return Finished(Error(403, "this server answers requests for localhost only (Host: " +
                                   request.host.substr(0, 64) + "); see --allow-host"));
  }
  if (request.method != "GET" && request.method != "HEAD") {
    WebResponse refused = Error(405, "only GET and HEAD are served");
    refused.headers.emplace_back("Allow", "GET, HEAD");
    return Finished(std::move(refused));
  }
  const auto [path, query] = SplitTarget(request.target);
  QueryParams params;
  std::string error;
  // A query that fails to parse is refused whatever the path.
  if (!params.Parse(query, error)) return Finished(Error(400, error));

  // Built-in files take no parameters and need no collection, so they are served even while none
  // is open.
  if (const WebAsset* asset = FindWebAsset(path)) {
    if (!params.Items().empty()) {
      return Finished(Error(400, "unknown parameter " + params.Items()[0].first));
    }
    WebResponse answer;
    answer.contentType = std::string(asset->contentType);
    answer.body = std::string(asset->bytes);
    answer.headers.emplace_back("Content-Security-Policy", kAppPolicy);
    return Finished(std::move(answer));
  }

  // Current is taken once, so the whole request uses one collection even if the watcher swaps it
  // meanwhile.
  const std::shared_ptr<OpenCollection> collection = watch_.Current();
  if (!collection) return Finished(Error(503, "the collection is not open"));
  if (path == "/Back.gif") {
    if (!params.Items().empty()) {
      return Finished(Error(400, "unknown parameter " + params.Items()[0].first));
    }
    WebResponse answer;
    // The collection's own picture when it has one, otherwise the built-in one.
    if (!collection->BackGif().empty()) {
      answer.contentType = "image/gif";
      answer.body = collection->BackGif();
    } else if (const WebAsset* own = FindWebAsset("/own/Back.gif")) {
      answer.contentType = std::string(own->contentType);
      answer.body = std::string(own->bytes);
    }
    return Finished(std::move(answer));
  }
  if (path == "/api/catalog") {
    // An empty allowed list refuses any parameter.
    if (!params.OnlyThese({}, error)) return Finished(Error(400, error));
    return Finished(ApiCatalog(*collection));
  }

  // The same target on the same collection is answered alike.
  const uint64_t generation = collection->Generation();
  // The key is the generation plus the target exactly as sent, so a rebuilt collection never
  // answers from an older one's entries, and targets that differ only in parameter order are
  // stored apart.
  if (auto kept = cache_.Find(generation, request.target)) return kept;
  WebResponse computed = CollectionAnswer(collection, path, params, options_);
  // Only 200 answers are kept, and only with a cache size set; those get a gzip body before the
  // common headers are added.
  const bool keep = computed.status == 200 && options_.cacheBytes > 0;
  if (keep) AddGzipBody(computed);
  std::shared_ptr<const WebResponse> answer = Finished(std::move(computed));
  if (keep) cache_.Keep(std::to_string(generation), request.target, answer);
  return answer;
}
