// Unihan variant import: the groups read from Unihan_Variants.txt text, and
// the variant file written from them reads back as the same groups.
//   input: the text of a Unihan_Variants.txt
#include <cstdint>
#include <string_view>

#include "index/variants.h"
#include "unihan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<VariantGroup> groups = UnihanVariantGroups(text);
  if (ParseVariantFile(VariantLines(groups)) != groups) __builtin_trap();
  return 0;
}
