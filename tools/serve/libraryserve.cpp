/*
 * Serves a library folder as one reading room. Open reads the library file once, then builds a
 * CollectionWatch and a WebApp per member in library order, so index m of members_, memberNames_,
 * watches_ and apps_ always names the same member. Answer hands refusals, shared assets and
 * /m/MEMBER/ paths to a member's WebApp, and sends the library's own API paths to Compute, which
 * picks Catalog, Search or ResultsOrExport over the collections current at that moment. Those
 * answers are cached under a version built from every member's generation. MemberSlots lends one
 * index slot per member for the length of one search.
 */
#include "libraryserve.h"

#include <algorithm>
#include <sstream>

#include "assets.h"
#include "gzipbody.h"
#include "opencollection.h"
#include "params.h"
#include "roomanswers.h"
#include "search.h"
#include "text/codeconverter.h"
#include "text/htmlescape.h"
#include "views/librarysearch.h"
#include "views/searchlogic.h"

namespace {

// The member list needs only the server's own stylesheet and icon: no script, form, base or
// framing is allowed.
constexpr char kListPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

std::string EscapeHtml(const std::string& text) {
  std::string out;
  AppendHtmlEscaped(out, text);
  return out;
}

// Every answer the library builds itself passes through here for the shared headers; a member's
// WebApp answer is returned as that WebApp made it.
std::shared_ptr<const WebResponse> Finished(WebResponse response) {
  AddCommonHeaders(response);
  return std::make_shared<const WebResponse>(std::move(response));
}

// The query without its range pair: the library reads the range itself
// (MEMBER or MEMBER/RECORD), the rest as a collection's search does.
std::string WithoutRange(std::string_view query) {
  // Splits on '&' and drops empty pairs and any pair starting "range=": "q=a&range=x/3&&page=2"
  // gives "q=a&page=2". The loop also runs when start equals the size, so the last pair is read;
  // start then passes the size and the loop ends.
  std::string kept;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    const std::string_view pair = query.substr(start, end - start);
    if (!pair.empty() && pair.substr(0, 6) != "range=") {
      if (!kept.empty()) kept += '&';
      kept += pair;
    }
    start = end + 1;
  }
  return kept;
}

// One slot of every member for the length of a search, each member's index
// of the set searched. Every request takes them in library order, and a
// member has a slot per worker, so no two requests wait on each other.
struct MemberSlots {
  // Every lease is taken before any view is made, and reserve keeps the leases from moving while
  // they are pushed. Borrow waits while all of a member's slots are lent out and no more can be
  // opened.
  MemberSlots(const std::vector<std::shared_ptr<OpenCollection>>& collections, int indexKind) {
    leases.reserve(collections.size());
    for (const auto& collection : collections) leases.push_back(collection->Borrow());
    for (OpenCollection::Lease& lease : leases) {
      views.push_back({&lease.Index(indexKind), &lease.Collection().Catalog()});
    }
  }
  std::vector<OpenCollection::Lease> leases;
  std::vector<LibraryMemberView> views;
};

}  // namespace

LibraryServe::LibraryServe() = default;
LibraryServe::~LibraryServe() = default;

bool LibraryServe::Open(const std::filesystem::path& folder, int slots, const WebOptions& options,
                        std::string& error) {
  options_ = options;
  // The library file is read once; each member is then a collection that a
  // rebuild of its own folder replaces.
  Library library;
  // Only the member list is kept from the library file; it is closed before any member opens.
  if (!library.Open(folder)) {
    error = DescribeLibraryError(folder, library.Error());
    return false;
  }
  for (size_t m = 0; m < library.MemberCount(); ++m) {
    members_.push_back(library.Member(m));
    std::u16string name;
    Utf8ToUtf16(library.Member(m).name, name);
    memberNames_.push_back(std::move(name));
  }
  library.Close();
  // Half the bound for the library's own answers, half for the members'.
  cache_ = std::make_unique<AnswerCache>(options.cacheBytes / 2);
  WebOptions memberOptions = options;
  memberOptions.cacheBytes = options.cacheBytes / 2 / std::max<size_t>(members_.size(), 1);
  for (size_t m = 0; m < members_.size(); ++m) {
    const LibraryMember& member = members_[m];
    const std::filesystem::path memberFolder =
        member.folder.empty() ? folder : folder / member.folder;
    // The watch opens the collection at once; a null Current means the open failed, with error
    // already holding the reason.
    auto watch = std::make_unique<CollectionWatch>(memberFolder, slots, error);
    if (!watch->Current()) {
      error = "the library's member \"" + member.folder + "\" does not open: " + error;
      return false;
    }
    // memberOptions is shared across the loop; only the collection name changes per member.
    memberOptions.collection = memberNames_[m];
    // The WebApp keeps a reference to the watch; the watch lives on the heap, so moving its
    // unique_ptr into watches_ leaves that reference valid.
    apps_.push_back(std::make_unique<WebApp>(*watch, memberOptions));
    watches_.push_back(std::move(watch));
  }
  return true;
}

