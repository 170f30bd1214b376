// `morvane-build variants`: the variant file from the installed variant
// sources, layered (docs/variants.md).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index/variants.h"

// Where Debian 12 installs the sources (packages unicode-data,
// libopencc-data, kanjidic-xml).
inline constexpr char kDebianUnihan[] = "/usr/share/unicode/Unihan_Variants.txt.bz2";
inline constexpr char kDebianOpenCC[] = "/usr/share/opencc";
inline constexpr char kDebianKanjidic[] = "/usr/share/edict/kanjidic2.xml.gz";

struct VariantBuildOptions {
  // The sources named on the command line. When none of the three is named,
  // every one installed in its Debian place is read.
  std::optional<std::filesystem::path> unihan;
  std::optional<std::filesystem::path> opencc;  // a folder of tables
  std::optional<std::filesystem::path> kanjidic;
  std::vector<std::filesystem::path> extra;  // read after the others, in order
  std::filesystem::path out;
};

// Reads the sources in the order Unihan, OpenCC, KANJIDIC2, the extra
// tables; says what each did through report (one line each, then the group
// figures); writes the file. False with a message (also when there are more
// than kMaxVariantGroups groups); the previous file then stays.
bool BuildVariantFile(const VariantBuildOptions& options,
                      const std::function<void(const std::string&)>& report, size_t& groupCount,
                      std::string& error);
