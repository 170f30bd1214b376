// The variant file and variant expansion.
//   parts: 0 variant file, 1 text to expand (UTF-16 code units)
#include <cstdint>
#include <string>

#include "fuzzinput.h"
#include "index/index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto parts = SplitParts(data, size, 2);
  PutFile("yitizi.txt", parts[0]);
  CIndex index;
  index.LoadVariants(FuzzFolder());
  const std::u16string text = CodeUnits(parts[1]);
  for (char16_t unit : text) index.FindVariantKey(unit);
  for (const std::u16string& form : index.ExpandVariants(text)) {
    if (form.size() > text.size() * 2) __builtin_trap();
  }
  return 0;
}
