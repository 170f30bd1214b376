// Library: a folder of several collections read as one. The folder holds the
// library file "library.txt", which lists its members in library order, and
// one sub-folder per member, each a complete collection of its own (its own
// catalog, store, index sets and variant file). A plain collection folder
// opens as a library of one member, so that callers need one code path.
//
// The library file, UTF-8, lines ending in "\n" ("\r\n" is read too):
//
//   morvane-library VERSION
//   FOLDER<TAB>NAME
//   ...
//
// The first line names the format and its version. Each further line is one
// member: its folder's name inside the library folder (one path component:
// no '/', '\\' or ':', not "." or "..", no control character) and the name
// the member is shown by (not empty, no tab or control character). A folder
// is listed once. Blank lines are not allowed: the file is written by the
// builder, and a damaged file is reported rather than half-read.
//
// Versions:
//   1  (2026-12-16) the first form
// A file of a newer version than kLibraryFormatVersion is refused, naming
// both numbers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection.h"

inline constexpr char kLibraryFileName[] = "library.txt";
inline constexpr char kLibraryFormatName[] = "morvane-library";
inline constexpr int kLibraryFormatVersion = 1;
// A library file is a line per member; more than this is not a library file.
inline constexpr uint64_t kMostLibraryFileBytes = 16 << 20;

struct LibraryMember {
  std::string folder;  // UTF-8, one path component; empty for a plain collection
  std::string name;    // UTF-8, the name shown
};

enum class LibraryFailure {
  none,
  unreadableFile,  // the library file cannot be read
  damagedFile,     // the library file does not read (line, detail)
  newerFormat,     // the file's version is newer than this program reads
  missingMember,   // a member's folder is missing (member)
  memberFailed,    // a member does not open (member, collection); a
                   // missing or plain folder is told as a plain
                   // collection's failure (member empty)
};

struct LibraryError {
  LibraryFailure failure = LibraryFailure::none;
  std::string member;          // the member's folder name, with missingMember and memberFailed
  int line = 0;                // the library file's line, with damagedFile
  std::string detail;          // what is wrong, with damagedFile and unreadableFile
  int format = 0;              // the file's version, with newerFormat
  CollectionError collection;  // the member's own failure, with memberFailed
};

// "FILE: detail" style text for the tools. A plain collection's failure is
// told as DescribeCollectionError tells it.
std::string DescribeLibraryError(const std::filesystem::path& folder, const LibraryError& error);

// True for a name that may stand as a member's folder: one path component
// that leads nowhere outside the library folder.
bool IsMemberFolderName(std::string_view name);

// Reads a library file's text; false with damagedFile (the line) or
// newerFormat. A file listing no member reads as an empty library.
bool ParseLibraryText(std::string_view text, std::vector<LibraryMember>& members,
                      LibraryError& error);
// The library file's text for members (which must pass the checks above).
std::string LibraryText(const std::vector<LibraryMember>& members);

// True when folder holds a library file (and is to be opened as a library).
bool IsLibraryFolder(const std::filesystem::path& folder);

class Library {
 public:
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Opens the library in folder, or the plain collection in folder as a
  // library of one member, with the index set indexKind of every member.
  // False with Error() set (and nothing open) when the library file or any
  // member does not open.
  bool Open(const std::filesystem::path& folder, int indexKind = indexKindFull);
  // Another index set of every member.
  bool OpenSet(int indexKind);
  void Close();
  bool IsOpen() const { return !collections_.empty(); }

  const std::filesystem::path& Folder() const { return folder_; }
  const LibraryError& Error() const { return error_; }
  // True when the folder is a plain collection opened as one member.
  bool IsPlainCollection() const { return plain_; }

  std::size_t MemberCount() const { return members_.size(); }
  const LibraryMember& Member(std::size_t i) const { return members_[i]; }
  Collection& MemberCollection(std::size_t i) { return *collections_[i]; }
  const Collection& MemberCollection(std::size_t i) const { return *collections_[i]; }
  // The member whose folder is named folderName, or nullopt.
  std::optional<std::size_t> FindMember(std::string_view folderName) const;

 private:
  bool Fail(LibraryError error);

  std::filesystem::path folder_;
  bool plain_ = false;
  std::vector<LibraryMember> members_;
  std::vector<std::unique_ptr<Collection>> collections_;
  LibraryError error_;
};
