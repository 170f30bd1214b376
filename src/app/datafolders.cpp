/*
 * Builds the ordered list of folders where a collection may be found, probes each one by opening
 * it into a Library, and turns any failure into the Japanese sentence shown to the user.
 * CollectionCandidates feeds ChooseCollection, which records one DataProbe per folder tried and
 * stops at the first that opens. DescribeFailedSearch then pairs candidates with probes by their
 * index. The overloads that take a Library leave the chosen folder open in the caller's Library,
 * while the others use a local one that is gone on return. ProgramFileFolders and FindProgramFile
 * run a separate, similar search for the program's own files.
 */
#include "app/datafolders.h"

#include <system_error>

#include "collection/collection.h"

namespace fs = std::filesystem;

namespace {

// fs::equivalent reports false, with an error, when either path does not exist, so the lexical
// comparison still matches two spellings of a missing folder, e.g. "a/./b" and "a/b".
bool SameFolder(const fs::path& a, const fs::path& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return a.lexically_normal() == b.lexically_normal();
}

// The earlier entry keeps its place and origin, so a folder given with --data that is also the
// remembered one is listed once, as --data.
void Add(std::vector<DataCandidate>& list, const fs::path& folder, const char* origin) {
  if (folder.empty()) return;
  for (const DataCandidate& known : list) {
    if (SameFolder(known.folder, folder)) return;
  }
  list.push_back({folder, origin});
}

}  // namespace

std::vector<DataCandidate> CollectionCandidates(const fs::path& dataOption,
                                                const fs::path& remembered,
                                                const fs::path& programFolder,
                                                const fs::path& userDataHome,
                                                const fs::path& sourceFolder) {
  std::vector<DataCandidate> list;
  Add(list, dataOption, "--data");
  Add(list, remembered, "「開く…」で選んだフォルダ");
  Add(list, programFolder, "プログラムのフォルダ");
  // The subfolders are appended only to a known base; an empty base would otherwise become the
  // relative path "morvane/collection" and be probed against the working directory.
  if (!userDataHome.empty())
    Add(list, userDataHome / "morvane" / "collection", "ユーザーのデータフォルダ");
  if (!sourceFolder.empty()) Add(list, sourceFolder / "demo" / "collection", "ソースのデモ集");
  return list;
}

// CollectionFailure::none gives an empty string, which DataProbe takes to mean the folder opens.
// The trailing return covers a value that matches no case.
std::string CollectionFailureReason(const CollectionError& error) {
  switch (error.failure) {
    case CollectionFailure::none:
      return {};
    case CollectionFailure::missingFolder:
      return "フォルダがありません";
    case CollectionFailure::notAFolder:
      return "フォルダではありません";
    case CollectionFailure::missingCatalog:
      return std::string("目録ファイル ") + kCatalogFileName + " がありません";
    case CollectionFailure::unreadableCatalog:
      return std::string("目録ファイル ") + kCatalogFileName + " を読めません";
    case CollectionFailure::unopenedIndex:
      // The detail is added in full-width parentheses only when the index reported one, e.g.
      // detail "x" gives 索引を開けません（x）.
      return "索引を開けません" +
             (error.detail.empty() ? std::string() : "（" + error.detail + "）");
    case CollectionFailure::newerFormat:
      return "データ集の形式 " + std::to_string(error.format) + " はこのプログラムが読める形式 " +
             std::to_string(kCollectionFormatVersion) + " より新しいものです";
  }
  return {};
}

