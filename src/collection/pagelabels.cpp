#include "collection/pagelabels.h"

#include <fstream>
#include <iterator>

#include "index/index.h"
#include "text/codeconverter.h"

namespace {

constexpr std::string_view kFirstLine = "pagelabels 1\n";
// Labels are short (the builder allows 32 UTF-16 code units): a file beyond
// this is not read.
constexpr uint64_t kMostLabelBytes = uint64_t{1} << 30;

}  // namespace

std::string PageLabelFileText(const std::vector<std::string>& labels) {
  std::string text(kFirstLine);
  for (const std::string& label : labels) {
    text += label;
    text += '\n';
  }
  return text;
}

bool CPageLabels::LoadBytes(std::string_view bytes) {
  bytes_.clear();
  starts_.clear();
  if (bytes.substr(0, kFirstLine.size()) != kFirstLine || bytes.size() > kMostLabelBytes) {
    return false;
  }
  bytes_.assign(bytes.substr(kFirstLine.size()));
  // Only whole lines: a last line without its LF is not taken.
  size_t from = 0;
  for (size_t end = bytes_.find('\n'); end != std::string::npos; end = bytes_.find('\n', from)) {
    starts_.push_back(static_cast<uint32_t>(from));
    from = end + 1;
  }
  if (!starts_.empty()) starts_.push_back(static_cast<uint32_t>(from));
  return true;
}

bool CPageLabels::Load(const CIndex& index, const std::filesystem::path& folder) {
  if (!index.HoldsFolder()) return Load(folder);
  std::string bytes;
  std::string error;
  if (!index.ReadCollectionFile(kPageLabelFileName, bytes, error, kMostLabelBytes + 1)) {
    LoadBytes({});
    return false;
  }
  return LoadBytes(bytes);
}

bool CPageLabels::Load(const std::filesystem::path& folder) {
  std::ifstream in(folder / kPageLabelFileName, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return LoadBytes(bytes);
}

std::u16string CPageLabels::Of(int32_t recordIndex) const {
  if (recordIndex < 0 || static_cast<size_t>(recordIndex) + 1 >= starts_.size()) return {};
  const uint32_t from = starts_[static_cast<size_t>(recordIndex)];
  const uint32_t end = starts_[static_cast<size_t>(recordIndex) + 1] - 1;  // at its LF
  std::u16string label;
  // A label that is not UTF-8, or holds a CR or a tab, is no label.
  const std::string_view bytes(bytes_.data() + from, end - from);
  if (bytes.find_first_of("\r\t") != std::string_view::npos || !Utf8ToUtf16(bytes, label)) return {};
  return label;
}
