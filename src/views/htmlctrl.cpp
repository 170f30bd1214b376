#include "views/htmlctrl.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QEventLoop>
#include <QPageSetupDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {
constexpr char kBlank[] = "about:blank";

// The page decides nothing about which local files it gets: the page we
// navigate to loads, and it may use files of its own folder and of the
// folder above it (where its "../Back.gif" lies); every other local file, a
// frame or a refresh to one included, is refused. Runs on the browser's IO
// thread: the page in view is only read under the lock.
class LocalFileGuard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

  void SetPage(const QUrl& page) {
    QMutexLocker lock(&mutex_);
    page_ = page.adjusted(QUrl::RemoveFragment);
  }

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl target = info.requestUrl();
    if (!target.isLocalFile()) return;
    QMutexLocker lock(&mutex_);
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
      info.block(target.adjusted(QUrl::RemoveFragment) != page_);
      return;
    }
    QDir folder = QFileInfo(page_.toLocalFile()).absoluteDir();
    folder.cdUp();
    const QString path = QDir::cleanPath(target.toLocalFile());
    info.block(!page_.isLocalFile() || !path.startsWith(folder.absolutePath() + QLatin1Char('/')));
  }

 private:
  QMutex mutex_;
  QUrl page_;
};

// A navigation of the page itself (a refresh, a link) to another document
// is not followed: the view shows what it was asked to show, and a refused
// load would replace the page by an error page.
class GuardedPage : public QWebEnginePage {
 public:
  GuardedPage(LocalFileGuard* guard, QObject* parent) : QWebEnginePage(parent), guard_(guard) {}
  void SetPage(const QUrl& page) {
    page_ = page.adjusted(QUrl::RemoveFragment);
    guard_->SetPage(page);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    return !isMainFrame || url.adjusted(QUrl::RemoveFragment) == page_;
  }

 private:
  LocalFileGuard* guard_;
  QUrl page_;
};
constexpr int kPrintTimeout = 120000;  // milliseconds
}  // namespace

CHtmlView::CHtmlView(QWidget* parent) : QWebEngineView(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);
  // Collections come from elsewhere (--data): no script of a page runs, and a
  // local page reaches neither the network nor local files beyond its own
  // (LocalFileGuard). Our own scripts run in the application world, which
  // these settings leave alone. LocalContentCanAccessFileUrls stays on: off,
  // it also refuses the page its "../Back.gif".
  auto* guard = new LocalFileGuard(this);
  auto* page = new GuardedPage(guard, this);
  page->setUrlRequestInterceptor(guard);
  setPage(page);
  QWebEngineSettings* web = settings();
  web->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  connect(this, &QWebEngineView::printFinished, this, [this](bool success) {
    printing_ = false;
    lastPrintOk_ = success;
  });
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
  static_cast<GuardedPage*>(page())->SetPage(url);
  setUrl(url);
}

QString CHtmlView::GetLocationURL() const {
  const QUrl current = url();
  if (current.isEmpty()) return QString::fromLatin1(kBlank);
  return current.toString();
}

void CHtmlView::ExecCopy() { triggerPageAction(QWebEnginePage::Copy); }

void CHtmlView::ExecSelectAll() {
  page()->runJavaScript(QStringLiteral("document.execCommand('selectAll')"),
                        QWebEngineScript::ApplicationWorld);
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

bool CHtmlView::ExecPrintPreview(QPrinter& printer) {
  if (printing_) return false;
  QPrintPreviewDialog dialog(&printer, this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
    QEventLoop loop;
    connect(this, &QWebEngineView::printFinished, &loop, &QEventLoop::quit);
    printing_ = true;
    print(target);
    // A print job that never reports back must not hold the program.
    QTimer::singleShot(kPrintTimeout, &loop, [&loop, this] {
      printing_ = false;
      lastPrintOk_ = false;
      loop.quit();
    });
    if (printing_) loop.exec();
  });
  return dialog.exec() == QDialog::Accepted;
}
