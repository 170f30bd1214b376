/*
 * Reads and writes the library file and opens a library as a list of Collections, one per member,
 * kept in the same order as members_. Open treats a folder without a library file as a plain
 * collection: a single member with an empty folder name. Otherwise it reads the file within a size
 * limit, parses it and opens each listed member, stopping at the first failure. Fail and Close
 * share one teardown, so a failed Open leaves nothing open. ParseLibraryText and LibraryText are
 * inverses for members that pass IsMemberFolderName and the name checks.
 */
#include "collection/library.h"

#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#include "file/utf8path.h"

namespace fs = std::filesystem;

namespace {

// Bytes from 0x80 up pass, so UTF-8 text beyond ASCII is allowed. A tab (0x09) counts as control.
bool HasControl(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

// The size is checked before reading, so a file over kMostLibraryFileBytes is refused without
// being loaded.
bool ReadSmallFile(const fs::path& file, std::string& bytes, std::string& why) {
  std::error_code ec;
  const uint64_t size = fs::file_size(file, ec);
  if (ec) {
    why = ec.message();
    return false;
  }
  if (size > kMostLibraryFileBytes) {
    why = "larger than " + std::to_string(kMostLibraryFileBytes) + " bytes";
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // A stream that failed without reaching end of file is reported as a read error.
  if (!in && !in.eof()) {
    why = "read error";
    return false;
  }
  return true;
}

}  // namespace

std::string DescribeLibraryError(const fs::path& folder, const LibraryError& error) {
  const std::string file = PathToUtf8(folder / kLibraryFileName);
  switch (error.failure) {
    case LibraryFailure::none:
      return {};
    case LibraryFailure::unreadableFile:
      return "cannot read the library file " + file + " (" + error.detail + ")";
    case LibraryFailure::damagedFile:
      return file + ":" + std::to_string(error.line) + ": " + error.detail;
    case LibraryFailure::newerFormat:
      return file + ": the library has format " + std::to_string(error.format) +
             "; this program reads format " + std::to_string(kLibraryFormatVersion) + " and older";
    case LibraryFailure::missingMember:
      // The member's path is built from the library folder and the member's folder name.
      return PathToUtf8(folder / PathFromUtf8(error.member)) + ": the library's member \"" +
             error.member + "\" is missing";
    case LibraryFailure::memberFailed:
      // An empty member name marks a plain collection, whose folder is the library folder itself,
      // so the collection's own wording is used unchanged.
      if (error.member.empty()) return DescribeCollectionError(folder, error.collection);
      return "the library's member \"" + error.member + "\" does not open: " +
             DescribeCollectionError(folder / PathFromUtf8(error.member), error.collection);
  }
  return {};
}

bool IsMemberFolderName(std::string_view name) {
  // "." and ".." would name the library folder or its parent, not a sub-folder.
  if (name.empty() || name == "." || name == "..") return false;
  if (HasControl(name)) return false;
  // '/' and '\\' separate components on one system or another, ':' makes a
  // drive or stream name on Windows: none of them may reach a path.
  return name.find_first_of("/\\:") == std::string_view::npos;
}

bool ParseLibraryText(std::string_view text, std::vector<LibraryMember>& members,
                      LibraryError& error) {
  members.clear();
  // Every damaged case clears members, so a false return never leaves part of the list.
  const auto fail = [&](int line, std::string detail) {
    members.clear();
    error = {};
    error.failure = LibraryFailure::damagedFile;
    error.line = line;
    error.detail = std::move(detail);
    return false;
  };
  if (text.empty()) return fail(1, "empty; a library file starts with \"morvane-library 1\"");
  if (!text.ends_with('\n')) {
    // Cut short: the last line may be a member's name cut in two.
    size_t lines = 1;
    for (const char c : text) lines += c == '\n';
    return fail(static_cast<int>(lines), "the file ends inside a line (cut short?)");
  }
  std::set<std::string, std::less<>> seen;
  int lineNumber = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Strips the CR of a "\r\n" ending.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (lineNumber == 1) {
      const std::string prefix = std::string(kLibraryFormatName) + " ";
      std::string_view version = line.substr(std::min(line.size(), prefix.size()));
      int format = 0;
      // At most 6 digits keep format below 1,000,000, so format * 10 cannot overflow int.
      bool digits = line.starts_with(prefix) && !version.empty() && version.size() <= 6;
      for (const char c : version) {
        if (c < '0' || c > '9') digits = false;
        if (digits) format = format * 10 + (c - '0');
      }
      // A version of "0", or a first line without the format name and a space, is not a library
      // file.
      if (!digits || format < 1) {
        return fail(1, "not a library file: the first line is to be \"morvane-library " +
                           std::to_string(kLibraryFormatVersion) + "\"");
      }
      // A well-formed version such as 12 above kLibraryFormatVersion 1 is reported as newerFormat
      // rather than damage.
      if (format > kLibraryFormatVersion) {
        members.clear();
        error = {};
        error.failure = LibraryFailure::newerFormat;
        error.format = format;
        return false;
      }
      continue;
    }
    const size_t tab = line.find('\t');
    // A blank line has no tab, so it fails here; blank lines are never skipped.
    if (tab == std::string_view::npos) {
      return fail(lineNumber, "a member line is FOLDER, a tab, NAME");
    }
    const std::string_view folder = line.substr(0, tab);
    // The name is everything after the first tab, so a second tab is caught by HasControl below.
    const std::string_view name = line.substr(tab + 1);
    if (!IsMemberFolderName(folder)) {
      return fail(lineNumber, "\"" + std::string(folder) +
                                  "\" is no member folder name (one name inside the library "
                                  "folder: no '/', '\\\\' or ':', not \".\" or \"..\")");
    }
    if (name.empty() || HasControl(name)) {
      return fail(lineNumber, "the member's name is empty or holds a tab or control character");
    }
    // seen rejects a folder listed twice, which would otherwise open the same collection as two
    // members.
    if (!seen.emplace(folder).second) {
      return fail(lineNumber, "the member \"" + std::string(folder) + "\" is listed twice");
    }
    members.push_back({std::string(folder), std::string(name)});
  }
  // A file holding only the first line returns true with no members; Open reports that case
  // itself.
  error = {};
  return true;
}

std::string LibraryText(const std::vector<LibraryMember>& members) {
  std::string text =
      std::string(kLibraryFormatName) + " " + std::to_string(kLibraryFormatVersion) + "\n";
  for (const LibraryMember& member : members) text += member.folder + "\t" + member.name + "\n";
  return text;
}

// Errors from the query leave the result false, so an unreachable library file makes the folder
// open as a plain collection.
bool IsLibraryFolder(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kLibraryFileName, ec);
}

