// Writing a collection folder: every file goes into a staging folder beside
// the target first, the build stamp last, and the complete staging folder
// then takes the target's place in one step (collection/replace.h). A build
// that stops part-way leaves the previous collection as it was.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "index/positions.h"

// Writes a file by writing path + ".part" and renaming it over path once it
// is complete; write receives the ".part" path. False with the reason (the
// ".part" file is removed then).
bool ReplaceFileBy(
    const std::filesystem::path& path,
    const std::function<bool(const std::filesystem::path& part, std::string& error)>& write,
    std::string& error);
// The same with the file's bytes.
bool ReplaceFileWith(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// The first lines of the build stamp: "format N" (kCollectionFormatVersion)
// and the positions rule.
std::string FormatStampText(PositionRule rule = PositionRule::sections);

class CollectionWriter {
 public:
  CollectionWriter() = default;
  // An unfinished staging folder is removed with its files.
  ~CollectionWriter();
  CollectionWriter(const CollectionWriter&) = delete;
  CollectionWriter& operator=(const CollectionWriter&) = delete;

  // Finishes what a killed build left beside outDir, checks that outDir may
  // be replaced and creates an empty staging folder. False with the reason.
  bool Begin(const std::filesystem::path& outDir, std::string& error);
  // The folder the collection ends up in, and the one it is written to.
  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& Staging() const { return staging_; }

  // A file of the staging folder, written whole and then renamed into place.
  bool WriteFile(std::string_view name, std::string_view bytes, std::string& error);
  bool WriteFileBy(
      std::string_view name,
      const std::function<bool(const std::filesystem::path& part, std::string& error)>& write,
      std::string& error);

  // Stamps the staging folder (format, positions rule, every file's size and
  // checksum) and puts it in the target's place.
  bool Finish(PositionRule rule, std::string& error);

 private:
  std::filesystem::path target_;
  std::filesystem::path staging_;
  bool finished_ = false;
};
