// The variant sources of `morvane-build variants` besides Unihan (unihan.h):
// OpenCC's character tables, KANJIDIC2's variant cross-references and a
// user's own table. Each gives pairs of characters; variantmerge.h joins
// them into groups. The forms read are written down in variantsources.cpp
// and docs/variants.md.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "variantmerge.h"

// The OpenCC tables read, in this order (their names without extension).
// The phrase tables are never read: folding is per character.
const std::vector<std::string>& OpenCCTableNames();

// The pairs of an OpenCC table in its text form (what `opencc_dict -t text`
// writes): "key<TAB>value[ value…]" a line. Lines whose key is not a single
// character are phrases and skipped, as are values that are not single
// characters. False with a message for text that is not UTF-8 (naming the
// line).
bool OpenCCTextPairs(std::string_view text, std::vector<VariantPair>& pairs, std::string& error);

// Reads one table of an OpenCC data folder: NAME.txt (the text form) when
// present, else NAME.ocd2 through libopencc (when this builder has it).
// found is false when the folder has neither; false with a message when a
// file cannot be read.
bool ReadOpenCCTable(const std::filesystem::path& folder, const std::string& name,
                     std::vector<VariantPair>& pairs, bool& found, std::string& error);

// The pairs of a KANJIDIC2 XML text: each character's <variant> whose
// var_type is ucs (a code point) or jis208, jis212 or jis213 (a code that
// another character of the file carries as its cp_value). Cross-references
// by dictionary number (nelson_c, deroo, njecd, oneill, s_h) name no
// character and are counted in unresolved.
std::vector<VariantPair> KanjidicPairs(std::string_view xml, size_t& unresolved);

// Reads a file, decompressing it when it is gzip-compressed. False with a
// message.
bool ReadMaybeGzip(const std::filesystem::path& path, std::string& text, std::string& error);

// The pairs of a user's table (format in variantsources.cpp): every
// character of a line paired with the line's first. False with a message
// naming the line.
bool ExtraTablePairs(std::string_view text, std::vector<VariantPair>& pairs, std::string& error);
