/*
 * Sets up the process environment for the GUI tests and builds a small test collection on disk
 * from a table of volumes, whose pages become documents in table order. PrepareGuiTestEnvironment
 * must run before the application object exists; it installs the message hook. Shown messages
 * collect in one static list until TakeMessages empties it. Build writes the documents first and
 * the catalog file only when asked.
 */
#include "guifixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

#include "support/messagebox.h"
#include "support/titles.h"
#include "support/collectionfixture.h"
#include "collection/catalog.h"

namespace {

// A function-local static, so the list exists before the hook first calls it.
QStringList& Messages() {
  static QStringList messages;
  return messages;
}

struct Volume {
  const char16_t* book;
  const char16_t* name;
  const char* folder;
  int firstPage;
  int pages;
};

// Table order fixes the document numbers: 5 + 3 + 4 pages give documents 1..12, which the catalog
// ranges in Build rely on.
const Volume kVolumes[] = {
    {u"詩經", u"卷一", "shi1", 1, 5},
    {u"詩經", u"卷二", "shi2", 1, 3},
    {u"書經", u"卷一", "shu1", 7, 4},
};

FixtureDocument DocumentOf(int volume, int page) {
  const Volume& v = kVolumes[volume];
  char name[64];
  // For example, volume 2, page 7 gives "shu1\0007.htm".
  std::snprintf(name, sizeof name, "%s\\%04d.htm", v.folder, page);
  std::u16string text =
      std::u16string(v.book) + v.name + u"第" + QString::number(page).toStdU16String() + u"頁";
  return FixtureDocument(name, {MainRun(text)});
}

}  // namespace

void ClearSettings() {
  QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle)).clear();
}

void RecordMessages() {
  SetMessageHook([](const QString& text) { Messages().append(text); });
}

QStringList TakeMessages() {
  // Copies before clearing, so the next call returns only messages shown after this one.
  QStringList taken = Messages();
  Messages().clear();
  return taken;
}

void PrepareGuiTestEnvironment() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifndef _WIN32
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
  // Settings go to a folder of this run only.
  static QTemporaryDir config;
  // The folder is static, so it stays alive until exit while the variable points at it.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // The outline file goes to the cache folder: one of this run only too.
  static QTemporaryDir cache;
  qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  RecordMessages();
}

GuiCollection::GuiCollection() : dir_(std::make_unique<TempDir>()) {}

std::string GuiCollection::PageOf(int volume, int page) {
  return FixturePage(DocumentOf(volume, page));
}

bool GuiCollection::Build(bool withCatalog) {
  std::vector<FixtureDocument> documents;
  for (int v = 0; v < 3; ++v) {
    for (int p = 0; p < kVolumes[v].pages; ++p) {
      documents.push_back(DocumentOf(v, kVolumes[v].firstPage + p));
    }
  }
  if (!BuildCollection(dir_->path(), documents)) return false;
  if (!withCatalog) return true;
  // The ranges must match the document order above: 詩經 covers documents 1..8 and 書經 covers 9..12.
  const std::vector<CatalogRecord> records = {
      {u"經部", 1, 1, 12, 0}, {u"詩經", 2, 1, 8, 0}, {u"卷一", 3, 1, 5, 1},
      {u"卷二", 3, 6, 3, 1},  {u"書經", 2, 9, 4, 0}, {u"卷一", 3, 9, 4, 7},
  };
  std::string error;
  // The error text is dropped; callers see only success or failure.
  return WriteCatalogFile(dir_->path() / "qel.dir", records, error);
}

QString GuiCollection::Folder() const {
  return QString::fromStdU16String(dir_->path().u16string());
}
