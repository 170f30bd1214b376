#include "libraryserve.h"

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "assets.h"
#include "opencollection.h"
#include "params.h"
#include "search.h"
#include "text/codeconverter.h"
#include "text/htmlescape.h"
#include "views/librarysearch.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kDataPolicy[] = "default-src 'none'; frame-ancestors 'none'";
constexpr char kListPolicy[] =
    "default-src 'none'; style-src 'self'; img-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

WebResponse JsonAnswer(int status, std::string body) {
  WebResponse response;
  response.status = status;
  response.contentType = "application/json; charset=utf-8";
  response.body = std::move(body);
  response.headers.emplace_back("Content-Security-Policy", kDataPolicy);
  return response;
}

WebResponse Error(int status, const std::string& error) {
  Json json;
  json["error"] = error;
  return JsonAnswer(status, json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

std::string EscapeHtml(const std::string& text) {
  std::string out;
  AppendHtmlEscaped(out, text);
  return out;
}

// The query without its range pair: the library reads the range itself
// (MEMBER or MEMBER/RECORD), the rest as a collection's search does.
std::string WithoutRange(std::string_view query) {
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

}  // namespace

LibraryServe::LibraryServe() = default;
LibraryServe::~LibraryServe() = default;

bool LibraryServe::Open(const std::filesystem::path& folder, int slots, const WebOptions& options,
                        std::string& error) {
  options_ = options;
  // The library file is read once; each member is then a collection that a
  // rebuild of its own folder replaces.
  Library library;
  if (!library.Open(folder)) {
    error = DescribeLibraryError(folder, library.Error());
    return false;
  }
  WebOptions memberOptions = options;
  memberOptions.cacheBytes = options.cacheBytes / std::max<size_t>(library.MemberCount(), 1);
  for (size_t m = 0; m < library.MemberCount(); ++m) {
    members_.push_back(library.Member(m));
  }
  library.Close();
  for (const LibraryMember& member : members_) {
    const std::filesystem::path memberFolder =
        member.folder.empty() ? folder : folder / member.folder;
    auto watch = std::make_unique<CollectionWatch>(memberFolder, slots, error);
    if (!watch->Current()) {
      error = "the library's member \"" + member.folder + "\" does not open: " + error;
      return false;
    }
    memberOptions.collection.clear();
    Utf8ToUtf16(member.name, memberOptions.collection);
    apps_.push_back(std::make_unique<WebApp>(*watch, memberOptions));
    watches_.push_back(std::move(watch));
  }
  return true;
}

void LibraryServe::Start(std::chrono::milliseconds interval) {
  for (auto& watch : watches_) watch->Start(interval);
}

WebResponse LibraryServe::Catalog() const {
  Json members = Json::array();
  for (size_t m = 0; m < members_.size(); ++m) {
    const std::shared_ptr<OpenCollection> collection = watches_[m]->Current();
    const Json catalog = Json::parse(collection->CatalogJson());
    Json member;
    member["member"] = members_[m].folder;
    member["collection"] = members_[m].name;
    member["records"] = catalog["records"];
    member["catalog"] = catalog["catalog"];
    members.push_back(std::move(member));
  }
  Json result;
  result["members"] = std::move(members);
  return JsonAnswer(200, result.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n");
}

WebResponse LibraryServe::Search(std::string_view query) const {
  QueryParams params;
  std::string error;
  if (!params.Parse(query, error)) return Error(400, error);
  std::optional<std::string> range;
  if (const std::string* given = params.Find("range")) range = *given;
  QueryParams rest;
  if (!rest.Parse(WithoutRange(query), error)) return Error(400, error);
  for (const auto& item : rest.Items()) {
    if (std::find(std::begin(kSearchParamNames), std::end(kSearchParamNames), item.first) ==
        std::end(kSearchParamNames)) {
      return Error(400, "unknown parameter " + item.first);
    }
  }
  SearchParams search;
  if (!ReadSearch(rest, search, error)) return Error(400, error);

  SearchRequest request = JsonSearchRequest(search);
  request.libraryRange = range;

  // One slot of every member for the length of the search; every request
  // takes them in library order, and a member has a slot per worker.
  std::vector<OpenCollection::Lease> leases;
  std::vector<LibraryMemberView> views;
  leases.reserve(watches_.size());
  for (const auto& watch : watches_) leases.push_back(watch->Current()->Borrow());
  for (OpenCollection::Lease& lease : leases) {
    views.push_back({&lease.Index(search.indexKind), &lease.Collection().Catalog()});
  }
  std::ostringstream out, err;
  const int status = SearchMembers({members_, views}, request, out, err);
  if (status == exitOk) return JsonAnswer(200, out.str());
  std::string message = err.str();
  if (message.rfind("morvane-search: ", 0) == 0) message.erase(0, 16);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  return Error(status == exitData ? 500 : status == exitUsage && range ? 404 : 400, message);
}

WebResponse LibraryServe::MemberList() const {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
      "<title>Morvane 叢書</title><link rel=\"icon\" href=\"/icon.png\">"
      "<link rel=\"stylesheet\" href=\"/app.css\"></head>"
      "<body><h1>叢書</h1><ul>\n";
  for (const LibraryMember& member : members_) {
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

WebResponse LibraryServe::Handle(const WebRequest& request) const {
  // The refusals of a collection come first, as there.
  if (options_.checkHost && !HostAllowed(request.host, options_.allowedHosts)) {
    return apps_.front()->Handle(request);
  }
  if (request.method != "GET" && request.method != "HEAD") return apps_.front()->Handle(request);
  const auto [path, query] = SplitTarget(request.target);
  if (path.rfind("/m/", 0) == 0) {
    // A member's own answers, its path below the prefix.
    const std::string_view rest = path.substr(3);
    const size_t slash = rest.find('/');
    const std::string folder(rest.substr(0, slash));
    for (size_t m = 0; m < members_.size(); ++m) {
      if (members_[m].folder != folder || slash == std::string_view::npos) continue;
      WebRequest inner = request;
      inner.target = request.target.substr(3 + slash);
      WebResponse answer = apps_[m]->Handle(inner);
      // Its pages' addresses lie under the prefix too, and their citations
      // name the collection.
      const std::string_view innerPath = SplitTarget(inner.target).first;
      if (answer.status == 200 && (innerPath == "/api/page" || innerPath == "/api/hit")) {
        Json json = Json::parse(answer.body, nullptr, false);
        if (json.is_object() && json.contains("url") && json["url"].is_string()) {
          json["url"] = "/m/" + folder + json["url"].get<std::string>();
          if (json.contains("citation") && json["citation"].is_string()) {
            json["citation"] = members_[m].name + " " + json["citation"].get<std::string>();
          }
          answer.body = json.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        }
      }
      return answer;
    }
    return Error(404,
                 "no member \"" + folder + "\" in the library (its pages are under /m/MEMBER/)");
  }
  // The checks a collection's answers make (host, method), then the
  // library's own answers.
  if (path != "/" && path != "/api/catalog" && path != "/api/search" &&
      FindWebAsset(path) == nullptr && path != "/Back.gif") {
    return Error(404, "in a library, a member's pages and searches are under /m/MEMBER/");
  }
  if (path == "/api/catalog" || path == "/api/search" || path == "/") {
    WebResponse answer =
        path == "/"              ? (query.empty() ? MemberList() : Error(400, "unknown parameter"))
        : path == "/api/catalog" ? (query.empty() ? Catalog() : Error(400, "unknown parameter"))
                                 : Search(query);
    // As every answer of a collection: nothing kept or guessed at.
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.headers.emplace_back("Referrer-Policy", "no-referrer");
    answer.headers.emplace_back("Cache-Control", "no-store");
    answer.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
    return answer;
  }
  return apps_.front()->Handle(request);  // the reading room's own files
}
