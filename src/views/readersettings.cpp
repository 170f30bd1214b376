/*
 * Reads and writes the reader's saved settings through QSettings, either the platform store or a
 * given INI file. Search range, scopes, range scope, bookmarks and place are bound to the current
 * collection through a "Collection-<key>" section. Their setters, except ForgetPlace, also record
 * that collection's folder. Keywords, panes, window, search options, zoom, layers and the
 * collection folder are global. The current key and folder live in two function statics that
 * SetCurrentCollection sets. Each object copies the key when it is built, so the collection must
 * be set before the object is made. Stored values are checked on reading, and a bad one gives
 * nothing or a default.
 */
#include "views/readersettings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "collection/manifest.h"
#include "support/titles.h"

namespace {
constexpr char kSearchRangeKey[] = "Reader/SearchRange";
constexpr char kKeywordsKey[] = "Reader/Keywords";
constexpr char kScopesKey[] = "Reader/Scopes";
constexpr char kRangeScopeKey[] = "Reader/SearchScope";
constexpr char kBookmarksKey[] = "Reader/Bookmarks";
constexpr char kPlaceRecordKey[] = "Place/Record";
constexpr char kPlacePageKey[] = "Place/Page";
constexpr char kPlaceMemberKey[] = "Place/Member";

// Shared by every CReaderSettings object and changed only by SetCurrentCollection.
QString& CurrentKey() {
  static QString key;
  return key;
}
QString& CurrentFolder() {
  static QString folder;
  return folder;
}
// The largest size ParsePaneSizes accepts for either size field.
constexpr int kMaxPaneSize = 100000;
// Longer keywords are cut to this length when written, and read back as empty.
constexpr int kMaxKeywordLength = 1000;

// A whole number from a stored value, or nothing when it is not one.
std::optional<int> IntOf(const QVariant& value) {
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  // Going through text accepts both stored ints and numeric strings. "12a" fails.
  const int number = value.toString().toInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

std::optional<bool> BoolOf(const QVariant& value) {
  const QString text = value.toString();
  // Only "true"/"1" and "false"/"0" are read. Anything else, including a missing key, gives
  // nothing.
  if (text == QLatin1String("true") || text == QLatin1String("1")) return true;
  if (text == QLatin1String("false") || text == QLatin1String("0")) return false;
  return std::nullopt;
}

}  // namespace

std::optional<PaneSizes> ParsePaneSizes(const QString& text) {
  // Exactly four parts, such as "0 -1 200 300". A double space makes an empty part, which toInt
  // rejects.
  const QStringList parts = text.split(QLatin1Char(' '));
  if (parts.size() != 4) return std::nullopt;
  int numbers[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    numbers[i] = parts[i].toInt(&ok);
    // toInt would accept a leading '+', so it is refused here explicitly.
    if (!ok || parts[i].startsWith(QLatin1Char('+'))) return std::nullopt;
  }
  PaneSizes sizes{numbers[0], numbers[1], numbers[2], numbers[3]};
  auto hiddenOk = [](int hidden) { return hidden >= -1 && hidden <= 1; };
  auto sizeOk = [](int size) { return size >= 0 && size <= kMaxPaneSize; };
  if (!hiddenOk(sizes.hiddenColumn) || !hiddenOk(sizes.hiddenRow) || !sizeOk(sizes.firstSize) ||
      !sizeOk(sizes.secondSize)) {
    return std::nullopt;
  }
  return sizes;
}

QString CollectionKey(const QString& folder) {
  if (folder.isEmpty()) return QString();
  // The identity is the absolute path plus the size and modification time (ms) of the catalog and
  // store header files. Moving the folder or rewriting either file gives a new key.
  QByteArray identity = QDir(folder).absolutePath().toUtf8();
  for (const std::string& name : {std::string(kCatalogFileName), StoreHeaderFileName()}) {
    const QFileInfo file(QDir(folder).filePath(QString::fromStdString(name)));
    identity += '\n' + QByteArray::number(file.size()) + ' ' +
                QByteArray::number(file.lastModified().toMSecsSinceEpoch());
  }
  // The key is the first 16 hex digits of the SHA-256 of that identity.
  return QString::fromLatin1(
      QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(16));
}

void CReaderSettings::SetCurrentCollection(const QString& key, const QString& folder) {
  CurrentKey() = key;
  CurrentFolder() = folder;
}

QString CReaderSettings::CurrentCollection() { return CurrentKey(); }

QString CReaderSettings::CollectionSection(const QString& key) {
  return key.isEmpty() ? QString() : QStringLiteral("Collection-") + key;
}

CReaderSettings::CReaderSettings()
    : settings_(std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganization),
                                            QString::fromLatin1(kAppTitle))),
      collection_(CurrentKey()) {}

