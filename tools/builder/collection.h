// `morvane-build collection`: builds the data files of a collection from a
// source file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "index/positions.h"

struct CollectionFigures {
  uint64_t pages = 0;
  uint64_t catalogRecords = 0;
  uint64_t textCharacters = 0;  // characters of the indexed runs
  uint64_t indexBytes = 0;      // the three index sets together
  uint64_t storeBytes = 0;      // header and content file
};

// Name of the store and the index sets inside the collection folder.
inline constexpr char16_t kCollectionBaseName[] = u"Index";
// Width of the name field of the store's records.
inline constexpr int kRecordNameWidth = 40;

// The builder stamps every collection folder it makes with the version of
// what it writes, in the file kFormatStampName holding "format N\n". Raise
// the version whenever the files a build makes from the same input change,
// so that a collection made by an older builder can be told apart (it has an
// older stamp, or none: collections before version 2 were not stamped).
//   1  variant lists held each code point under its first group only
//   2  every group's list holds all of its members
//   3  even pages: the text in the wide plain first cell, the label in the
//      narrow ruled second cell
//   4  the character pairs of each index set, -pair.{h,m}
//   5  the pair files also list the triples of the most frequent pairs
//   6  the positions rule (index/positions.h) in its own stamp line,
//      "positions sections" by default: punctuation takes no position and
//      a heading begins after a gap; "positions specified" (--positions
//      specified) writes the positions of version 5
//   7  "file SIZE CHECKSUM NAME" lines after them: every other file of the
//      folder with its size and XXH3-64 checksum (index/buildstamp.h)
// The stamp is "key value" lines; readers pass over keys they do not know.
inline constexpr int kCollectionFormatVersion = 7;
inline constexpr char kFormatStampName[] = "morvane-build.txt";
std::string FormatStampText(PositionRule rule = PositionRule::sections);

// Builds into outDir (created when missing). variantsFile may be empty (an
// empty variant file is written then). False with a message. Every file is
// built in a staging folder first and replaces the folder's file only once
// all of them are complete, so a failed build (a limit found part-way, a
// write error) leaves the folder's previous collection as it was.
bool BuildCollection(const std::filesystem::path& sourceFile, const std::filesystem::path& outDir,
                     const std::filesystem::path& variantsFile, CollectionFigures& figures,
                     std::string& error, PositionRule rule = PositionRule::sections);
