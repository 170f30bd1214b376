// The work of morvane-search: one keyword search over a collection folder,
// printed as text or JSON, a composed hit page, or the catalog tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class CCatalog;
class CIndex;
class Library;
class StepClock;
struct LibraryMember;
struct LibraryMemberView;
struct LibraryRange;

// Exit statuses of the program.
enum ExitStatus : int {
  exitOk = 0,        // success, also when nothing was found
  exitRejected = 1,  // the keyword is rejected (or empty)
  exitUsage = 2,     // the command line is wrong
  exitData = 3,      // the data cannot be opened or is damaged
};

struct SearchRequest {
  std::filesystem::path data;
  std::vector<std::string> keywords;  // UTF-8 words, joined with one space
  bool any = false;                   // "or" instead of "and"
  bool variants = false;
  int indexKind = 0;  // the set: 0 full, 1 annotations, 2 main text
  int scopeMode = 0;  // page composition: 0 both, 1 main text, 2 annotations
  bool json = false;
  bool tsv = false;                    // the export columns (category ... context)
  std::optional<int64_t> compose;      // recordIndex of the page to compose
  std::optional<int64_t> range;        // catalog record index of the search range
  // Several catalog records searched together (--range given more than
  // once: a saved scope of the reader); empty otherwise. Not with range.
  std::vector<int64_t> scope;
  std::vector<std::string> excluded;   // --not: UTF-8 words; pages holding one are dropped
  std::vector<std::string> notPartOf;  // --not-part-of: phrases a hit must not be part of
  std::optional<int64_t> near;         // --near: proximity instead of "and"/"or"
  bool distribution = false;           // --distribution: hits per branch as TSV
  StepClock* steps = nullptr;          // marks the steps with --timing
  // In a library folder (library.txt), --range and --compose are addresses
  // (ParseLibraryAddress) instead of range, scope and compose.
  std::optional<std::string> libraryRange;
  std::optional<std::string> libraryCompose;
};

// Runs a search (or composes a page) and prints the outcome; returns the
// exit status. Messages go to err, prefixed with the program name.
int RunSearch(const SearchRequest& request, std::ostream& out, std::ostream& err);

// The same on a collection already open: index holds the set of
// request.indexKind, catalog the catalog of the same collection (needed for
// request.range and request.tsv); request.data is not read. The server
// answers its searches with these, so that they match the program's output.
int SearchOpenCollection(CIndex& index, const CCatalog& catalog, const SearchRequest& request,
                         std::ostream& out, std::ostream& err);
// The same with the keyword already prepared (joined and checked).
int SearchOpenCollection(CIndex& index, const CCatalog& catalog, const std::u16string& keyword,
                         const SearchRequest& request, std::ostream& out, std::ostream& err);

// A search over a library folder: every member searched as one (results in
// library order, each naming its member, one summary); the same for a library
// already open with the set of request.indexKind.
int RunLibrarySearch(const SearchRequest& request, std::ostream& out, std::ostream& err);
int SearchOpenLibrary(Library& library, const std::u16string& keyword, const SearchRequest& request,
                      std::ostream& out, std::ostream& err);

// The members of a library as a search reads them: their names and, at the
// same places, their open index (of the set to search) and catalog.
struct OpenMembers {
  const std::vector<LibraryMember>& members;
  const std::vector<LibraryMemberView>& views;
};
int SearchOpenMembers(const OpenMembers& library, const std::u16string& keyword,
                      const SearchRequest& request, std::ostream& out, std::ostream& err);
// The same with the keyword words of the request prepared as the program
// prepares them.
int SearchMembers(const OpenMembers& library, const SearchRequest& request, std::ostream& out,
                  std::ostream& err);

// A library address: "MEMBER" (the member's folder name: the whole member)
// or "MEMBER/RECORD" (a catalog record of the member, 1-based; with page, a
// recordIndex of the member, 0-based). False with a message naming what is
// wrong; the record is checked when the search runs.
bool ParseLibraryAddress(const std::vector<LibraryMember>& members, const std::string& text,
                         LibraryRange& range, std::string& error, bool page = false);

// The catalog tree as the JSON object of --catalog --json.
void WriteCatalogJson(const CCatalog& catalog, std::ostream& out);

// The catalogs of a library's members as the JSON object of --catalog --json:
// {"members": [{"member", "collection", "records", "catalog": [...]}, ...]}.
void WriteLibraryCatalogJson(const Library& library, std::ostream& out);

// Prints the catalog tree of the collection folder (or of each member of a
// library folder); returns the exit status.
int PrintCatalog(const std::filesystem::path& data, bool json, std::ostream& out,
                 std::ostream& err);
