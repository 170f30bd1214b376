#include "app/book.h"

#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTranslator>
#include <QUrl>

#include "app/aboutdlg.h"
#include "app/buildinfo.h"
#include "app/datafolders.h"
#include "app/mainfrm.h"
#include "app/openedcollection.h"
#include "support/messagebox.h"
#include "app/placekeeper.h"
#include "views/readersettings.h"
#include "app/splash.h"
#include "support/timing.h"
#include "support/titles.h"

namespace {

std::filesystem::path ToPath(const QString& folder) {
  return folder.isEmpty() ? std::filesystem::path()
                          : std::filesystem::path(folder.toStdU16String());
}

QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdU16String(path.u16string());
}

CBookApp::FolderChooser& Chooser() {
  static CBookApp::FolderChooser chooser;
  return chooser;
}

}  // namespace

CBookApp::CBookApp() : sourceFolder_(SourceFolder()) {
  // The splash never covers a message.
  SetBeforeMessage([] {
    if (CSplashWnd::activeSplash) CSplashWnd::activeSplash->CloseSplash();
  });
}

void CBookApp::SetSearchFolders(const QString& userDataHome, const QString& sourceFolder) {
  userDataHome_ = userDataHome;
  sourceFolder_ = sourceFolder;
}

CBookApp::~CBookApp() {
  SetBeforeMessage({});
  if (qApp) qApp->removeEventFilter(this);
  if (translator_) QCoreApplication::removeTranslator(translator_.get());
}

bool CBookApp::InitInstance(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption dataOption(QStringLiteral("data"),
                                      QStringLiteral("Read the collection from <folder>."),
                                      QStringLiteral("folder"));
  const QCommandLineOption noSplashOption(QStringLiteral("no-splash"),
                                          QStringLiteral("Start without the splash."));
  const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                         QStringLiteral("Show Qt's and Chromium's log."));
  parser.addOption(dataOption);
  parser.addOption(noSplashOption);
  const QCommandLineOption timingOption(
      QStringLiteral("timing"), QStringLiteral("Print how long each step takes to stderr."));
  parser.addOption(timingOption);
  parser.addOption(verboseOption);
  parser.parse(arguments);

  // Qt's own dialogs and buttons (print, file, message boxes) in Japanese.
  translator_ = std::make_unique<QTranslator>();
  if (translator_->load(QStringLiteral("qt_ja"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(translator_.get());
  }

  programFolder_ = QCoreApplication::applicationDirPath();
  CSplashWnd::splashAllowed = !parser.isSet(noSplashOption);
  if (parser.isSet(timingOption)) CTiming::Enable();
  const std::filesystem::path movie =
      FindProgramFile(ToPath(programFolder_), ToPath(sourceFolder_), kSplashMovieName);
  CSplashWnd::movieFolder = movie.empty() ? programFolder_ : FromPath(movie.parent_path());

  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganization));
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppTitle));

  opened_ = std::make_unique<COpenedCollection>();
  if (parser.isSet(dataOption)) {
    // A folder named on the command line is the one to use; when it does
    // not open, the window starts without a collection and the message
    // says why (no other folder is tried in its place).
    const QString folder = QDir(parser.value(dataOption)).absolutePath();
    const DataProbe probe = ProbeCollection(opened_->Data(), ToPath(folder));
    if (probe.opens) {
      dataFolder_ = folder;
    } else {
      dataFailure_ = QString::fromStdString(DescribeUnopenedFolder(ToPath(folder), probe));
      std::fprintf(stderr, "morvane: --data %s: %s\n", folder.toLocal8Bit().constData(),
                   probe.reason.c_str());
    }
  } else {
    const CReaderSettings settings;
    const std::vector<DataCandidate> candidates = CollectionCandidates(
        {}, ToPath(settings.CollectionFolder()), ToPath(programFolder_),
        ToPath(userDataHome_.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                   : userDataHome_),
        ToPath(sourceFolder_));
    const DataChoice choice = ChooseCollection(candidates, opened_->Data());
    if (choice.chosen >= 0) {
      dataFolder_ = FromPath(candidates[static_cast<std::size_t>(choice.chosen)].folder);
    } else {
      dataFailure_ = QString::fromStdString(DescribeFailedSearch(candidates, choice));
      std::fprintf(stderr, "morvane: %s\n", dataFailure_.toLocal8Bit().constData());
    }
  }

  qApp->installEventFilter(this);
  CTiming::MarkIn("start", "application made");
  if (!CreateFrame()) return false;
  if (!dataFailure_.isEmpty() &&
      ShowMessageWithAction(frame_.get(), dataFailure_, QStringLiteral("開く…"))) {
    // The folder dialog comes once the program runs, after this message.
    QMetaObject::invokeMethod(this, &CBookApp::OnOpenCollection, Qt::QueuedConnection);
  }
  return true;
}

