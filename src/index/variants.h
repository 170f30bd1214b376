// Variant-character groups: the variant file "yitizi.txt" and its reading
// rules. The groups are used by CIndex (FindVariantKey, ExpandVariants) and by
// the index writer (each group's occurrences under one key).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/indexformat.h"

// One line of the variant file: code points in the order the line lists them.
using VariantGroup = std::vector<char32_t>;

// The keys of the groups (variantKeyBase, kMaxVariantGroups) are the index
// format's (indexformat.h).

// Splits the bytes of a variant file into groups (file rules in variants.cpp).
std::vector<VariantGroup> ParseVariantFile(std::string_view bytes);
// What keeps a variant file from being the builder's (see variants.cpp), or
// empty when it is well formed.
std::string VariantFileDamage(std::string_view bytes);

// The loaded groups with their look-ups (rules in variants.cpp).
class VariantTable {
 public:
  void Assign(std::vector<VariantGroup> groups);
  void Clear();
  const std::vector<VariantGroup>& Groups() const { return groups_; }
  // The key of the first group holding the code point.
  std::optional<uint32_t> FindKey(char32_t codePoint) const;
  // The text's variant forms.
  std::vector<std::u16string> Expand(std::u16string_view text) const;

 private:
  std::vector<VariantGroup> groups_;
  std::unordered_map<char32_t, uint32_t> keys_;  // code point -> first group's key
};
