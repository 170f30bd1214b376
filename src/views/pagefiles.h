// The temporary page files the reading view shows: "windows.html" (a catalog
// page) and "windows1.html" / "windows2.html" (search result pages, used in
// turn). They live in a private folder (owner-only permissions) created at
// start-up and removed with everything in it when the object goes away:
//
//   <private folder>/Back.gif          the left cell's background picture
//   <private folder>/pages/windows.html, windows1.html, windows2.html
//
// so that "../Back.gif" in a page resolves to our picture. The folder also
// holds "owner.lock", a lock file held while the program runs: a folder
// left by a run that crashed (its lock's process is gone) is removed at
// the next start (RemoveLeftovers).
#pragma once

#include <memory>
#include <string>

#include <QString>

#include "views/searchlogic.h"

class QLockFile;
class QTemporaryDir;

class CPageFiles {
 public:
  using PageFile = ReaderPageFile;
  static constexpr PageFile kCatalogPage = kCatalogPageFile;
  static constexpr PageFile kResultPage1 = kResultPageFile1;
  static constexpr PageFile kResultPage2 = kResultPageFile2;

  // backGifSource: a Back.gif to copy (the collection's own); when it does
  // not exist, the program's own picture is used.
  explicit CPageFiles(const QString& backGifSource);
  ~CPageFiles();
  CPageFiles(const CPageFiles&) = delete;
  CPageFiles& operator=(const CPageFiles&) = delete;

  bool IsValid() const;
  QString Folder() const;  // the private folder, empty when not created
  QString Path(PageFile which) const;

  // Creates or truncates the file and writes the bytes unchanged; false when
  // the file cannot be written.
  bool Write(PageFile which, const std::string& bytes) const;

  // Deletes the folder and everything in it (also done by the destructor).
  void Remove();

  // Removes the page folders ("morvane-reader-*") in tempFolder that the
  // current user owns and no running program holds: their lock is stale,
  // or, made before the lock file existed, they are older than a day.
  // keep is never removed. Returns how many were removed.
  static int RemoveLeftovers(const QString& tempFolder, const QString& keep);

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<QLockFile> lock_;
};
