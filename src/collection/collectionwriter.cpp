/*
 * Writes a collection folder through a staging folder. Begin resolves the target, finishes
 * leftovers of a killed build, checks that the target may be replaced and creates an empty staging
 * folder beside it. Begin must come first, because WriteFile and WriteFileBy put their files under
 * staging_. Each file goes through ReplaceFileBy, so it appears under its name only once it is
 * complete. Finish writes the build stamp last and installs the staging folder. The destructor
 * deletes the staging folder unless Finish succeeded.
 */
#include "collection/collectionwriter.h"

#include <fstream>
#include <system_error>

#include "collection/manifest.h"
#include "collection/replace.h"
#include "index/buildstamp.h"

namespace fs = std::filesystem;

bool ReplaceFileBy(const fs::path& path,
                   const std::function<bool(const fs::path& part, std::string& error)>& write,
                   std::string& error) {
  // For "qel.dir" the writer receives "qel.dir.part" in the same folder, so the rename stays
  // within one directory.
  fs::path part = path;
  part += ".part";
  std::error_code ec;
  if (!write(part, error)) {
    // A failed removal is ignored; the writer's own reason is the one reported.
    fs::remove(part, ec);
    return false;
  }
  fs::rename(part, path, ec);
  if (ec) {
    error = "cannot replace " + path.string() + ": " + ec.message();
    fs::remove(part, ec);
    return false;
  }
  return true;
}

bool ReplaceFileWith(const fs::path& path, std::string_view bytes, std::string& error) {
  return ReplaceFileBy(
      path,
      [bytes](const fs::path& part, std::string& why) {
        // trunc overwrites a ".part" file left by an earlier run.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer before the state is checked, so a write error on flush also
        // counts as failure.
        out.close();
        if (!out) why = "cannot write " + part.string();
        return static_cast<bool>(out);
      },
      error);
}

std::string FormatStampText(PositionRule rule) {
  // With version 8 this begins "format 8\n", followed by the positions rule's line.
  return "format " + std::to_string(kCollectionFormatVersion) + "\n" + PositionStampLine(rule);
}

CollectionWriter::~CollectionWriter() {
  std::error_code ec;
  // finished_ is set only after InstallStaged succeeds, so a failure at any earlier step leaves
  // the staging folder to be removed here.
  if (!finished_ && !staging_.empty()) fs::remove_all(staging_, ec);
}

bool CollectionWriter::Begin(const fs::path& outDir, std::string& error) {
  // The folder as one name (no trailing separator), so that its staging
  // and old folders lie beside it.
  target_ = fs::absolute(outDir).lexically_normal();
  // A path such as "/data/out/" keeps an empty file name after normalising; taking its parent
  // gives "/data/out", whose parent then holds the staging folder.
  if (!target_.has_filename()) target_ = target_.parent_path();
  std::error_code ec;
  if (!RecoverTarget(target_, error) || !CheckReplaceable(target_, error)) return false;
  if (!target_.parent_path().empty()) {
    fs::create_directories(target_.parent_path(), ec);
    if (ec) {
      error = "cannot create " + target_.parent_path().string() + ": " + ec.message();
      return false;
    }
  }
  staging_ = StagingFolder(target_);
  // Removes a staging folder left by an earlier build, so the new one starts empty. On success
  // create_directory clears ec, so only its own failure is reported.
  fs::remove_all(staging_, ec);
  fs::create_directory(staging_, ec);
  if (ec) {
    error = "cannot create " + staging_.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool CollectionWriter::WriteFile(std::string_view name, std::string_view bytes,
                                 std::string& error) {
  return ReplaceFileWith(staging_ / fs::path(name), bytes, error);
}

bool CollectionWriter::WriteFileBy(
    std::string_view name,
    const std::function<bool(const fs::path& part, std::string& error)>& write,
    std::string& error) {
  return ReplaceFileBy(staging_ / fs::path(name), write, error);
}

bool CollectionWriter::Finish(PositionRule rule, std::string& error) {
  // The stamp last: a staging folder that holds it is complete.
  std::string fileLines;
  // The file lines are gathered before the stamp is written, so the stamp never lists itself.
  if (!StampFolderFiles(staging_, fileLines, error)) return false;
  if (!WriteFile(kBuildStampName, FormatStampText(rule) + fileLines, error)) return false;
  if (!InstallStaged(target_, error)) return false;
  finished_ = true;
  return true;
}
