// Replacing a collection folder as one step.
//
// A build writes the new collection into the sibling folder TARGET.new, the
// format stamp (morvane-build.txt) last: a staging folder holding the stamp
// is complete. It then takes the place of TARGET:
//
//   exchange      TARGET.new and TARGET swap places in one rename (Linux
//                 renameat2 RENAME_EXCHANGE); TARGET.new now holds the old
//                 collection. Where the file system cannot exchange (and on
//                 Windows) two renames take its place:
//   moveOldAside  TARGET -> TARGET.old-N
//   moveNewIn     TARGET.new -> TARGET
//   retireOld     the old collection -> TARGET.old-N (after an exchange)
//   removeOld     TARGET.old-N is removed, unless a reader still holds it
//                 (see CFolder): then it stays until a later build finds it
//                 unused. A reader that holds it keeps reading the complete
//                 old collection.
//
// A build killed at any point leaves TARGET as the complete old or the
// complete new collection, except between moveOldAside and moveNewIn of the
// two-rename path, where TARGET is missing and both complete collections lie
// beside it. RecoverTarget, run at the start of every build, finishes what a
// killed build left: it moves a complete TARGET.new in when TARGET is
// missing (or else TARGET.old-N back), and removes every other staging or
// old folder that no reader holds.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

enum class ReplaceStep { exchange, moveOldAside, moveNewIn, retireOld, removeOld };

struct ReplaceOptions {
  // Off: the two-rename path, as on Windows (tests take it on Linux too).
  bool useExchange = true;
  // Called before each step; tests stop a replacement there to stand for a
  // kill (by throwing), so nothing after it runs, cleanup included.
  std::function<void(ReplaceStep)> beforeStep;
};

std::filesystem::path StagingFolder(const std::filesystem::path& target);
// Whether a folder holds a complete collection (the builder's stamp).
bool IsCompleteCollection(const std::filesystem::path& folder);

// Finishes or undoes what a killed build left beside target; false with a
// message when it cannot.
bool RecoverTarget(const std::filesystem::path& target, std::string& error);
// Whether target may be replaced: it is missing, empty, or holds nothing but
// the files of a collection. False with a message naming what is in the way.
bool CheckReplaceable(const std::filesystem::path& target, std::string& error);
// Puts the complete staging folder in target's place as described above.
bool InstallStaged(const std::filesystem::path& target, std::string& error,
                   const ReplaceOptions& options = {});
