// CReaderSettings: what the reader keeps across restarts, in the program's
// settings store (organisation "Local AppWizard-Generated Applications",
// application appTitle), one section per subject. Window-free.
//
//   Reader/SearchRange   int: catalog record index of the search range, or
//                        -1 for the whole collection (*)
//   Reader/Keywords      string list: the last keywords searched, newest first
//   Reader/Bookmarks     string list: one bookmark per entry (bookmarks.h) (*)
//   Reader/Scopes        string list: the saved scopes, one per entry
//                        (searchscope.h) (*)
//   Reader/SearchScope   string: the name of the saved scope that is the
//                        search range, while SearchRange is -2 (*)
//   SplitterWnd/Panes_<level>  "<hiddenColumn> <pane 0> <hiddenRow> <pane 1>"
//                        (written by the splitter, read back here)
//   Window/Geometry      the main window's saved geometry (bytes)
//   Place/Record, Place/Page   the volume record and page shown last (*)
//   Place/Member               in a library, the folder of the member they
//                              belong to (*)
//   Search/Or, Search/Target, Search/Variants, Search/Keyword
//                        the search options and the keyword field's text
//   View/TextZoom        the reading view's text size, a factor
//   View/Vertical, View/Punctuation, View/Annotations
//                        the reading view's modes (readinglayers.h), booleans
//   Data/Collection      the collection folder picked with 開く…
//
// (*) These name catalog records and belong to one collection: while a
// collection key is set (CollectionKey, SetCurrentCollection) they are
// kept under "Collection-<key>/" with the same entry names, beside
// "Collection-<key>/Folder" (the folder, for people reading the file).
// The entries of other collections stay as they are and are not read;
// without a key the plain entries above are used.
//
// Every read of the place, the search options and the text size checks
// what it finds: a value of the wrong kind or outside its range reads as
// "not stored", never as a wrong place.
#pragma once

#include <memory>
#include <optional>

#include <QString>
#include <QStringList>

#include <QByteArray>
#include <QVariant>

#include "views/readinglayers.h"
#include "views/searchscope.h"

class QSettings;

// The pane sizes the splitter wrote; sizes are pixels, hidden is -1 or the
// index of the hidden column (row).
struct PaneSizes {
  int hiddenColumn = -1;
  int firstSize = 0;
  int hiddenRow = -1;
  int secondSize = 0;
};
// Parses "<hiddenColumn> <pane 0> <hiddenRow> <pane 1>": four decimal
// integers separated by single spaces, hidden values -1, 0 or 1, sizes
// from 0 to 100000. Anything else gives nothing.
std::optional<PaneSizes> ParsePaneSizes(const QString& text);

struct ReaderPlace {
  int record = 0;  // catalog record of the volume, > 0
  int page = 0;    // page number within it
  QString member;  // a library's member folder; empty in a plain collection
};

struct SearchOptions {
  bool orMode = false;  // "or" instead of "and"
  int target = 0;       // 0 all text, 1 main text, 2 annotations
  bool variants = false;
};

inline constexpr double kMinTextZoom = 0.5;
inline constexpr double kMaxTextZoom = 3.0;

// The key of the collection in folder: 16 hex digits of a hash of the
// folder's absolute path and the size and time of its catalog and store
// header files, so that a collection rebuilt in the same folder gets a new
// key. Empty for an empty folder.
QString CollectionKey(const QString& folder);

class CReaderSettings {
 public:
  // The collection that the collection-bound entries of every settings
  // object made afterwards belong to (a key of CollectionKey; empty: none).
  static void SetCurrentCollection(const QString& key, const QString& folder = QString());
  static QString CurrentCollection();
  // The settings group of a collection's entries: "Collection-<key>", or
  // empty for an empty key.
  static QString CollectionSection(const QString& key);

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

  // Entries that are no scope are skipped.
  std::vector<SearchScope> Scopes() const;
  void SetScopes(const std::vector<SearchScope>& scopes);
  QString RangeScope() const;
  void SetRangeScope(const QString& name);

  QStringList Keywords() const;
  void SetKeywords(const QStringList& keywords);

  QStringList Bookmarks() const;
  void SetBookmarks(const QStringList& bookmarks);

  std::optional<PaneSizes> Panes(int splitterLevel) const;

  QByteArray WindowGeometry() const;
  void SetWindowGeometry(const QByteArray& geometry);

  std::optional<ReaderPlace> Place() const;
  void SetPlace(const ReaderPlace& place);
  // The place belongs to one collection: opening another forgets it.
  void ForgetPlace();

  std::optional<SearchOptions> Search() const;
  void SetSearch(const SearchOptions& options);
  QString Keyword() const;
  void SetKeyword(const QString& keyword);

  // 1.0 when nothing (or nothing usable) is stored; otherwise within
  // kMinTextZoom ... kMaxTextZoom.
  double TextZoom() const;
  void SetTextZoom(double factor);

  // The defaults for what is not stored or not a boolean.
  ReadingLayers Layers() const;
  void SetLayers(const ReadingLayers& layers);

  QString CollectionFolder() const;
  void SetCollectionFolder(const QString& folder);

  QVariant Value(const QString& section, const QString& entry,
                 const QVariant& fallback = QVariant()) const;
  void SetValue(const QString& section, const QString& entry, const QVariant& value);

  // Writes what was set to the store now.
  void Sync();

 private:
  // A collection-bound entry under the current collection's group.
  QString Bound(const char* entry) const;
  // Writes the collection's folder beside its entries.
  void NoteFolder();

  std::unique_ptr<QSettings> settings_;
  QString collection_;  // the key taken when the object was made
};
