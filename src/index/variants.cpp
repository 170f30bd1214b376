// Variant-character groups: reading the variant file and using its groups.
//
// The variant file "yitizi.txt" is read as bytes:
//
//   file   = *(line %x0A) [line]
//   line   = field *("," field)      ; an empty line is skipped and takes no
//                                    ; ordinal; every other line is one group,
//                                    ; even when all its fields are empty
//   field  = *byte (not "," or LF)   ; an empty field is skipped
//
// A field is read as an unsigned hexadecimal number the way strtoul reads it
// with base 16 on a 32-bit system: leading white space (space, tab, CR, LF,
// VT, FF) is passed over, then an optional '+' or '-' ('-' negates the value
// modulo 2^32), then an optional "0x" or "0X"; reading stops at the first
// byte that is not a hexadecimal digit; a field without digits is 0; a value
// beyond 32 bits is 0xFFFFFFFF (also after '-'). So a CR before the LF does
// no harm, and a line of only a CR is the group of the one code point 0.
//
// The group with ordinal g (its 0-based place among the groups) has the index
// key variantKeyBase + g. The first group in file order that holds a code
// point is that code point's group; groups from ordinal kMaxVariantGroups on
// have no key slot in the index and their members count as ungrouped.
// FindVariantKey answers from a map built when the file is loaded, which
// gives the same answers as walking the groups in order. A missing
// yitizi.txt, or one that is not a regular file or cannot be read, gives no
// groups (VariantFileError tells why, except for a missing file).
//
// The lenient reading above takes any bytes; the builder writes only lines
// of code points (U+0001..U+10FFFF, not surrogates) in hexadecimal digits.
// A file with any other non-empty field is read all the same, and is
// reported as damaged (VariantFileDamage): garbage read leniently makes
// groups of code points that are no characters.
//
// ExpandVariants lists the text's variant forms: every combination of one
// member of each character's group (a character without group stands for
// itself), the first character changing slowest, members in group order.
// Their number is the product of the group sizes, so it is bounded: at most
// kMaxVariantForms forms are made. The characters are taken left to right; a
// character is expanded when the number of forms times its group size stays
// within the bound, and otherwise keeps only its own form (as it stands in
// the text), while later characters may still be expanded. Members above
// U+10FFFF cannot be written as UTF-16 and are left out of the forms.
#include <algorithm>
#include <utility>

#include "collection/manifest.h"
#include "index/index.h"
#include "text/codeconverter.h"

namespace {

// The most forms ExpandVariants makes.
constexpr size_t kMaxVariantForms = 1024;

bool IsFileSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char32_t ReadHexField(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && IsFileSpace(static_cast<unsigned char>(field[i]))) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
    negative = field[i] == '-';
    ++i;
  }
  // "0x" is a prefix only when a hexadecimal digit follows; otherwise the 0
  // is the number and reading stops at the x.
  if (i + 2 < field.size() && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X') &&
      HexDigit(static_cast<unsigned char>(field[i + 2])) >= 0) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < field.size(); ++i) {
    const int digit = HexDigit(static_cast<unsigned char>(field[i]));
    if (digit < 0) break;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) {
      overflow = true;
      value = UINT32_MAX;
    }
  }
  if (overflow) return static_cast<char32_t>(UINT32_MAX);
  uint32_t result = static_cast<uint32_t>(value);
  if (negative) result = 0u - result;
  return static_cast<char32_t>(result);
}