bool CBookApp::CreateFrame() {
  // Bookmarks, the place and the range read and written from now on are
  // this collection's.
  CReaderSettings::SetCurrentCollection(CollectionKey(dataFolder_), dataFolder_);
  frame_ = std::make_unique<CMainFrame>(opened_->State(), programFolder_);
  // Without a collection the panes stay empty; the search's own report
  // replaces their messages.
  SetMessagesSilenced(dataFolder_.isEmpty());
  const bool created = frame_->OnCreate();
  if (created) {
    CTiming::MarkIn("start", "frame created");
    frame_->OnInitialUpdate();
    CTiming::MarkIn("start", "catalog loaded");
  }
  SetMessagesSilenced(false);
  // The splash belongs to the program's start only.
  CSplashWnd::splashAllowed = false;
  if (!created) {
    frame_.reset();
    return false;
  }
  connect(frame_.get(), &CMainFrame::aboutRequested, this, &CBookApp::OnAppAbout);
  connect(frame_.get(), &CMainFrame::openCollectionRequested, this, &CBookApp::OnOpenCollection);
  CReaderSettings settings;
  // The window with its catalog first; then the reading view, whose web
  // engine takes longer to start than all of this, and the remembered page
  // in it.
  RestorePlace(*frame_, settings);
  frame_->repaint();
  CTiming::MarkIn("start", "catalog shown");
  {
    // The reading view's engine draws through the GPU path: adding it makes
    // the top-level window anew, and a window manager then shows the new
    // window at its normal size (853×187 under openbox), not maximized.
    const Qt::WindowStates state = frame_->windowState();
    frame_->CreateBookView();
    ReapplyWindowState(*frame_, state);
  }
  RestoreTextZoom(*frame_, settings);
  CTiming::MarkIn("start", "reading view created");
  return true;
}

void CBookApp::CloseFrame() {
  if (!frame_) return;
  CReaderSettings settings;
  KeepPlace(*frame_, settings);
  settings.Sync();
  frame_.reset();
}

void CBookApp::RetireFrame() {
  if (!frame_) return;
  {
    CReaderSettings settings;
    KeepPlace(*frame_, settings);
    settings.Sync();
  }
  // 開く… runs inside the old frame's own command handler (a menu action,
  // its key): deleting the frame here pulled it from under that handler,
  // which went on with the freed frame (a crash every time). It goes once
  // control is back in the event loop.
  CMainFrame* old = frame_.release();
  disconnect(old, nullptr, this, nullptr);
  // The frame's windows are its first children: they go before the
  // collection they show.
  if (opened_) opened_.release()->setParent(old);
  old->hide();
  old->deleteLater();
}

void CBookApp::ExitInstance() {
  CloseFrame();
  const QString companion = programFolder_ + "/end.exe";
  if (QFileInfo::exists(companion)) QDesktopServices::openUrl(QUrl::fromLocalFile(companion));
}

void CBookApp::OnAppAbout() {
  CAboutDlg dialog(frame_.get());
  dialog.exec();
}

void CBookApp::SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

void CBookApp::OnOpenCollection() {
  const QString folder =
      Chooser() ? Chooser()(frame_.get(), dataFolder_)
                : QFileDialog::getExistingDirectory(
                      frame_.get(), QStringLiteral("データ集のフォルダを開く"), dataFolder_);
  if (!folder.isEmpty()) OpenCollection(folder);
}

bool CBookApp::OpenCollection(const QString& folder) {
  const QString absolute = QDir(folder).absolutePath();
  auto next = std::make_unique<COpenedCollection>();
  const DataProbe probe = ProbeCollection(next->Data(), ToPath(absolute));
  if (!probe.opens) {
    ShowMessage(
        frame_.get(),
        QStringLiteral("%1 を開けません：%2").arg(absolute, QString::fromStdString(probe.reason)));
    return false;
  }
  {
    CReaderSettings settings;
    settings.SetCollectionFolder(absolute);
  }
  // The place shown is kept with the collection that is closed now.
  RetireFrame();
  opened_ = std::move(next);
  dataFolder_ = absolute;
  dataFailure_.clear();
  return CreateFrame();
}

bool CBookApp::eventFilter(QObject* target, QEvent* event) {
  if (SplashTakesInput(event)) return true;
  if (frame_ && frame_->PreTranslateMessage(target, event)) return true;
  return QObject::eventFilter(target, event);
}
