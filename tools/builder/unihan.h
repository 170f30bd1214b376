// `morvane-build variants`: reading the Unihan variant data; writing the
// variant file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/variants.h"

// The pairs of a Unihan_Variants.txt text: each kSimplifiedVariant,
// kTraditionalVariant and kZVariant value with its character.
std::vector<std::pair<char32_t, char32_t>> UnihanVariantPairs(std::string_view text);
// Their groups: characters joined (in either direction, transitively) by
// those pairs. Each group lists its members in ascending order; groups are
// ordered by their smallest member; single characters make no group.
std::vector<VariantGroup> UnihanVariantGroups(std::string_view text);

// One line per group: members as upper-case hexadecimal separated by ',',
// each line ended by "\n".
std::string VariantLines(const std::vector<VariantGroup>& groups);

// Reads a file, decompressing it when it is bzip2-compressed (by its magic
// "BZh"). False with a message.
bool ReadMaybeBzip2(const std::filesystem::path& path, std::string& text, std::string& error);

