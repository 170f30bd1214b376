// A library folder served (collection/library.h): every member is a
// collection of its own, watched and answered by a WebApp of its own, under
// the path /m/MEMBER/ (MEMBER its folder name): its reading room, pages, hit
// pages, result pages and exports (the url and citation of its page and hit
// page answers name the member: /m/MEMBER/page/R, "NAME 《書》卷 第N頁").
// The library as a whole answers
//
//   GET /                the members, each linked to its reading room
//   GET /api/catalog     every member's catalog tree, each member a top-level
//                        branch (morvane-search --catalog --json)
//   GET /api/search?q=KEYWORD[&mode=..][&target=..][&variants=..][&not=..]
//                  [&notpartof=..][&near=..][&range=MEMBER[/RECORD]]
//                        one search over all members, exactly what
//                        morvane-search --json prints for the library
//
// and serves the reading room's own files (/app.js, /app.css, ...) as a
// collection does.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "collection/library.h"
#include "webapp.h"

class CollectionWatch;

class LibraryServe : public WebHandler {
 public:
  LibraryServe();
  ~LibraryServe() override;

  // Opens every member listed in the library file of folder with slots
  // index objects per set; false with the reason.
  bool Open(const std::filesystem::path& folder, int slots, const WebOptions& options,
            std::string& error);
  // Checks every member for a rebuild every interval.
  void Start(std::chrono::milliseconds interval);
  WebResponse Handle(const WebRequest& request) const override;

 private:
  WebResponse Catalog() const;
  WebResponse Search(std::string_view query) const;
  WebResponse MemberList() const;

  WebOptions options_;
  std::vector<LibraryMember> members_;
  std::vector<std::unique_ptr<CollectionWatch>> watches_;
  std::vector<std::unique_ptr<WebApp>> apps_;
};
