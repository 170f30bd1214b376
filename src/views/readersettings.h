// CReaderSettings: what the reader keeps across restarts, in the program's
// settings store (organisation "Local AppWizard-Generated Applications",
// application appTitle; section "Reader"). Window-free.
//
//   Reader/SearchRange   int: catalog record index of the search range, or
//                        -1 for the whole collection
//   Reader/Keywords      string list: the last keywords searched, newest first
//   Reader/Bookmarks     string list: one bookmark per entry (bookmarks.h)
#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

class QSettings;

class CReaderSettings {
 public:
  // The program's settings store.
  CReaderSettings();
  // An INI file instead (tests).
  explicit CReaderSettings(const QString& iniFile);
  ~CReaderSettings();
  CReaderSettings(const CReaderSettings&) = delete;
  CReaderSettings& operator=(const CReaderSettings&) = delete;

  // nullopt when none is kept or the kept value is not a number.
  std::optional<int> SearchRange() const;
  void SetSearchRange(int record);

  QStringList Keywords() const;
  void SetKeywords(const QStringList& keywords);

  QStringList Bookmarks() const;
  void SetBookmarks(const QStringList& bookmarks);

 private:
  std::unique_ptr<QSettings> settings_;
};