std::string LibraryFailureReason(const LibraryError& error) {
  switch (error.failure) {
    case LibraryFailure::none:
      return {};
    case LibraryFailure::unreadableFile:
      return std::string("書庫ファイル ") + kLibraryFileName + " を読めません";
    case LibraryFailure::damagedFile:
      return std::string("書庫ファイル ") + kLibraryFileName + " の " + std::to_string(error.line) +
             " 行目が壊れています（" + error.detail + "）";
    case LibraryFailure::newerFormat:
      return std::string("書庫ファイルの形式 ") + std::to_string(error.format) +
             " はこのプログラムが読める形式 " + std::to_string(kLibraryFormatVersion) +
             " より新しいものです";
    case LibraryFailure::missingMember:
      return "書庫のデータ集 " + error.member + " のフォルダがありません";
    case LibraryFailure::memberFailed:
      // With no member name there is nothing to prefix, so the reason reads as it would for a
      // single collection.
      if (error.member.empty()) return CollectionFailureReason(error.collection);
      return "書庫のデータ集 " + error.member + "：" + CollectionFailureReason(error.collection);
  }
  return {};
}

DataProbe ProbeCollection(Library& library, const fs::path& folder) {
  // Library::Open decides the outcome; on failure its Error() becomes the reason that
  // DescribeFailedSearch or DescribeUnopenedFolder later shows.
  if (!library.Open(folder)) return {false, LibraryFailureReason(library.Error())};
  return {true, {}};
}

DataProbe ProbeCollection(const fs::path& folder) {
  Library library;
  return ProbeCollection(library, folder);
}

DataChoice ChooseCollection(const std::vector<DataCandidate>& candidates) {
  Library library;
  return ChooseCollection(candidates, library);
}

// One library is reused for every candidate, so the last Open decides what it holds: the loop
// stops at the first success, which leaves the chosen folder open. probes therefore covers the
// folders tried up to and including the chosen one. For example, with three candidates where the
// second opens, probes has two entries and chosen is 1.
DataChoice ChooseCollection(const std::vector<DataCandidate>& candidates, Library& library) {
  DataChoice choice;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    choice.probes.push_back(ProbeCollection(library, candidates[i].folder));
    if (choice.probes.back().opens) {
      choice.chosen = static_cast<int>(i);
      break;
    }
  }
  return choice;
}

std::string DescribeFailedSearch(const std::vector<DataCandidate>& candidates,
                                 const DataChoice& choice) {
  std::string text = "データ集が見つかりませんでした。次のフォルダを調べました：\n";
  // Both sizes bound the loop because probes can be shorter than candidates; each line pairs the
  // candidate and the probe of the same index.
  for (std::size_t i = 0; i < choice.probes.size() && i < candidates.size(); ++i) {
    text += "・" + candidates[i].origin + "： " + candidates[i].folder.string() + " — " +
            choice.probes[i].reason + "\n";
  }
  text += "「ファイル」→「開く…」でデータ集のフォルダを選んでください。";
  return text;
}

std::string DescribeUnopenedFolder(const fs::path& folder, const DataProbe& probe) {
  return "データ集を開けませんでした。\n" + folder.string() + "\n理由：" + probe.reason +
         "\n「ファイル」→「開く…」でデータ集のフォルダを選んでください。";
}

// The order matters because FindProgramFile returns from the first folder that holds the file: a
// file beside the program wins over the share folder, and both win over the source checkout. For a
// program in /usr/bin the second folder normalizes to /usr/share/morvane.
std::vector<fs::path> ProgramFileFolders(const fs::path& programFolder,
                                         const fs::path& sourceFolder) {
  std::vector<fs::path> folders;
  if (!programFolder.empty()) {
    folders.push_back(programFolder);
    folders.push_back((programFolder / ".." / "share" / "morvane").lexically_normal());
  }
  if (!sourceFolder.empty()) {
    folders.push_back(sourceFolder / "src" / "resources");
    folders.push_back(sourceFolder / "src" / "resources" / "art");
  }
  return folders;
}

fs::path FindProgramFile(const fs::path& programFolder, const fs::path& sourceFolder,
                         const fs::path& relativePath) {
  for (const fs::path& folder : ProgramFileFolders(programFolder, sourceFolder)) {
    // The error_code form keeps a missing or unreadable folder from throwing; is_regular_file is
    // then false and the next folder is tried.
    std::error_code error;
    const fs::path candidate = folder / relativePath;
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}
