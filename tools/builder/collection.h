// `morvane-build collection`: builds the data files of a collection from a
// source file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "collection/manifest.h"
#include "index/positions.h"

struct CollectionFigures {
  uint64_t pages = 0;
  uint64_t catalogRecords = 0;
  uint64_t textCharacters = 0;  // characters of the indexed runs
  uint64_t indexBytes = 0;      // the three index sets together
  uint64_t storeBytes = 0;      // header and content file
};

// A part of a source file that is built alone (a library's member): its
// bytes from offset on, byteCount of them, the first being line firstLine.
struct SourceSlice {
  uint64_t offset = 0;
  uint64_t byteCount = UINT64_MAX;
  int64_t firstLine = 1;
};

// Width of the name field of the store's records.
inline constexpr int kRecordNameWidth = 40;

// Builds into outDir (created when missing). variantsFile may be empty (an
// empty variant file is written then). False with a message. Every file is
// built in a staging folder first and replaces the folder's file only once
// all of them are complete, so a failed build (a limit found part-way, a
// write error) leaves the folder's previous collection as it was.
bool BuildCollection(const std::filesystem::path& sourceFile, const std::filesystem::path& outDir,
                     const std::filesystem::path& variantsFile, CollectionFigures& figures,
                     std::string& error, PositionRule rule = PositionRule::sections,
                     const SourceSlice& slice = {});
