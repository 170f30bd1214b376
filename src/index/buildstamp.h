// The build stamp "morvane-build.txt": what the builder records about the
// collection it made, read by everything that opens one.
//
//   stamp   = *line
//   line    = key [" " value] LF
//   format  = "format " version          ; the builder's format version
//   file    = "file " size " " checksum " " name
//                                        ; one line per file of the folder
//   size    = 1*DIGIT                    ; bytes
//   checksum= "xxh3:" 16HEXDIG           ; XXH3-64 of the file's bytes
//   name    = the rest of the line       ; a file name inside the folder
//
// Lines with other keys are passed over, so that a stamp may grow new keys
// without older readers refusing it. A stamp without file lines (written by
// builders before they were recorded) checks nothing.
//
// Opening a collection compares the sizes of the recorded files, which costs
// one stat each; VerifyCollection reads every byte and compares checksums.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/manifest.h"
#include "index/damage.h"

class CFolder;

struct StampedFile {
  std::string name;
  uint64_t size = 0;
  std::string checksum;  // "xxh3:" and 16 hexadecimal digits
};

struct BuildStamp {
  std::optional<int> format;  // none when the stamp has no format line
  std::vector<StampedFile> files;
};

// Reads a stamp's text. False with the reason for a line of a known key that
// does not read (the stamp is damaged then).
bool ParseBuildStamp(std::string_view text, BuildStamp& stamp, std::string& error);

// The file line of a stamp, "file SIZE CHECKSUM NAME\n".
std::string StampFileLine(const StampedFile& file);

// Reads a whole file and computes its size and checksum. progress, when set,
// is called with the bytes read so far of this file.
bool ChecksumFile(const std::filesystem::path& path, StampedFile& file, std::string& error,
                  const std::function<void(uint64_t)>& progress = {});

// The files of a folder made into stamp lines (every regular file but the
// stamp itself, by name). False with the reason.
bool StampFolderFiles(const std::filesystem::path& folder, std::string& lines, std::string& error);

// The recorded files whose size differs (or that are missing), read in the
// held folder.
std::vector<CollectionDamage> CheckStampedSizes(const CFolder& folder, const BuildStamp& stamp);

// Reads the stamp of a folder and compares every recorded file's size and
// checksum. progress(done, total) is called as the bytes are read. Returns
// false (with error) when there is nothing to verify: no stamp, a stamp
// that does not read, or one without file lines.
bool VerifyCollection(const std::filesystem::path& folder, std::vector<CollectionDamage>& damage,
                      std::string& error,
                      const std::function<void(uint64_t, uint64_t)>& progress = {});
