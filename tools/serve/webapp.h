// The answers of morvane-serve, independent of the HTTP library: a request
// (method, raw target, Host header) in, a response out. Everything is
// read-only and stateless: the catalog, pages and hit pages are addressed by
// record numbers, searches by their parameters, and nothing of one request
// is kept for the next, so several servers behind a proxy answer alike (an
// answer given lately may be given again for the same target while the
// same collection is served: answercache.h).
//
//   GET /                      the reading room (Japanese), /app.js, /app.css
//   GET /Back.gif              the label column's background (the
//                              collection's own, else the program's)
//   GET /api/catalog           the catalog tree (morvane-search --catalog --json)
//   GET /api/search?q=KEYWORD[&mode=and|or][&target=full|main|notes]
//                  [&variants=0|1][&range=RECORD]
//                              the hit list (morvane-search --json)
//   GET /api/results?SEARCH[&page=N]
//                              one result page of the reader's list: 100
//                              entries with category, book, volume, page,
//                              hits and context, the summary and the pager
//   GET /api/export?SEARCH&format=csv|tsv
//                              every result as the reader saves them
//   GET /api/page?volume=RECORD[&page=N]
//                              a catalog page: its record, page box,
//                              citation, neighbouring pages and volumes
//   GET /api/hit?record=R&SEARCH[&html=0|1]
//                              a hit page: its anchors, citation, place
//   GET /page/R                the stored page R as it is (HTML)
//   GET /hit/R?SEARCH          page R composed with its hits marked (HTML)
//
// Errors are JSON objects {"error": text} (with "message" where the reader
// has a Japanese text for the case) and a 4xx status: 400 for a parameter,
// 404 for a path or record that does not exist, 405 for another method,
// 403 for a Host the server does not answer, 422 for an export over its
// bound; 500 when the data is damaged.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "answercache.h"

class CollectionWatch;

struct WebRequest {
  std::string method;
  std::string target;  // path and query as sent, still percent-encoded
  std::string host;    // the Host header; empty when absent
};

struct WebResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  // The body in gzip form, for a client that accepts it; empty when none
  // was made (gzipbody.h).
  std::string gzipBody;
  std::vector<std::pair<std::string, std::string>> headers;
};

struct WebOptions {
  // Host names (without port) besides the loopback names the server
  // answers; checked only while checkHost is on (listening on loopback), so
  // that a page of another site cannot reach the collection through a name
  // that resolves to this machine.
  std::vector<std::string> allowedHosts;
  bool checkHost = true;
  // Most results an export writes (each needs its page read for the context).
  size_t maxExportRows = 50000;
  // Bytes of recent answers kept to answer the same request again (0: none).
  size_t cacheBytes = size_t{64} << 20;
  // The collection's name when it is a library's member: its exports then
  // name it in a first column "collection" (empty: a collection of its own).
  std::u16string collection;
};

// What the HTTP server asks: an answer for each request, from any thread.
class WebHandler {
 public:
  virtual ~WebHandler() = default;
  // Shared, not copied: an answer kept for the same request goes out as it
  // is (a search's whole hit list can be half a megabyte), and the server
  // writes the body from it.
  virtual std::shared_ptr<const WebResponse> Answer(const WebRequest& request) const = 0;
  // The same as a copy of its own.
  WebResponse Handle(const WebRequest& request) const { return *Answer(request); }
};

// The headers every answer carries: nothing it holds may be kept or guessed
// at by a browser.
void AddCommonHeaders(WebResponse& response);

class WebApp : public WebHandler {
 public:
  WebApp(CollectionWatch& watch, WebOptions options);
  std::shared_ptr<const WebResponse> Answer(const WebRequest& request) const override;

 private:
  CollectionWatch& watch_;
  WebOptions options_;
  mutable AnswerCache cache_;
};

// Whether a Host header names this machine's loopback (localhost,
// 127.0.0.0/8, [::1]) or one of the names, with or without a port.
bool HostAllowed(const std::string& host, const std::vector<std::string>& names);
