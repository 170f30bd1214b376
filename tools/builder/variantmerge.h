// Joining the variant pairs of several sources into the groups of the
// variant file, with figures of what each source did.
//
// The groups are the connected sets of the pairs (every pair joins its two
// characters, in either direction and transitively). That is what the
// reader's look-up asks for: a character is searched through the first group
// holding it, so two characters fold in both directions exactly when they
// stand in the same group, and a character with two variant forms (发 with
// 發 and 髮) can only find both when all three share one group, which then
// also folds 發 with 髮. The rest of that cost is written down in
// docs/variants.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "index/variants.h"

using VariantPair = std::pair<char32_t, char32_t>;

// What one source's pairs did to the groups made so far.
struct VariantSourceFigures {
  std::string name;
  size_t pairs = 0;          // pairs of two different characters read
  size_t newGroups = 0;      // pairs of two characters no group held yet
  size_t added = 0;          // a character joined to an existing group
  size_t merged = 0;         // two existing groups made one
  size_t alreadyFolded = 0;  // both characters were in one group already
};

class VariantMerge {
 public:
  // Joins the pairs of one source (a pair of equal characters is ignored).
  VariantSourceFigures Add(std::string name, const std::vector<VariantPair>& pairs);
  // Groups of two or more members, each in ascending order, ordered by their
  // smallest member.
  std::vector<VariantGroup> Groups();

 private:
  uint32_t Find(uint32_t x);
  std::map<uint32_t, uint32_t> parent_;  // every character seen; roots are smallest
  std::map<uint32_t, uint32_t> size_;    // members of each root's set
};

// "2: 6,047 · 3: 529 · …": how many groups have each size.
std::string GroupSizeSummary(const std::vector<VariantGroup>& groups);
// The count largest groups (largest first; equal sizes by smallest member),
// each written as its characters.
std::vector<std::string> LargestGroups(const std::vector<VariantGroup>& groups, size_t count);
// One line of figures for a source, as `morvane-build variants` prints it.
std::string SourceFiguresLine(const VariantSourceFigures& figures);
