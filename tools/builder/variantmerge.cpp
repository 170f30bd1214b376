/*
 * Joins characters into variant groups with a union-find over code points. parent_ links each seen
 * code point toward its root, and size_ holds each root's member count. Add unions each pair and
 * tallies what the pair did, and Groups reads the groups out sorted. The remaining functions turn
 * groups and tallies into report text.
 */
#include "variantmerge.h"

#include <algorithm>

#include "textutil.h"

// A code point seen for the first time becomes its own root of size 1, so Find also registers
// members. Otherwise it walks to the root and points every node on the path straight at it.
uint32_t VariantMerge::Find(uint32_t x) {
  auto it = parent_.find(x);
  if (it == parent_.end()) {
    parent_.emplace(x, x);
    size_.emplace(x, 1);
    return x;
  }
  uint32_t root = x;
  while (parent_[root] != root) root = parent_[root];
  while (parent_[x] != root) {
    const uint32_t next = parent_[x];
    parent_[x] = root;
    x = next;
  }
  return root;
}

VariantSourceFigures VariantMerge::Add(std::string name, const std::vector<VariantPair>& pairs) {
  VariantSourceFigures figures;
  figures.name = std::move(name);
  for (const auto& [first, second] : pairs) {
    if (first == second) continue;
    ++figures.pairs;
    uint32_t a = Find(first);
    uint32_t b = Find(second);
    if (a == b) {
      ++figures.alreadyFolded;
      continue;
    }
    const uint32_t sizeA = size_[a], sizeB = size_[b];
    // Worked case: pairs (5,7), (9,8), (7,8), (5,9) give a new group {5,7}, a new group {8,9}, a
    // merge of the two into {5,7,8,9} with root 5, and one already folded pair.
    if (sizeA == 1 && sizeB == 1) {
      ++figures.newGroups;
    } else if (sizeA == 1 || sizeB == 1) {
      ++figures.added;
    } else {
      ++figures.merged;
    }
    // The smaller code point is the root, so that groups come out ordered
    // by their smallest member.
    if (b < a) std::swap(a, b);
    // size_ keeps entries for roots only. The union ignores size, which feeds only the figures.
    parent_[b] = a;
    size_[a] = sizeA + sizeB;
    size_.erase(b);
  }
  return figures;
}

std::vector<VariantGroup> VariantMerge::Groups() {
  // Members by root; the map iterates in ascending code point order, so
  // members come sorted and groups appear in the order of their smallest
  // member (their root).
  std::map<uint32_t, VariantGroup> byRoot;
  std::vector<uint32_t> members;
  members.reserve(parent_.size());
  for (const auto& entry : parent_) members.push_back(entry.first);
  for (uint32_t member : members) byRoot[Find(member)].push_back(member);
  std::vector<VariantGroup> groups;
  for (auto& entry : byRoot) {
    if (entry.second.size() >= 2) groups.push_back(std::move(entry.second));
  }
  return groups;
}

std::string GroupSizeSummary(const std::vector<VariantGroup>& groups) {
  std::map<size_t, size_t> bySize;
  for (const VariantGroup& group : groups) ++bySize[group.size()];
  std::string text;
  for (const auto& [size, count] : bySize) {
    if (!text.empty()) text += " · ";
    text += std::to_string(size) + ": " + WithThousands(count);
  }
  return text;
}

std::vector<std::string> LargestGroups(const std::vector<VariantGroup>& groups, size_t count) {
  std::vector<const VariantGroup*> order;
  for (const VariantGroup& group : groups) order.push_back(&group);
  // The stable sort keeps groups of equal size in ascending order of their smallest member.
  std::stable_sort(order.begin(), order.end(), [](const VariantGroup* a, const VariantGroup* b) {
    return a->size() > b->size();
  });
  std::vector<std::string> result;
  for (size_t i = 0; i < order.size() && i < count; ++i) {
    std::u16string units;
    for (char32_t member : *order[i]) {
      if (member <= 0x10FFFF) AppendUtf16(member, units);
    }
    result.push_back(ToUtf8(units));
  }
  return result;
}

std::string SourceFiguresLine(const VariantSourceFigures& f) {
  return f.name + ": " + WithThousands(f.pairs) + " pairs: " + WithThousands(f.newGroups) +
         " new groups, " + WithThousands(f.added) + " characters added to a group, " +
         WithThousands(f.merged) + " groups merged, " + WithThousands(f.alreadyFolded) +
         " already folded";
}
