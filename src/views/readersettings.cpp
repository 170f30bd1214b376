#include "views/readersettings.h"

#include <QSettings>

#include "support/titles.h"

namespace {
constexpr char kSearchRangeKey[] = "Reader/SearchRange";
constexpr char kKeywordsKey[] = "Reader/Keywords";
constexpr char kBookmarksKey[] = "Reader/Bookmarks";
}  // namespace

CReaderSettings::CReaderSettings()
    : settings_(std::make_unique<QSettings>(QString::fromLatin1(kSettingsOrganization),
                                            QString::fromLatin1(kAppTitle))) {}

CReaderSettings::CReaderSettings(const QString& iniFile)
    : settings_(std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {}

CReaderSettings::~CReaderSettings() = default;

std::optional<int> CReaderSettings::SearchRange() const {
  bool ok = false;
  const int record = settings_->value(QString::fromLatin1(kSearchRangeKey)).toInt(&ok);
  if (!ok) return std::nullopt;
  return record;
}

void CReaderSettings::SetSearchRange(int record) {
  settings_->setValue(QString::fromLatin1(kSearchRangeKey), record);
}

QStringList CReaderSettings::Keywords() const {
  return settings_->value(QString::fromLatin1(kKeywordsKey)).toStringList();
}

void CReaderSettings::SetKeywords(const QStringList& keywords) {
  settings_->setValue(QString::fromLatin1(kKeywordsKey), keywords);
}

QStringList CReaderSettings::Bookmarks() const {
  return settings_->value(QString::fromLatin1(kBookmarksKey)).toStringList();
}

void CReaderSettings::SetBookmarks(const QStringList& bookmarks) {
  settings_->setValue(QString::fromLatin1(kBookmarksKey), bookmarks);
}
