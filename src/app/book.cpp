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

}  // namespace

CBookApp::CBookApp() : sourceFolder_(SourceFolder()) {}

void CBookApp::SetSearchFolders(const QString& userDataHome, const QString& sourceFolder) {
  userDataHome_ = userDataHome;
  sourceFolder_ = sourceFolder;
}

CBookApp::~CBookApp() {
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

  if (parser.isSet(dataOption)) {
    // A folder named on the command line is the one to use, as it is; when
    // it does not open, the panes say so and the terminal says why.
    dataFolder_ = QDir(parser.value(dataOption)).absolutePath();
    const DataProbe probe = ProbeCollection(ToPath(dataFolder_));
    if (!probe.opens) {
      std::fprintf(stderr, "morvane: --data %s: %s\n", dataFolder_.toLocal8Bit().constData(),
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
    const DataChoice choice = ChooseCollection(candidates);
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
  if (!dataFailure_.isEmpty()) ShowMessage(frame_.get(), dataFailure_);
  return true;
}

bool CBookApp::CreateFrame() {
  frame_ = std::make_unique<CMainFrame>(dataFolder_, programFolder_);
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
  frame_->CreateBookView();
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

void CBookApp::ExitInstance() {
  CloseFrame();
  const QString companion = programFolder_ + "/end.exe";
  if (QFileInfo::exists(companion)) QDesktopServices::openUrl(QUrl::fromLocalFile(companion));
}

void CBookApp::OnAppAbout() {
  CAboutDlg dialog(frame_.get());
  dialog.exec();
}

void CBookApp::OnOpenCollection() {
  const QString folder = QFileDialog::getExistingDirectory(
      frame_.get(), QStringLiteral("データ集のフォルダを開く"), dataFolder_);
  if (!folder.isEmpty()) OpenCollection(folder);
}

bool CBookApp::OpenCollection(const QString& folder) {
  const QString absolute = QDir(folder).absolutePath();
  const DataProbe probe = ProbeCollection(ToPath(absolute));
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
  const bool sameCollection = absolute == dataFolder_;
  // The place shown belongs to the collection that is closed now.
  CloseFrame();
  if (!sameCollection) {
    CReaderSettings settings;
    settings.ForgetPlace();
    settings.Sync();
  }
  dataFolder_ = absolute;
  dataFailure_.clear();
  return CreateFrame();
}

bool CBookApp::eventFilter(QObject* target, QEvent* event) {
  if (SplashTakesInput(event)) return true;
  if (frame_ && frame_->PreTranslateMessage(target, event)) return true;
  return QObject::eventFilter(target, event);
}
