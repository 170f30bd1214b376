// Where the reader finds its collection, and where it finds its own files
// (the help page, the start-up animation).
//
// A collection is looked for in this order; the first folder that opens is
// used (the reader takes a folder given with --data as it is, without a
// search; the list still starts with it for callers that search):
//   1. the folder given with --data
//   2. the folder picked earlier with ファイル → 開く… (remembered)
//   3. the program's own folder
//   4. the user's data folder, <XDG data home>/morvane/collection
//      (usually ~/.local/share/morvane/collection)
//   5. the demo collection of the source checkout the program was built
//      from, <source>/demo/collection
// A folder "opens" when it exists, holds the catalog file "qel.dir" that
// loads, and the full-text index set "Index" that opens, and its build stamp
// names no format newer than the program reads. When none opens,
// every folder tried is reported with the reason it failed.
//
// The program's own files ("help/index.html", "main.gif") are looked for
// next to the program, in <prefix>/share/morvane beside an installed
// program's bin folder, and in the source checkout's src/resources.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "collection/collection.h"
#include "collection/library.h"

struct DataCandidate {
  std::filesystem::path folder;
  std::string origin;  // where the candidate comes from, shown to the user
};

struct DataProbe {
  bool opens = false;
  std::string reason;  // why it does not open; empty when it opens
};

struct DataChoice {
  int chosen = -1;                // index into the candidates, -1 when none opens
  std::vector<DataProbe> probes;  // one per candidate tried, in order
};

// The candidates in search order; an empty folder argument is left out, and
// a folder already listed is not listed again.
std::vector<DataCandidate> CollectionCandidates(const std::filesystem::path& dataOption,
                                                const std::filesystem::path& remembered,
                                                const std::filesystem::path& programFolder,
                                                const std::filesystem::path& userDataHome,
                                                const std::filesystem::path& sourceFolder);

// The reason a collection does not open, in Japanese.
std::string CollectionFailureReason(const CollectionError& error);
// The same for a library folder: the member named where one fails.
std::string LibraryFailureReason(const LibraryError& error);

// Whether folder holds a collection that opens, and if not, why.
DataProbe ProbeCollection(const std::filesystem::path& folder);
// The same, opening the folder (a collection or a library of them) into
// library, which stays open when it opens (and closed otherwise).
DataProbe ProbeCollection(Library& library, const std::filesystem::path& folder);

// Tries the candidates in order and stops at the first that opens.
DataChoice ChooseCollection(const std::vector<DataCandidate>& candidates);
// The same, leaving the chosen one open in library: each folder is opened
// once.
DataChoice ChooseCollection(const std::vector<DataCandidate>& candidates, Library& library);

// The message shown when no candidate opens: one line per folder tried,
// "<origin>: <folder> — <reason>".
std::string DescribeFailedSearch(const std::vector<DataCandidate>& candidates,
                                 const DataChoice& choice);

// The message shown when the folder given with --data does not open: the
// folder, the reason and the way out, in Japanese.
std::string DescribeUnopenedFolder(const std::filesystem::path& folder, const DataProbe& probe);

// The folders the program's own file relativePath is looked for in, in
// order, and the first that holds it as a regular file (empty when none).
std::vector<std::filesystem::path> ProgramFileFolders(const std::filesystem::path& programFolder,
                                                      const std::filesystem::path& sourceFolder);
std::filesystem::path FindProgramFile(const std::filesystem::path& programFolder,
                                      const std::filesystem::path& sourceFolder,
                                      const std::filesystem::path& relativePath);
