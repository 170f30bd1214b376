// `morvane-build library`: builds a library folder (collection/library.h)
// from sources too large for one collection. The pages are split into member
// collections along the catalog: one member per category; a category that
// alone needs more catalog records than a member may hold is split between
// its books, consecutive books filling a member in turn. A book that alone
// needs more records cannot be split and is refused, naming its file and
// line.
//
// The members are built one after another, each from its slice of the source
// file, so that memory stays bounded by one member's build. The library is
// written into a staging folder beside the output folder and takes its place
// in one step (collection/replace.h) once every member and the library file
// are complete: a failed build leaves the previous folder as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "collection/catalog.h"
#include "index/positions.h"

struct LibraryBuildOptions {
  std::vector<std::filesystem::path> sources;  // JSON Lines sources, read in this order
  std::filesystem::path out;
  std::filesystem::path variants;       // the variant file of every member; may be empty
  int maxRecords = kMaxCatalogRecords;  // catalog records a member may hold
  PositionRule rule = PositionRule::sections;
};

struct LibraryFigures {
  uint64_t members = 0;
  uint64_t pages = 0;
  uint64_t catalogRecords = 0;
  uint64_t textCharacters = 0;
};

// The member folder names the builder gives, in library order: "001", "002",
// ... (at least three digits).
std::string MemberFolderName(size_t member, size_t members);

// Builds the library; progress(line) is told what is being done (a member
// begun or built). False with a message naming the file (and the line) at
// fault.
bool BuildLibrary(const LibraryBuildOptions& options, LibraryFigures& figures, std::string& error,
                  const std::function<void(const std::string&)>& progress = {});