void LibraryServe::Start(std::chrono::milliseconds interval) {
  for (auto& watch : watches_) watch->Start(interval);
}

bool LibraryServe::Refresh() {
  bool changed = false;
  // Refresh is called before the ||, so every member is checked even after one has changed.
  for (auto& watch : watches_) changed = watch->Refresh() || changed;
  return changed;
}

WebResponse LibraryServe::Catalog(const Collections& collections) const {
  RoomJson members = RoomJson::array();
  for (size_t m = 0; m < members_.size(); ++m) {
    // Each member's catalog JSON was written when its collection opened; only its records and
    // catalog fields are copied, under the member's folder and name.
    const RoomJson catalog = RoomJson::parse(collections[m]->CatalogJson());
    RoomJson member;
    member["member"] = members_[m].folder;
    member["collection"] = members_[m].name;
    member["records"] = catalog["records"];
    member["catalog"] = catalog["catalog"];
    members.push_back(std::move(member));
  }
  RoomJson result;
  result["members"] = std::move(members);
  return JsonAnswer(200, result);
}

WebResponse LibraryServe::Search(std::string_view query, const Collections& collections) const {
  QueryParams params;
  std::string error;
  // The whole query is parsed first to take the range; the rest is then checked against the search
  // names, among which range is not.
  if (!params.Parse(query, error)) return ErrorAnswer(400, error);
  std::optional<std::string> range;
  if (const std::string* given = params.Find("range")) range = *given;
  QueryParams rest;
  if (!rest.Parse(WithoutRange(query), error)) return ErrorAnswer(400, error);
  for (const auto& item : rest.Items()) {
    if (std::find(std::begin(kSearchParamNames), std::end(kSearchParamNames), item.first) ==
        std::end(kSearchParamNames)) {
      return ErrorAnswer(400, "unknown parameter " + item.first);
    }
  }
  SearchParams search;
  if (!ReadSearch(rest, search, error)) return ErrorAnswer(400, error);

  SearchRequest request = JsonSearchRequest(search);
  request.libraryRange = range;
  MemberSlots slots(collections, search.indexKind);
  std::ostringstream out, err;
  // SearchMembers prints the JSON to out on success and its message to err otherwise; the body
  // replaces JsonAnswer's while its status and headers stay.
  const int status = SearchMembers({members_, slots.views}, request, out, err);
  if (status == exitOk) {
    WebResponse response = JsonAnswer(200, RoomJson::object());
    response.body = out.str();
    return response;
  }
  std::string message = err.str();
  // Drops the 16-character "morvane-search: " prefix and trailing newlines, then maps the exit
  // status: exitData gives 500, exitUsage with a range given gives 404, any other failure 400.
  if (message.rfind("morvane-search: ", 0) == 0) message.erase(0, 16);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return ErrorAnswer(status == exitData ? 500 : status == exitUsage && range ? 404 : 400, message);
}

std::optional<WebResponse> LibraryServe::ReadLibrarySearch(
    std::string_view query, std::initializer_list<std::string_view> extra,
    const Collections& collections, QueryParams& params, SearchParams& search, LibraryRange& range,
    std::u16string& rangeName, bool& ranged) const {
  std::string error;
  // params keeps the range and the extra names' values; rest, without the range, is read as the
  // search options. A nullopt return means everything read.
  if (!params.Parse(query, error)) return ErrorAnswer(400, error);
  QueryParams rest;
  if (!rest.Parse(WithoutRange(query), error)) return ErrorAnswer(400, error);
  if (auto failed = ReadSearchQuery(rest, extra, search)) return failed;
  const std::string* given = params.Find("range");
  ranged = given != nullptr;
  // The range name when no range is given.
  rangeName = u"全体";
  if (!ranged) return std::nullopt;
  // An unknown member or a malformed address answers 404; record 0 means the whole member.
  if (!ParseLibraryAddress(members_, *given, range, error)) return ErrorAnswer(404, error);
  const auto member = static_cast<size_t>(range.member);
  rangeName = memberNames_[member];
  if (range.record == 0) return std::nullopt;
  const CCatalog& catalog = collections[member]->Catalog();
  const std::string where = " of \"" + members_[member].folder + "\"";
  // Records run from 1 to NextRecord() - 1: with NextRecord 120, record 120 is refused and the
  // message names records 1 to 119.
  if (range.record >= catalog.NextRecord()) {
    return ErrorAnswer(404, "no catalog record " + std::to_string(range.record) + where +
                                " (records 1 to " + std::to_string(catalog.NextRecord() - 1) + ")");
  }
  if (catalog.ScopeNode(range.record) == nullptr) {
    return ErrorAnswer(404, "catalog record " + std::to_string(range.record) + where +
                                " is not part of the catalog tree");
  }
  // A branch's range name is the member's name, a backslash, then the record's own range name.
  rangeName += u"\\" + RangeName(catalog, range.record);
  return std::nullopt;
}

