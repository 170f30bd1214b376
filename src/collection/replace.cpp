#include "collection/replace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "collection/manifest.h"

namespace fs = std::filesystem;

namespace {

constexpr char kStagingSuffix[] = ".new";
constexpr char kOldSuffix[] = ".old-";

// The files a collection folder may hold; anything else in a folder to be
// replaced belongs to someone else and stops the build.
bool IsCollectionEntry(const fs::path& name) {
  static const std::set<std::string> kNames = [] {
    std::set<std::string> names;
    for (std::string& file : CollectionFileNames()) names.insert(std::move(file));
    names.insert(".prepared");   // scripts/prepare-demo's record of its inputs
    names.insert("build.part");  // the staging folder of earlier builders
    return names;
  }();
  const std::string text = name.string();
  if (kNames.count(text) != 0) return true;
  // A file an earlier builder was writing when it stopped.
  return text.size() > 5 && text.compare(text.size() - 5, 5, ".part") == 0;
}

std::string Describe(const std::error_code& ec) { return ec.message(); }

fs::path Sibling(const fs::path& target, const std::string& suffix) {
  fs::path path = target;
  path += suffix;
  return path;
}

// The old-collection folders beside target, TARGET.old-N, by ascending N
// (a later build numbers its old folder above every one left).
std::vector<fs::path> OldFolders(const fs::path& target) {
  std::vector<std::pair<unsigned long, fs::path>> found;
  const std::string prefix = target.filename().string() + kOldSuffix;
  std::error_code ec;
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (const fs::directory_entry& entry : fs::directory_iterator(parent, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string digits = name.substr(prefix.size());
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 9) continue;
    found.emplace_back(std::stoul(digits), entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> paths;
  for (auto& [number, path] : found) paths.push_back(std::move(path));
  return paths;
}

fs::path FreeOldName(const fs::path& target) {
  const std::vector<fs::path> old = OldFolders(target);
  unsigned long next = 1;
  if (!old.empty()) {
    const std::string name = old.back().filename().string();
    next = std::stoul(name.substr(name.rfind('-') + 1)) + 1;
  }
  return Sibling(target, kOldSuffix + std::to_string(next));
}

// Removes a folder no reader holds. A reader holds a collection folder with a
// shared lock (CFolder); the exclusive lock taken here, kept while the folder
// is removed, also keeps new readers from starting on it. False (and the
// folder left as it is) when a reader holds it or it cannot be removed.
bool RemoveUnused(const fs::path& folder) {
  std::error_code ec;
#ifndef _WIN32
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;  // in use
  }
  fs::remove_all(folder, ec);
  if (fd >= 0) ::close(fd);
#else
  // A folder a reader holds cannot be removed here: removal fails on it.
  fs::remove_all(folder, ec);
#endif
  return !ec;
}

// One rename of a folder into a place that is free.
bool Rename(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) {
    error = "cannot rename " + from.string() + " to " + to.string() + ": " + Describe(ec);
#ifdef _WIN32
    error += " (is the collection open in a reader? close it and build again)";
#endif
    return false;
  }
  return true;
}

// Exchanges two folders in one step. False with errno-style text in error,
// and exchangeUnsupported set when the file system or platform cannot.
bool Exchange(const fs::path& a, const fs::path& b, bool& exchangeUnsupported, std::string& error) {
  exchangeUnsupported = false;
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  const int code = errno;
  exchangeUnsupported = code == EINVAL || code == ENOSYS || code == ENOTSUP;
  error = "cannot exchange " + a.string() + " and " + b.string() + ": " + std::strerror(code);
  return false;
#else
  (void)a;
  (void)b;
  exchangeUnsupported = true;
  error = "folders cannot be exchanged here";
  return false;
#endif
}

void Before(const ReplaceOptions& options, ReplaceStep step) {
  if (options.beforeStep) options.beforeStep(step);
}

}  // namespace

fs::path StagingFolder(const fs::path& target) { return Sibling(target, kStagingSuffix); }

bool IsCompleteCollection(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / kBuildStampName, ec);
}

bool RecoverTarget(const fs::path& target, std::string& error) {
  std::error_code ec;
  const fs::path staging = StagingFolder(target);
  const bool targetExists = fs::exists(fs::symlink_status(target, ec));
  const bool stagingExists = fs::exists(fs::symlink_status(staging, ec));

  // Killed between the two renames: the new collection goes in if it is
  // complete, or else the old one back.
  if (!targetExists) {
    if (stagingExists && IsCompleteCollection(staging)) {
      if (!Rename(staging, target, error)) return false;
    } else {
      // The newest old folder is the one the killed build moved aside.
      const std::vector<fs::path> old = OldFolders(target);
      if (!old.empty() && !Rename(old.back(), target, error)) return false;
    }
  }

  // Whatever else is left is never part of the collection: a staging folder
  // of a killed build (complete or not; after an exchange it holds the old
  // collection) and old collections no reader holds any more.
  if (fs::exists(fs::symlink_status(staging, ec)) && !RemoveUnused(staging)) {
    const fs::path old = FreeOldName(target);
    if (!Rename(staging, old, error)) return false;
  }
  for (const fs::path& old : OldFolders(target)) RemoveUnused(old);
  return true;
}

bool CheckReplaceable(const fs::path& target, std::string& error) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(target, ec);
  if (!fs::exists(status)) return true;
  if (!fs::is_directory(status)) {
    error = target.string() + " exists and is not a folder";
    return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(target, ec)) {
    if (!IsCollectionEntry(entry.path().filename())) {
      error = target.string() + " holds " + entry.path().filename().string() +
              ", which is not part of a collection; the build replaces the whole folder, so "
              "give a new or empty folder, or a collection folder";
      return false;
    }
  }
  if (ec) {
    error = "cannot list " + target.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool InstallStaged(const fs::path& target, std::string& error, const ReplaceOptions& options) {
  const fs::path staging = StagingFolder(target);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(target, ec))) {
    Before(options, ReplaceStep::moveNewIn);
    return Rename(staging, target, error);
  }

  fs::path old;
  bool exchanged = false;
  if (options.useExchange) {
    bool unsupported = false;
    Before(options, ReplaceStep::exchange);
    exchanged = Exchange(staging, target, unsupported, error);
    if (!exchanged && !unsupported) return false;
  }
  if (exchanged) {
    // The new collection is in place; the old one is only moved out of the
    // staging name, and a failure here is left to the next build's recovery.
    old = FreeOldName(target);
    Before(options, ReplaceStep::retireOld);
    if (!Rename(staging, old, error)) {
      error.clear();
      return true;
    }
  } else {
    old = FreeOldName(target);
    Before(options, ReplaceStep::moveOldAside);
    if (!Rename(target, old, error)) return false;
    Before(options, ReplaceStep::moveNewIn);
    if (!Rename(staging, target, error)) {
      std::string ignored;
      Rename(old, target, ignored);  // the old collection back in its place
      return false;
    }
  }
  Before(options, ReplaceStep::removeOld);
  RemoveUnused(old);  // a reader may hold it; a later build removes it then
  error.clear();
  return true;
}
