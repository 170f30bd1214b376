// The JSON Lines collection source, and what the builder makes of each page:
// its stored page and the index entries of its runs.
//   input: the text of a source file
#include <cstdint>
#include <sstream>
#include <string>

#include "index/indexwriter.h"
#include "pagehtml.h"
#include "source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<SourceCategory> categories;
  std::string error;
  if (!ReadSource(in, categories, error)) {
    if (error.empty()) __builtin_trap();  // a refusal always says why
    return 0;
  }
  (void)CatalogRecordCount(categories);
  CIndexWriter writer;
  for (const SourceCategory& category : categories) {
    for (const SourceBook& book : category.books) {
      for (const SourceVolume& volume : book.volumes) {
        for (const SourcePage& page : volume.pages) {
          (void)StoredPage(page, volume.name);
          writer.AddDocument(IndexRuns(page), volume.name, error);
        }
      }
    }
  }
  return 0;
}
