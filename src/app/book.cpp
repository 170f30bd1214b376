#include "app/book.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/aboutdlg.h"
#include "app/mainfrm.h"
#include "app/splash.h"
#include "support/timing.h"
#include "support/titles.h"

CBookApp::CBookApp() = default;

CBookApp::~CBookApp() {
  if (qApp) qApp->removeEventFilter(this);
}

bool CBookApp::InitInstance(const QStringList& arguments) {
  QCommandLineParser parser;
  const QCommandLineOption dataOption(QStringLiteral("data"),
                                      QStringLiteral("Read the collection from <folder>."),
                                      QStringLiteral("folder"));
  const QCommandLineOption noSplashOption(QStringLiteral("no-splash"),
                                          QStringLiteral("Start without the splash."));
  parser.addOption(dataOption);
  parser.addOption(noSplashOption);
  const QCommandLineOption timingOption(QStringLiteral("timing"),
                                        QStringLiteral("Print how long each step takes to stderr."));
  parser.addOption(timingOption);
  parser.parse(arguments);

  programFolder_ = QCoreApplication::applicationDirPath();
  dataFolder_ = parser.isSet(dataOption) ? QDir(parser.value(dataOption)).absolutePath()
                                         : programFolder_;
  CSplashWnd::splashAllowed = !parser.isSet(noSplashOption);
  if (parser.isSet(timingOption)) CTiming::Enable();
  CSplashWnd::movieFolder = programFolder_;

  QCoreApplication::setOrganizationName(QString::fromLatin1(kSettingsOrganization));
  QCoreApplication::setApplicationName(QString::fromLatin1(kAppTitle));

  qApp->installEventFilter(this);
  CTiming::Mark("application made");
  frame_ = std::make_unique<CMainFrame>(dataFolder_, programFolder_);
  if (!frame_->OnCreate()) {
    frame_.reset();
    return false;
  }
  CTiming::Mark("frame created");
  connect(frame_.get(), &CMainFrame::aboutRequested, this, &CBookApp::OnAppAbout);
  frame_->OnInitialUpdate();
  CTiming::Mark("catalog loaded");
  frame_->showMaximized();
  frame_->repaint();
  CTiming::Mark("catalog shown");
  return true;
}

void CBookApp::ExitInstance() {
  frame_.reset();
  const QString companion = programFolder_ + "/end.exe";
  if (QFileInfo::exists(companion)) QDesktopServices::openUrl(QUrl::fromLocalFile(companion));
}

void CBookApp::OnAppAbout() {
  CAboutDlg dialog(frame_.get());
  dialog.exec();
}

bool CBookApp::eventFilter(QObject* target, QEvent* event) {
  if (SplashTakesInput(event)) return true;
  if (frame_ && frame_->PreTranslateMessage(target, event)) return true;
  return QObject::eventFilter(target, event);
}
