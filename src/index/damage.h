// Damage found in the files of a collection, as a typed report: which file,
// what kind of damage and what was found. The engine only finds and names
// damage; the reader and the tools word it for their users.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class DamageKind {
  sizeDiffers,      // the file's size is not the one the build stamp records
                    // (also a file the stamp lists that is missing)
  checksumDiffers,  // its bytes are not the ones the build stamp records
  postingList,      // a posting list ends early or holds values it cannot hold
  storedPage,       // a stored page lies outside its file or is not UTF-8
  variantFile,      // the variant file cannot be read
  buildStamp,       // the build stamp cannot be read
};

struct CollectionDamage {
  DamageKind kind = DamageKind::postingList;
  std::string file;    // the file's name inside the collection folder
  std::string detail;  // what was found, for logs and the tools

  bool operator==(const CollectionDamage&) const = default;
};

// "FILE: detail".
inline std::string DescribeDamage(const CollectionDamage& damage) {
  return damage.file + ": " + damage.detail;
}

// Adds damage unless a report of the same kind on the same file is there
// already: one damaged list found by many terms is reported once.
inline void AddDamage(std::vector<CollectionDamage>& list, CollectionDamage damage) {
  for (const CollectionDamage& known : list) {
    if (known.kind == damage.kind && known.file == damage.file) return;
  }
  list.push_back(std::move(damage));
}
