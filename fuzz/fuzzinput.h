// Shared pieces of the fuzz targets: splitting one input into parts, a
// private folder on a memory file system for the engine's files, and the
// conversions the targets need.
//
// An input is a sequence of parts:
//
//   input = *part
//   part  = length bytes       ; length: uint32, little-endian; bytes: that
//                              ; many, fewer when the input ends first
//
// Parts missing at the end are empty. The seed maker writes seeds in this
// form (PackParts), so a mutation of a length only moves the cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The first count parts of data (missing ones empty).
std::vector<std::string_view> SplitParts(const uint8_t* data, size_t size, size_t count);
// The inverse: parts joined with their lengths.
std::string PackParts(const std::vector<std::string>& parts);

// A folder of this process under /dev/shm (the system temporary folder when
// there is none), made on first use and removed at exit.
const std::filesystem::path& FuzzFolder();
// Writes bytes to FuzzFolder() / name, replacing the file; aborts on failure
// (the harness itself is broken then, not the code under test). Of a file the
// last PutFile wrote, only the bytes that differ are written (none when it
// is unchanged): a mutation changes a few bytes of one file of several, and
// rewriting every file would cost more than the run.
void PutFile(const std::string& name, std::string_view bytes);
void RemoveFile(const std::string& name);

// Code units of bytes taken two at a time, little-endian (an odd last byte is
// dropped): every UTF-16 sequence, unpaired surrogates included, can be made.
std::u16string CodeUnits(std::string_view bytes);
// The reverse of CodeUnits, for seeds.
std::string CodeUnitBytes(std::u16string_view text);