WebResponse LibraryServe::ResultsOrExport(std::string_view path, std::string_view query,
                                          const Collections& collections) const {
  const bool exporting = path == "/api/export";
  QueryParams params;
  SearchParams search;
  LibraryRange range;
  std::u16string rangeName;
  bool ranged = false;
  // An export is read with format as its extra parameter, a result page with page.
  const std::optional<WebResponse> unread =
      exporting ? ReadLibrarySearch(query, {"format"}, collections, params, search, range,
                                    rangeName, ranged)
                : ReadLibrarySearch(query, {"page"}, collections, params, search, range, rangeName,
                                    ranged);
  if (unread) return *unread;
  std::string error;
  std::optional<int64_t> page;
  const std::string* format = params.Find("format");
  if (exporting && (format == nullptr || (*format != "csv" && *format != "tsv"))) {
    return ErrorAnswer(400, "parameter format must be csv or tsv");
  }
  // page stays empty when not given; a given one must lie in 1 to 100000000.
  if (!ReadNumber(params, "page", 1, 100000000, page, error)) return ErrorAnswer(400, error);

  // The slots stay borrowed until this answer is built, as indexOf reads through them for every
  // exported or shown row.
  MemberSlots slots(collections, search.indexKind);
  SearchPanelState panel;
  std::u16string keyword;
  if (auto failed = SetUpPanel(search, panel, keyword)) return *failed;
  const int member = ranged ? range.member : -1;
  // Unranged: no member and the whole collection; MEMBER: that member whole; MEMBER/RECORD: that
  // record's branch.
  const int record = !ranged             ? kWholeCollectionRange
                     : range.record == 0 ? kWholeMemberRange
                                         : range.record;
  if (auto failed = RefusedSearch(panel.RunLibrarySearch(slots.views, member, record, keyword))) {
    return *failed;
  }
  const IndexOfMember indexOf = [&slots](int m) -> CIndex& {
    return *slots.views[static_cast<size_t>(m)].index;
  };
  if (exporting) {
    // An export larger than maxExportRows answers 422 instead of being built.
    if (panel.results.size() > options_.maxExportRows) {
      return ErrorAnswer(
          422, std::to_string(panel.results.size()) + " results; an export holds at most " +
                   std::to_string(options_.maxExportRows) + ": narrow the range or the keyword");
    }
    const bool csv = *format == "csv";
    return ExportAnswer(panel.ExportAllResults(indexOf, csv ? ExportFormat::csv : ExportFormat::tsv,
                                               rangeName, memberNames_),
                        csv);
  }
  // No results still count as one page, so page=1 is accepted; with 3 pages, page=4 answers 404
  // naming pages 1 to 3.
  if (page && *page > std::max(panel.totalPages, 1)) {
    return ErrorAnswer(404, "no result page " + std::to_string(*page) + " (pages 1 to " +
                                std::to_string(std::max(panel.totalPages, 1)) + ")");
  }
  if (page && panel.totalPages > 0) panel.currentPage = static_cast<int>(*page);
  RoomJson json = ResultPageJson(panel, rangeName);
  RoomJson rows = RoomJson::array();
  const RowRange shown = panel.CurrentRows();
  // Each row starts with member and collection, then takes the collection's row fields; a field of
  // the same name overwrites them.
  for (size_t i = shown.first; i < shown.first + shown.count; ++i) {
    const SearchNodeTag& entry = panel.results[i];
    const LibraryMember& owner = members_[static_cast<size_t>(entry.member)];
    RoomJson row;
    row["member"] = owner.folder;
    row["collection"] = owner.name;
    RoomJson fields = ResultRowJson(entry, panel.ResultContext(indexOf(entry.member), entry));
    for (auto& [name, value] : fields.items()) row[name] = std::move(value);
    rows.push_back(std::move(row));
  }
  json["rows"] = std::move(rows);
  return JsonAnswer(200, json);
}

WebResponse LibraryServe::MemberList() const {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<title>Morvane 叢書</title><link rel=\"icon\" href=\"/icon.png\">"
      "<link rel=\"stylesheet\" href=\"/app.css\"></head>"
      "<body><h1>叢書</h1><ul>\n";
  for (const LibraryMember& member : members_) {
    // The folder and name are escaped both in the link and in its text.
    html += "<li><a href=\"/m/" + EscapeHtml(member.folder) + "/\">" + EscapeHtml(member.name) +
            "</a></li>\n";
  }
  html += "</ul></body></html>\n";
  WebResponse response;
  response.contentType = "text/html; charset=utf-8";
  response.body = std::move(html);
  response.headers.emplace_back("Content-Security-Policy", kListPolicy);
  return response;
}

