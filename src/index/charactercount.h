// The number of indexed characters of every record: the characters with an
// index key in the part of the record's text cell that the scope selects
// (scopeMode 0 both, 1 main text, 2 annotations), read the way a hit page
// reads its cell (pagematch.h), so they are the characters the index set of
// that scope holds positions for. The denominator of a branch's hit rate.
//
// Counted once per open collection and scope by reading every stored page
// (the index lists characters by key, not by page, so a page's size there is
// the sum over all its keys); a branch, being a run of consecutive records,
// then costs one subtraction.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CIndex;

class CharacterCounts {
 public:
  // Reads every record of the index's store. progress(done, total), when
  // given, is called now and then; returning false stops the count (the
  // result is then false and the counts empty). A record that cannot be
  // read counts 0 characters and makes the result false; the rest are
  // counted.
  bool Count(CIndex& index, int scopeMode,
             const std::function<bool(int64_t done, int64_t total)>& progress = {});
  // Sets the counts directly (tests).
  void Assign(const std::vector<uint32_t>& perRecord);

  // The characters of records first .. first + count - 1 (those outside the
  // store count 0).
  uint64_t Range(uint64_t first, uint64_t count) const;
  size_t Records() const { return prefix_.empty() ? 0 : prefix_.size() - 1; }
  bool Empty() const { return prefix_.empty(); }

 private:
  std::vector<uint64_t> prefix_;  // characters of records 0 .. i - 1
};
