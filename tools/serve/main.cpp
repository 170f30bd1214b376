// morvane-serve: the reading room in a browser. Serves one collection
// read-only over HTTP (the catalog, pages, searches and hit pages) with a
// Japanese page that follows the reader's layout, and the same answers as
// JSON.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "collection/library.h"
#include "libraryserve.h"
#include "opencollection.h"
#include "file/utf8path.h"
#include "httpserver.h"
#include "webapp.h"

namespace {

// Printed under --help.
constexpr char kFooter[] =
    R"(The server reads the collection only (no file is written, no cookie set)
and listens on 127.0.0.1 unless --listen names another address; on a
loopback address it answers only requests for localhost, 127.0.0.1 or
[::1] (and the names of --allow-host, e.g. for a reverse proxy).
A rebuild of the collection folder is picked up within a second; requests
that began on the old collection finish on it.

A library folder (library.txt) is served as one: GET / is one reading room
over all members, /api/catalog holds every member's catalog, /api/search,
/api/results and /api/export search them all (range=MEMBER or
MEMBER/RECORD), /members lists them, and each member's own reading room,
pages and hit pages are under /m/MEMBER/ (docs/library.md).

Exit status: 0 after a stop, 2 usage error, 3 the collection cannot be
opened, 4 the address cannot be listened on.)";

// A slot of index objects holds some 24 open files, and a library has them
// per member (opencollection.h): the soft limit on open files (1,024 on
// many desktops) is raised to the hard one.
void RaiseOpenFileLimit() {
#ifndef _WIN32
  rlimit limit{};
  // The soft limit is raised only when it lies below the hard one; if setrlimit refuses, the old
  // limit stays.
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);  // as before when refused
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Serves a Morvane collection to web browsers, read-only.", "morvane-serve"};
  app.footer(kFooter);
  std::filesystem::path data;
  std::string listen = "127.0.0.1:8080";
  bool open = false;
  int threads = 8;
  std::vector<std::string> allowHosts;
  size_t cacheMegabytes = 64;
  // The folder is given in UTF-8 and turned into a path with PathFromUtf8.
  app.add_option_function<std::string>(
         "--data", [&data](const std::string& folder) { data = PathFromUtf8(folder); },
         "collection folder, or library folder (library.txt), as for morvane-search")
      ->required()
      ->type_name("DIR");
  app.add_option("--listen", listen, "address and port (default 127.0.0.1:8080; port 0: any free)")
      ->type_name("HOST:PORT");
  app.add_flag("--open", open, "open the reading room in the default browser");
  // The same count sets the HTTP worker threads and the most index slots per collection.
  app.add_option("--threads", threads, "worker threads (default 8)")
      ->check(CLI::Range(1, 256))
      ->type_name("N");
  app.add_option("--cache-mb", cacheMegabytes,
                 "megabytes of recent answers kept for the same request (default 64; 0: none)")
      ->check(CLI::Range(0, 65536))
      ->type_name("N");
  app.add_option("--allow-host", allowHosts, "also answer requests for this host name (repeatable)")
      ->type_name("NAME");
  // --help prints to standard output and exits 0; any other parse error exits 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << app.help();
    return 0;
  } catch (const CLI::ParseError& error) {
    std::cerr << "morvane-serve: " << error.what() << "\nRun with --help for more information.\n";
    return 2;
  }

  // Raised before any collection is opened, since each slot opens its files.
  RaiseOpenFileLimit();
  ListenAddress address;
  std::string error;
  if (!ParseListenAddress(listen, address, error)) {
    std::cerr << "morvane-serve: --listen: " << error << "\n";
    return 2;
  }
  WebOptions options;
  options.allowedHosts = allowHosts;
  // The host check applies only on a loopback address.
  options.checkHost = address.loopback;
  // Megabytes to bytes: 64 gives 67108864.
  options.cacheBytes = cacheMegabytes << 20;
  // A library folder: each member served under /m/MEMBER/, the library's
  // catalog and search at the top (libraryserve.h).
  std::unique_ptr<CollectionWatch> watch;
  // watch is declared before web, so the WebApp that references it is destroyed first.
  std::unique_ptr<WebHandler> web;
  if (IsLibraryFolder(data)) {
    auto library = std::make_unique<LibraryServe>();
    if (!library->Open(data, threads, options, error)) {
      std::cerr << "morvane-serve: cannot open the library: " << error << "\n";
      return 3;
    }
    // Checking every 500 ms is what lets a rebuild be picked up within a second.
    library->Start(std::chrono::milliseconds(500));
    web = std::move(library);
  } else {
    watch = std::make_unique<CollectionWatch>(data, threads, error);
    if (!watch->Current()) {
      std::cerr << "morvane-serve: cannot open the collection: " << error << "\n";
      return 3;
    }
    watch->Start(std::chrono::milliseconds(500));
    web = std::make_unique<WebApp>(*watch, options);
  }
  HttpServer server(*web, threads);
  int port = 0;
  // With port 0, Bind reports the port chosen, and the printed URL uses it.
  if (!server.Bind(address, port, error)) {
    std::cerr << "morvane-serve: cannot listen on " << listen << ": " << error << "\n";
    return 4;
  }
  // UrlHost brackets an IPv6 host and writes an every-interface address as 127.0.0.1.
  const std::string url = "http://" + address.UrlHost() + ":" + std::to_string(port) + "/";
  std::cout << "morvane-serve: serving " << PathToUtf8(data) << " at " << url << std::endl;
  // A browser that does not start is only reported; serving goes on.
  if (open && !OpenInBrowser(url, error)) {
    std::cerr << "morvane-serve: cannot start a browser: " << error << "\n";
  }
  // Run blocks until Stop, after which the exit status is 0.
  server.Run();
  return 0;
}
