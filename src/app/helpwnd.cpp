/*
 * Builds the help window as a top-level widget that holds a single text browser, loads an HTML
 * page into it, and finds the program's help page through FindProgramFile.
 */
#include "app/helpwnd.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "app/buildinfo.h"
#include "app/datafolders.h"
#include "support/titles.h"

namespace {
// Pages larger than 4 × 1024 × 1024 = 4,194,304 bytes are refused before any reading.
constexpr qint64 kMaxHelpSize = 4 * 1024 * 1024;

// The conversion goes through UTF-16 so that folder names outside ASCII keep their characters.
std::filesystem::path ToPath(const QString& folder) {
  return std::filesystem::path(folder.toStdU16String());
}
}  // namespace

CHelpWnd::CHelpWnd(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromLatin1(kAppTitle) + QStringLiteral(" ヘルプ"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  layout->addWidget(browser_);
  resize(760, 680);
}

bool CHelpWnd::Load(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || info.size() > kMaxHelpSize) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  // The search path and base URL point at the page's own folder, so relative images and links
  // resolve beside it; both are set before setHtml, which resolves them as it loads.
  browser_->setSearchPaths({info.absolutePath()});
  browser_->document()->setBaseUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
  browser_->setHtml(QString::fromUtf8(bytes));
  return true;
}

QString FindHelpPage(const QString& programFolder) {
  const std::filesystem::path found =
      FindProgramFile(ToPath(programFolder), ToPath(SourceFolder()), "help/index.html");
  return found.empty() ? QString() : QString::fromStdU16String(found.u16string());
}
