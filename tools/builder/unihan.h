// `morvane-build variants`: the variant file from the Unihan variant data.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "index/variants.h"

// The groups of a Unihan_Variants.txt text: characters joined (in either
// direction, transitively) by kSimplifiedVariant, kTraditionalVariant and
// kZVariant entries. Each group lists its members in ascending order; groups
// are ordered by their smallest member; single characters make no group.
std::vector<VariantGroup> UnihanVariantGroups(std::string_view text);

// One line per group: members as upper-case hexadecimal separated by ',',
// each line ended by "\n".
std::string VariantLines(const std::vector<VariantGroup>& groups);

// Reads a file, decompressing it when it is bzip2-compressed (by its magic
// "BZh"). False with a message.
bool ReadMaybeBzip2(const std::filesystem::path& path, std::string& text, std::string& error);

// The whole subcommand: false with a message (also when there are more than
// kMaxVariantGroups groups). groupCount receives the number written.
bool BuildVariantFile(const std::filesystem::path& unihan, const std::filesystem::path& out,
                      size_t& groupCount, std::string& error);