std::shared_ptr<const WebResponse> LibraryServe::Member(const WebRequest& request,
                                                        std::string_view path) const {
  // A member's own answers, its path below the prefix.
  const std::string_view rest = path.substr(3);
  const size_t slash = rest.find('/');
  const std::string folder(rest.substr(0, slash));
  for (size_t m = 0; m < members_.size(); ++m) {
    if (members_[m].folder != folder || slash == std::string_view::npos) continue;
    WebRequest inner = request;
    inner.target = request.target.substr(3 + slash);
    std::shared_ptr<const WebResponse> answer = apps_[m]->Answer(inner);
    // Its pages' addresses lie under the prefix too, and their citations
    // name the collection.
    const std::string_view innerPath = SplitTarget(inner.target).first;
    // Only successful page and hit answers carry a url and citation to rewrite.
    if (answer->status != 200 || (innerPath != "/api/page" && innerPath != "/api/hit")) {
      return answer;
    }
    // Parsed without exceptions: a body that is not JSON is not an object and is returned
    // unchanged.
    RoomJson json = RoomJson::parse(answer->body, nullptr, false);
    if (!json.is_object() || !json.contains("url") || !json["url"].is_string()) return answer;
    json["url"] = "/m/" + folder + json["url"].get<std::string>();
    if (json.contains("citation") && json["citation"].is_string()) {
      json["citation"] = members_[m].name + " " + json["citation"].get<std::string>();
    }
    WebResponse changed = *answer;
    // The replace handler keeps a body with invalid UTF-8 from throwing; the copy keeps the
    // original's status and headers.
    changed.body = json.dump(-1, ' ', false, RoomJson::error_handler_t::replace) + "\n";
    return std::make_shared<const WebResponse>(std::move(changed));
  }
  return Finished(ErrorAnswer(
      404, "no member \"" + folder + "\" in the library (its pages are under /m/MEMBER/)"));
}

WebResponse LibraryServe::Compute(std::string_view path, std::string_view query,
                                  const Collections& collections) const {
  if (path == "/api/catalog") {
    // The catalog takes no parameters at all.
    return query.empty() ? Catalog(collections) : ErrorAnswer(400, "unknown parameter");
  }
  if (path == "/api/search") return Search(query, collections);
  // Answer lets only /api/results and /api/export reach this point beside the two paths above.
  return ResultsOrExport(path, query, collections);
}

std::shared_ptr<const WebResponse> LibraryServe::Answer(const WebRequest& request) const {
  // The refusals of a collection come first, as there.
  if ((options_.checkHost && !HostAllowed(request.host, options_.allowedHosts)) ||
      (request.method != "GET" && request.method != "HEAD")) {
    return apps_.front()->Answer(request);
  }
  const auto [path, query] = SplitTarget(request.target);
  if (path.rfind("/m/", 0) == 0) return Member(request, path);
  // The shared page files and the background picture come from the first member.
  if (FindWebAsset(path) != nullptr || path == "/Back.gif") {
    return apps_.front()->Answer(request);  // the reading room's own files
  }
  if (path == "/members") {
    return Finished(query.empty() ? MemberList() : ErrorAnswer(400, "unknown parameter"));
  }
  if (path != "/api/catalog" && path != "/api/search" && path != "/api/results" &&
      path != "/api/export") {
    return Finished(
        ErrorAnswer(404, "in a library, a member's pages and hit pages are under /m/MEMBER/"));
  }
  // The same target over the same members' collections is answered alike.
  Collections collections;
  std::vector<uint64_t> generations;
  // Each member's current collection is fixed once for the whole request, so a rebuild during the
  // search cannot mix old and new.
  for (const auto& watch : watches_) {
    collections.push_back(watch->Current());
    if (!collections.back()) return Finished(ErrorAnswer(503, "the library is not open"));
    generations.push_back(collections.back()->Generation());
  }
  const std::string version = LibraryVersion(generations);
  // The key is the full target, query included, under the version of all members' generations.
  if (auto kept = cache_->Find(version, request.target)) return kept;
  WebResponse computed = Compute(path, query, collections);
  // Only 200 answers are kept, and only when caching is on; the gzip body is added before they are
  // kept.
  const bool keep = computed.status == 200 && options_.cacheBytes > 0;
  if (keep) AddGzipBody(computed);
  std::shared_ptr<const WebResponse> answer = Finished(std::move(computed));
  if (keep) cache_->Keep(version, request.target, answer);
  return answer;
}
