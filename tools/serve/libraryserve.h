// A library folder served (collection/library.h) as one reading room, as the
// reader opens it: the catalog with each member a top-level branch, one
// search over every member (or one member, or a branch of one), one result
// list naming each row's member. Every member is a collection of its own,
// watched and answered by a WebApp of its own under the path /m/MEMBER/
// (MEMBER its folder name, looked up in the library file, never joined to a
// path): its own reading room, pages, hit pages, result pages and exports
// (the url and citation of its page and hit page answers name the member:
// /m/MEMBER/page/R, "NAME 《書》卷 第N頁"). The library as a whole answers
//
//   GET /                the reading room over the whole library
//   GET /members         the members, each linked to its own reading room
//   GET /api/catalog     every member's catalog tree, each member a top-level
//                        branch (morvane-search --catalog --json)
//   GET /api/search?q=KEYWORD[&mode=..][&target=..][&variants=..][&not=..]
//                  [&notpartof=..][&near=..][&range=MEMBER[/RECORD]]
//                        one search over all members, exactly what
//                        morvane-search --json prints for the library
//   GET /api/results?SEARCH[&page=N]
//                        one result page over the members: the rows of a
//                        collection's result page, each with "member" (the
//                        folder) and "collection" (the member's name)
//   GET /api/export?SEARCH&format=csv|tsv
//                        every result, the first column "collection"
//
// where SEARCH is the search options of /api/search. The library's answers
// are kept as a collection's are (answercache.h), under the generations of
// all its members: a rebuild of any member is never answered from before.
#pragma once

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "answercache.h"
#include "collection/library.h"
#include "webapp.h"

class CollectionWatch;
class OpenCollection;
class QueryParams;
struct SearchParams;
struct LibraryRange;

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
  // Checks every member now; true when one was rebuilt and opened anew.
  bool Refresh();
  std::shared_ptr<const WebResponse> Answer(const WebRequest& request) const override;

 private:
  using Collections = std::vector<std::shared_ptr<OpenCollection>>;
  WebResponse Compute(std::string_view path, std::string_view query,
                      const Collections& collections) const;
  WebResponse Catalog(const Collections& collections) const;
  WebResponse Search(std::string_view query, const Collections& collections) const;
  WebResponse ResultsOrExport(std::string_view path, std::string_view query,
                              const Collections& collections) const;
  WebResponse MemberList() const;
  std::shared_ptr<const WebResponse> Member(const WebRequest& request, std::string_view path) const;
  // The search options of a query and its range, read as a library reads
  // it (MEMBER or MEMBER/RECORD); an error answer when they do not read.
  std::optional<WebResponse> ReadLibrarySearch(std::string_view query,
                                               std::initializer_list<std::string_view> extra,
                                               const Collections& collections, QueryParams& params,
                                               SearchParams& search, LibraryRange& range,
                                               std::u16string& rangeName, bool& ranged) const;

  WebOptions options_;
  std::vector<LibraryMember> members_;
  std::vector<std::u16string> memberNames_;
  std::vector<std::unique_ptr<CollectionWatch>> watches_;
  std::vector<std::unique_ptr<WebApp>> apps_;
  mutable std::unique_ptr<AnswerCache> cache_;
};