CReaderSettings::CReaderSettings(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)),
      collection_(CurrentKey()) {}

// With key "ab12", kSearchRangeKey becomes "Collection-ab12/Reader/SearchRange". With no key, the
// plain entry is used.
QString CReaderSettings::Bound(const char* entry) const {
  if (collection_.isEmpty()) return QString::fromLatin1(entry);
  return CollectionSection(collection_) + QLatin1Char('/') + QString::fromLatin1(entry);
}

CReaderSettings::~CReaderSettings() = default;

std::optional<int> CReaderSettings::SearchRange() const {
  bool ok = false;
  // A missing or non-numeric value makes ok false and gives nothing.
  const int record = settings_->value(Bound(kSearchRangeKey)).toInt(&ok);
  if (!ok) return std::nullopt;
  return record;
}

void CReaderSettings::SetSearchRange(int record) {
  settings_->setValue(Bound(kSearchRangeKey), record);
  NoteFolder();
}

std::vector<SearchScope> CReaderSettings::Scopes() const {
  std::vector<SearchScope> scopes;
  for (const QString& text : settings_->value(Bound(kScopesKey)).toStringList()) {
    // Stored texts that ParseScope rejects are dropped. SaveScope decides how each parsed scope
    // joins the list.
    if (auto scope = ParseScope(text.toStdU16String())) SaveScope(scopes, std::move(*scope));
  }
  return scopes;
}

void CReaderSettings::SetScopes(const std::vector<SearchScope>& scopes) {
  QStringList texts;
  for (const SearchScope& scope : scopes) texts << QString::fromStdU16String(ScopeText(scope));
  settings_->setValue(Bound(kScopesKey), texts);
  NoteFolder();
}

QString CReaderSettings::RangeScope() const {
  return settings_->value(Bound(kRangeScopeKey)).toString();
}

void CReaderSettings::SetRangeScope(const QString& name) {
  settings_->setValue(Bound(kRangeScopeKey), name);
  NoteFolder();
}

QStringList CReaderSettings::Keywords() const {
  // Keywords are not bound, so all collections share one list.
  return settings_->value(QString::fromLatin1(kKeywordsKey)).toStringList();
}

void CReaderSettings::SetKeywords(const QStringList& keywords) {
  settings_->setValue(QString::fromLatin1(kKeywordsKey), keywords);
}

QStringList CReaderSettings::Bookmarks() const {
  return settings_->value(Bound(kBookmarksKey)).toStringList();
}

void CReaderSettings::SetBookmarks(const QStringList& bookmarks) {
  settings_->setValue(Bound(kBookmarksKey), bookmarks);
  NoteFolder();
}

std::optional<PaneSizes> CReaderSettings::Panes(int splitterLevel) const {
  const QVariant value =
      settings_->value(QStringLiteral("SplitterWnd/Panes_%1").arg(splitterLevel));
  if (!value.isValid()) return std::nullopt;
  return ParsePaneSizes(value.toString());
}

QByteArray CReaderSettings::WindowGeometry() const {
  return settings_->value(QStringLiteral("Window/Geometry")).toByteArray();
}

void CReaderSettings::SetWindowGeometry(const QByteArray& geometry) {
  settings_->setValue(QStringLiteral("Window/Geometry"), geometry);
}

std::optional<ReaderPlace> CReaderSettings::Place() const {
  const auto record = IntOf(settings_->value(Bound(kPlaceRecordKey)));
  const auto page = IntOf(settings_->value(Bound(kPlacePageKey)));
  // The record must be positive, while the page may be any whole number.
  if (!record || !page || *record <= 0) return std::nullopt;
  return ReaderPlace{*record, *page, settings_->value(Bound(kPlaceMemberKey)).toString()};
}

void CReaderSettings::SetPlace(const ReaderPlace& place) {
  settings_->setValue(Bound(kPlaceRecordKey), place.record);
  settings_->setValue(Bound(kPlacePageKey), place.page);
  // An empty member removes the entry, so Place reads back an empty string.
  if (place.member.isEmpty()) {
    settings_->remove(Bound(kPlaceMemberKey));
  } else {
    settings_->setValue(Bound(kPlaceMemberKey), place.member);
  }
  NoteFolder();
}

