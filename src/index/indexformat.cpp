#include "index/indexformat.h"

namespace {

std::u16string_view SetSuffix(SearchTarget target) {
  switch (target) {
    case SearchTarget::annotations:
      return u"_desc";
    case SearchTarget::mainText:
      return u"_content";
    default:
      return u"";
  }
}

std::u16string_view SetEnding(SetFile file) {
  switch (file) {
    case SetFile::header:
      return u"-idx.h";
    case SetFile::postings:
      return u"-idx.m";
    case SetFile::pairHeader:
      return u"-pair.h";
    default:
      return u"-pair.m";
  }
}

std::filesystem::path SetPath(const std::filesystem::path& folder, std::u16string_view name,
                              int indexKind, SetFile file) {
  const SearchTarget target = TargetOfIndexKind(indexKind).value_or(SearchTarget::fullText);
  return folder / std::filesystem::path(SetFileName(name, target, file));
}

}  // namespace

std::u16string SetFileName(std::u16string_view name, SearchTarget target, SetFile file) {
  std::u16string fileName(name);
  fileName += SetSuffix(target);
  fileName += SetEnding(file);
  return fileName;
}

std::filesystem::path IndexHeaderPath(const std::filesystem::path& folder, std::u16string_view name,
                                      int indexKind) {
  return SetPath(folder, name, indexKind, SetFile::header);
}

std::filesystem::path IndexPostingsPath(const std::filesystem::path& folder,
                                        std::u16string_view name, int indexKind) {
  return SetPath(folder, name, indexKind, SetFile::postings);
}

std::filesystem::path PairHeaderPath(const std::filesystem::path& folder, std::u16string_view name,
                                     int indexKind) {
  return SetPath(folder, name, indexKind, SetFile::pairHeader);
}

std::filesystem::path PairPostingsPath(const std::filesystem::path& folder,
                                       std::u16string_view name, int indexKind) {
  return SetPath(folder, name, indexKind, SetFile::pairPostings);
}
