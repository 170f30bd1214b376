/*
 * Builds the names and paths of an index set's four files by joining a base name, a suffix chosen
 * by search target and an ending chosen by file kind. Each public path function passes its SetFile
 * to one shared helper, which first maps indexKind to a target.
 */
#include "index/indexformat.h"

#include <iterator>

namespace {

// By SearchTarget and by SetFile, in their order.
constexpr std::u16string_view kSetSuffixes[] = {u"", u"_content", u"_desc"};
constexpr std::u16string_view kSetEndings[] = {u"-idx.h", u"-idx.m", u"-pair.h", u"-pair.m"};
// Indexing kSetSuffixes by a SearchTarget stays in range only while the table has one entry per
// target.
static_assert(std::size(kSetSuffixes) == std::size(kSearchTargets));

std::filesystem::path SetPath(const std::filesystem::path& folder, std::u16string_view name,
                              int indexKind, SetFile file) {
  // An indexKind outside 0..2 falls back to the full-text set, so kind 7 gets the empty suffix.
  const SearchTarget target = TargetOfIndexKind(indexKind).value_or(SearchTarget::fullText);
  return folder / std::filesystem::path(SetFileName(name, target, file));
}

}  // namespace

std::u16string SetFileName(std::u16string_view name, SearchTarget target, SetFile file) {
  std::u16string fileName(name);
  // Annotations is the third enumerator, so name "Index" with SetFile::header gives
  // "Index_desc-idx.h".
  fileName += kSetSuffixes[static_cast<size_t>(target)];
  fileName += kSetEndings[static_cast<size_t>(file)];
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
