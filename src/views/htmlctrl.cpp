#include "views/htmlctrl.h"

#include <QDir>
#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QUrl>

namespace {
constexpr char kBlank[] = "about:blank";
}

CHtmlView::CHtmlView(QWidget* parent) : QWebEngineView(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  connect(this, &QWebEngineView::printFinished, this, [this](bool) { printing_ = false; });
}

void CHtmlView::Navigate2(const QString& target) {
  QString location = target;
  QString fragment;
  // Only a '#' in the last path component starts an anchor: a folder name
  // may hold one too.
  qsizetype hash = location.lastIndexOf(QLatin1Char('#'));
  if (hash >= 0 && hash < location.lastIndexOf(QLatin1Char('/'))) hash = -1;
  if (hash >= 0) {
    fragment = location.mid(hash + 1);
    location.truncate(hash);
  }
  QUrl url = QDir::isAbsolutePath(location) ? QUrl::fromLocalFile(location) : QUrl(location);
  if (hash >= 0) url.setFragment(fragment);
  setUrl(url);
}

QString CHtmlView::GetLocationURL() const {
  const QUrl current = url();
  if (current.isEmpty()) return QString::fromLatin1(kBlank);
  return current.toString();
}

void CHtmlView::ExecCopy() { triggerPageAction(QWebEnginePage::Copy); }

void CHtmlView::ExecSelectAll() {
  page()->runJavaScript(QStringLiteral("document.execCommand('selectAll')"));
}

bool CHtmlView::ExecPrint(QPrinter& printer) {
  if (printing_) return false;
  printing_ = true;
  print(&printer);
  return true;
}

bool CHtmlView::ExecPageSetup(QPrinter& printer) {
  QPageSetupDialog dialog(&printer, this);
  return dialog.exec() == QDialog::Accepted;
}

void CHtmlView::ExecPrintPreview(QPrinter& printer) {
  if (printing_) return;
  QPrintPreviewDialog dialog(&printer, this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
    QEventLoop loop;
    connect(this, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    printing_ = true;
    print(target);
    loop.exec();
  });
  dialog.exec();
}
