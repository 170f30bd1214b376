/*
 * Builds prefix sums of indexed characters per record, so the count over any run of records costs
 * one subtraction. Count reads each stored page, picks its text cell by the parity of the record's
 * page number, and counts the characters that are in scope and have an index key. Assign fills the
 * same sums from given counts, and Range answers from them.
 */
#include "index/charactercount.h"

#include <algorithm>
#include <numeric>
#include <string>

#include "index/index.h"
#include "index/pagematch.h"
#include "store/filelist.h"

bool CharacterCounts::Count(CIndex& index, int scopeMode,
                            const std::function<bool(int64_t, int64_t)>& progress) {
  prefix_.clear();
  CFileList& store = index.Store();
  // A negative record count from the store is treated as none.
  const int32_t records = std::max(store.GetRecordCount(), 0);
  // The parity of each record's page number picks its text cell; the names
  // are read in header order, in large pieces.
  std::vector<uint32_t> all(static_cast<size_t>(records));
  std::iota(all.begin(), all.end(), 0u);
  std::vector<unsigned char> parity(all.size(), 0);
  store.VisitRecordNames(all, [&](size_t i, std::string_view name) {
    int32_t number = 0;
    if (CFileList::DocumentNumberOfName(name, number)) {
      // Records whose name yields no document number keep parity 0.
      parity[i] = static_cast<unsigned char>(CFileList::ParityOfNumber(number));
    }
  });
  std::vector<uint64_t> prefix(all.size() + 1, 0);
  bool complete = true;
  std::string document;
  std::vector<HTMLNode> nodes;
  for (int32_t r = 0; r < records; ++r) {
    if (progress && r % 1024 == 0 && !progress(r, records)) return false;
    uint64_t characters = 0;
    if (store.ReadDocument(r, document)) {
      nodes.clear();  // ParsePage appends
      CFileList::ParsePage(document, nodes);
      const size_t cell = TextCellOf(parity[static_cast<size_t>(r)]);
      if (cell < nodes.size()) {
        for (const PageCharacter& c : ReadCellText(nodes[cell].text)) {
          // The bool adds 1 for each character that is both in scope and has a key.
          characters += InScope(c, scopeMode) && IndexKeyOf(c.codePoint);
        }
      }
    } else {
      complete = false;
    }
    prefix[static_cast<size_t>(r) + 1] = prefix[static_cast<size_t>(r)] + characters;
  }
  if (progress && !progress(records, records)) return false;
  // The sums replace prefix_ only after every record is done, so a stopped count leaves prefix_
  // empty, as it was cleared above.
  prefix_.swap(prefix);
  return complete;
}

void CharacterCounts::Assign(const std::vector<uint32_t>& perRecord) {
  prefix_.assign(perRecord.size() + 1, 0);
  for (size_t i = 0; i < perRecord.size(); ++i) prefix_[i + 1] = prefix_[i] + perRecord[i];
}

uint64_t CharacterCounts::Range(uint64_t first, uint64_t count) const {
  const uint64_t records = Records();
  if (first >= records) return 0;
  // count is clipped without overflow. On 12 records, first 8 with count 10 gives end 12, so the
  // result is prefix_[12] - prefix_[8].
  const uint64_t end = count > records - first ? records : first + count;
  return prefix_[end] - prefix_[first];
}