// Close resets error_ first, so the error is stored afterwards.
bool Library::Fail(LibraryError error) {
  Close();
  error_ = std::move(error);
  return false;
}

bool Library::Open(const fs::path& folder, int indexKind) {
  Close();
  folder_ = folder;
  std::error_code ec;
  if (!IsLibraryFolder(folder)) {
    // A plain collection: one member named after its folder.
    auto collection = std::make_unique<Collection>();
    if (!collection->Open(folder, indexKind)) {
      LibraryError error;
      error.failure = LibraryFailure::memberFailed;
      error.collection = collection->Error();
      return Fail(std::move(error));
    }
    plain_ = true;
    // For "books/lib/" the file name is empty, so the parent's file name "lib" becomes the shown
    // name.
    const fs::path name =
        folder.has_filename() ? folder.filename() : folder.parent_path().filename();
    // The empty folder name is how DescribeLibraryError and FindMember tell the plain case apart.
    members_.push_back({std::string(), PathToUtf8(name)});
    collections_.push_back(std::move(collection));
    return true;
  }
  std::string bytes, why;
  if (!ReadSmallFile(folder / kLibraryFileName, bytes, why)) {
    LibraryError error;
    error.failure = LibraryFailure::unreadableFile;
    error.detail = why;
    return Fail(std::move(error));
  }
  std::vector<LibraryMember> members;
  if (LibraryError error; !ParseLibraryText(bytes, members, error)) return Fail(std::move(error));
  if (members.empty()) {
    LibraryError error;
    error.failure = LibraryFailure::damagedFile;
    error.line = 1;
    error.detail = "the library lists no member";
    return Fail(std::move(error));
  }
  // Members open in library order; the first that is missing or fails stops Open and closes those
  // already opened.
  for (const LibraryMember& member : members) {
    const fs::path memberFolder = folder / PathFromUtf8(member.folder);
    LibraryError error;
    error.member = member.folder;
    // A missing folder is told apart here, before Collection::Open would report it as
    // missingFolder.
    if (!fs::exists(memberFolder, ec)) {
      error.failure = LibraryFailure::missingMember;
      return Fail(std::move(error));
    }
    auto collection = std::make_unique<Collection>();
    if (!collection->Open(memberFolder, indexKind)) {
      error.failure = LibraryFailure::memberFailed;
      error.collection = collection->Error();
      return Fail(std::move(error));
    }
    collections_.push_back(std::move(collection));
  }
  // members_ is set only after every member opened, so it always matches collections_ one to one.
  members_ = std::move(members);
  return true;
}

bool Library::OpenSet(int indexKind) {
  // Stops at the first member that fails; members before it stay on the new set.
  for (size_t i = 0; i < collections_.size(); ++i) {
    if (!collections_[i]->OpenSet(indexKind)) {
      LibraryError error;
      error.failure = LibraryFailure::memberFailed;
      error.member = members_[i].folder;
      error.collection = collections_[i]->Error();
      error_ = std::move(error);
      return false;
    }
  }
  error_ = {};
  return true;
}

void Library::Close() {
  collections_.clear();
  members_.clear();
  plain_ = false;
  error_ = {};
}

std::optional<size_t> Library::FindMember(std::string_view folderName) const {
  for (size_t i = 0; i < members_.size(); ++i) {
    // A plain collection's member has the empty folder name, so FindMember("") returns 0 for it.
    if (members_[i].folder == folderName) return i;
  }
  return std::nullopt;
}