void CReaderSettings::ForgetPlace() {
  settings_->remove(Bound(kPlaceRecordKey));
  settings_->remove(Bound(kPlacePageKey));
  settings_->remove(Bound(kPlaceMemberKey));
}

void CReaderSettings::NoteFolder() {
  // The folder is written only while this object's collection is still current. An object made for
  // key A after a switch to B writes no folder.
  if (collection_.isEmpty() || CurrentKey() != collection_ || CurrentFolder().isEmpty()) return;
  settings_->setValue(CollectionSection(collection_) + QStringLiteral("/Folder"), CurrentFolder());
}

std::optional<SearchOptions> CReaderSettings::Search() const {
  const auto orMode = BoolOf(settings_->value(QStringLiteral("Search/Or")));
  const auto target = IntOf(settings_->value(QStringLiteral("Search/Target")));
  const auto variants = BoolOf(settings_->value(QStringLiteral("Search/Variants")));
  // All three values must parse and target must be 0..2, or nothing is returned.
  if (!orMode || !target || !variants || *target < 0 || *target > 2) return std::nullopt;
  return SearchOptions{*orMode, *target, *variants};
}

void CReaderSettings::SetSearch(const SearchOptions& options) {
  settings_->setValue(QStringLiteral("Search/Or"), options.orMode);
  settings_->setValue(QStringLiteral("Search/Target"), options.target);
  settings_->setValue(QStringLiteral("Search/Variants"), options.variants);
}

QString CReaderSettings::Keyword() const {
  const QString keyword = settings_->value(QStringLiteral("Search/Keyword")).toString();
  return keyword.size() > kMaxKeywordLength ? QString() : keyword;
}

void CReaderSettings::SetKeyword(const QString& keyword) {
  settings_->setValue(QStringLiteral("Search/Keyword"), keyword.left(kMaxKeywordLength));
}

double CReaderSettings::TextZoom() const {
  bool ok = false;
  const double factor = settings_->value(QStringLiteral("View/TextZoom")).toString().toDouble(&ok);
  // A non-number, an infinite value or a zoom out of bounds reads as 1.0.
  if (!ok || !std::isfinite(factor) || factor < kMinTextZoom || factor > kMaxTextZoom) return 1.0;
  return factor;
}

void CReaderSettings::SetTextZoom(double factor) {
  if (!std::isfinite(factor)) return;
  // A non-finite factor is ignored, and any other factor is clamped into bounds before storing.
  settings_->setValue(QStringLiteral("View/TextZoom"),
                      std::clamp(factor, kMinTextZoom, kMaxTextZoom));
}

namespace {
// "true" / "false" as the store writes booleans; anything else is fallback.
bool StoredFlag(const QSettings& settings, const QString& key, bool fallback) {
  // Unlike BoolOf, "1" and "0" are not read as flags here.
  const QString text = settings.value(key).toString();
  if (text == QLatin1String("true")) return true;
  if (text == QLatin1String("false")) return false;
  return fallback;
}
}  // namespace

ReadingLayers CReaderSettings::Layers() const {
  const ReadingLayers defaults;
  ReadingLayers layers;
  layers.vertical = StoredFlag(*settings_, QStringLiteral("View/Vertical"), defaults.vertical);
  layers.punctuation =
      StoredFlag(*settings_, QStringLiteral("View/Punctuation"), defaults.punctuation);
  layers.annotations =
      StoredFlag(*settings_, QStringLiteral("View/Annotations"), defaults.annotations);
  return layers;
}

void CReaderSettings::SetLayers(const ReadingLayers& layers) {
  settings_->setValue(QStringLiteral("View/Vertical"), layers.vertical);
  settings_->setValue(QStringLiteral("View/Punctuation"), layers.punctuation);
  settings_->setValue(QStringLiteral("View/Annotations"), layers.annotations);
}

QString CReaderSettings::CollectionFolder() const {
  return settings_->value(QStringLiteral("Data/Collection")).toString();
}

void CReaderSettings::SetCollectionFolder(const QString& folder) {
  settings_->setValue(QStringLiteral("Data/Collection"), folder);
}

QVariant CReaderSettings::Value(const QString& section, const QString& entry,
                                const QVariant& fallback) const {
  // The key is section/entry as given, not bound to the collection.
  return settings_->value(section + QLatin1Char('/') + entry, fallback);
}

void CReaderSettings::SetValue(const QString& section, const QString& entry,
                               const QVariant& value) {
  settings_->setValue(section + QLatin1Char('/') + entry, value);
}

void CReaderSettings::Sync() { settings_->sync(); }