// Whether a field is a code point in hexadecimal digits, white space around
// it allowed.
bool IsStrictField(std::string_view field) {
  size_t i = 0, end = field.size();
  while (i < end && IsFileSpace(static_cast<unsigned char>(field[i]))) ++i;
  while (end > i && IsFileSpace(static_cast<unsigned char>(field[end - 1]))) --end;
  if (i == end) return true;  // an empty field is skipped
  if (end - i > 6) return false;
  uint32_t value = 0;
  for (; i < end; ++i) {
    const int digit = HexDigit(static_cast<unsigned char>(field[i]));
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value >= 1 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

}  // namespace

std::string VariantFileDamage(std::string_view bytes) {
  size_t start = 0, lineNumber = 0;
  while (start <= bytes.size()) {
    size_t stop = bytes.find('\n', start);
    if (stop == std::string_view::npos) stop = bytes.size();
    const std::string_view line = bytes.substr(start, stop - start);
    start = stop + 1;
    ++lineNumber;
    size_t fieldStart = 0;
    while (fieldStart <= line.size()) {
      size_t fieldStop = line.find(',', fieldStart);
      if (fieldStop == std::string_view::npos) fieldStop = line.size();
      if (!IsStrictField(line.substr(fieldStart, fieldStop - fieldStart))) {
        return "line " + std::to_string(lineNumber) + " is not a list of hexadecimal code points";
      }
      fieldStart = fieldStop + 1;
    }
  }
  return {};
}

std::vector<VariantGroup> ParseVariantFile(std::string_view bytes) {
  std::vector<VariantGroup> groups;
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t stop = bytes.find('\n', start);
    if (stop == std::string_view::npos) stop = bytes.size();
    const std::string_view line = bytes.substr(start, stop - start);
    start = stop + 1;
    if (line.empty()) continue;
    VariantGroup group;
    size_t fieldStart = 0;
    while (fieldStart <= line.size()) {
      size_t fieldStop = line.find(',', fieldStart);
      if (fieldStop == std::string_view::npos) fieldStop = line.size();
      const std::string_view field = line.substr(fieldStart, fieldStop - fieldStart);
      fieldStart = fieldStop + 1;
      if (!field.empty()) group.push_back(ReadHexField(field));
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

void CIndex::LoadVariants(const std::filesystem::path& folder) {
  CFolder held;
  variantFileError_.clear();
  if (!held.Open(folder, variantFileError_)) {
    variants_.Clear();
    return;
  }
  LoadVariants(held);
}

void CIndex::LoadVariants(const CFolder& folder) {
  variants_.Clear();
  variantsPending_ = false;
  variantFileError_.clear();
  variantFileDamage_.clear();
  // The file is optional: a missing file gives no groups and no error;
  // anything else that keeps it from being read (not a regular file, a read
  // error) gives no groups and leaves the reason in VariantFileError.
  CMappedFile file;
  if (!file.Open(folder, kVariantFileName, variantFileError_)) {
    if (file.NotFound()) variantFileError_.clear();
    return;
  }
  ReadVariantFile(file);
}

void CIndex::ReadVariantFile(const CMappedFile& file) const {
  std::string bytes;
  if (!file.ReadAll(bytes, variantFileError_)) return;
  variants_.Assign(ParseVariantFile(bytes));
  variantFileDamage_ = VariantFileDamage(bytes);
}

void CIndex::LoadPendingVariants() const {
  if (!variantsPending_) return;
  variantsPending_ = false;
  ReadVariantFile(variantFile_);
  variantFile_.Close();
  // Found now, reported as the open's damage: it stays with the open set.
  if (!variantFileError_.empty() || !variantFileDamage_.empty()) {
    const size_t before = damage_.size();
    AddDamage(damage_, {DamageKind::variantFile, kVariantFileName,
                        variantFileError_.empty() ? variantFileDamage_ : variantFileError_});
    if (damage_.size() > before) {
      std::rotate(damage_.begin() + static_cast<std::ptrdiff_t>(openDamage_), damage_.end() - 1,
                  damage_.end());
      ++openDamage_;
    }
  }
}

std::optional<uint32_t> CIndex::FindVariantKey(char32_t codePoint) const {
  return VariantGroups().FindKey(codePoint);
}

std::vector<std::u16string> CIndex::ExpandVariants(std::u16string_view text) const {
  return VariantGroups().Expand(text);
}

void VariantTable::Assign(std::vector<VariantGroup> groups) {
  groups_ = std::move(groups);
  keys_.clear();
  const size_t keyed = groups_.size() < kMaxVariantGroups ? groups_.size() : kMaxVariantGroups;
  // Sized once: the tables of every source hold some 16,000 members, and
  // growing the map member by member rehashed it a dozen times per open.
  size_t members = 0;
  for (size_t g = 0; g < keyed; ++g) members += groups_[g].size();
  keys_.reserve(members);
  for (size_t g = 0; g < keyed; ++g) {
    for (char32_t member : groups_[g]) {
      keys_.emplace(member, variantKeyBase + static_cast<uint32_t>(g));  // first one wins
    }
  }
}

void VariantTable::Clear() {
  groups_.clear();
  keys_.clear();
}

std::optional<uint32_t> VariantTable::FindKey(char32_t codePoint) const {
  const auto found = keys_.find(codePoint);
  if (found == keys_.end()) return std::nullopt;
  return found->second;
}

std::vector<std::u16string> VariantTable::Expand(std::u16string_view text) const {
  // The alternatives of each character, in text order.
  std::vector<std::vector<char32_t>> alternatives;
  size_t forms = 1;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    std::vector<char32_t> members;
    if (const auto key = FindKey(c)) {
      for (char32_t member : groups_[*key - variantKeyBase]) {
        if (member <= 0x10FFFF) members.push_back(member);
      }
    }
    if (!members.empty() && forms * members.size() <= kMaxVariantForms) {
      forms *= members.size();
    } else {
      members.assign(1, c);
    }
    alternatives.push_back(std::move(members));
  }
  std::vector<std::u16string> result;
  if (alternatives.empty()) return result;
  result.reserve(forms);

  // An odometer over the characters, the last one changing fastest.
  std::vector<size_t> at(alternatives.size(), 0);
  while (true) {
    std::u16string form;
    for (size_t k = 0; k < alternatives.size(); ++k) AppendUtf16(alternatives[k][at[k]], form);
    result.push_back(std::move(form));
    size_t k = alternatives.size();
    while (true) {
      --k;
      if (++at[k] < alternatives[k].size()) break;
      at[k] = 0;
      if (k == 0) return result;
    }
  }
}
