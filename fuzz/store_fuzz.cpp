// Document store reading and page composing.
//   parts: 0 header file, 1 content file (as stored, scrambled),
//          2 query (UTF-16 code units), 3 options (byte 0: scope 0..2)
#include <cstdint>
#include <string>

#include "fuzzinput.h"
#include "store/filelist.h"

namespace {
// Records looked at per input: enough for every seed, bounded for speed.
constexpr int32_t kMaxRecords = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitParts(data, size, 4);
  PutFile("Index-fl.h", parts[0]);
  PutFile("Index-fl.cnt", parts[1]);
  const std::u16string query = CodeUnits(parts[2]);
  const int scope = parts[3].empty() ? 0 : static_cast<unsigned char>(parts[3][0]) % 3;

  CFileList store;
  if (!store.Open(FuzzFolder(), u"Index")) return 0;
  const int32_t records = store.GetRecordCount();
  std::string name, document, page;
  for (int32_t i = 0; i < records && i < kMaxRecords; ++i) {
    uint32_t length = 0;
    store.GetDocumentLength(i, length);
    if (store.ReadDocument(i, document) && document.size() != length) __builtin_trap();
    int32_t number = 0;
    if (store.GetRecordName(i, name) && CFileList::DocumentNumberOfName(name, number)) {
      int32_t found = -1;
      if (store.FindByNumber(0, number, found) && (found < 0 || found >= records)) __builtin_trap();
    }
    store.ComposePage(i, page, query, scope);
  }
  // Indexes outside the store are refused, never read.
  store.ComposePage(records, page, query, scope);
  store.ComposePage(-1, page, query, scope);
  return 0;
}
