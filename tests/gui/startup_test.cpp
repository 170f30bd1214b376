// Start-up without --data: the collection search with its report when
// nothing opens, ファイル → 開く… with the folder remembered, the help page,
// the about text, and a quiet terminal.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include "app/aboutdlg.h"
#include "app/book.h"
#include "app/buildinfo.h"
#include "app/helpwnd.h"
#include "app/mainfrm.h"
#include "views/readersettings.h"
#include "support/titles.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "views/leftform.h"
#include "views/readerstate.h"

namespace {

// Makes link point at target (a folder), creating link's parent folders.
bool Link(const QString& target, const QString& link) {
  QDir().mkpath(QFileInfo(link).absolutePath());
  return QFile::link(target, link);
}

}  // namespace

class StartupTest : public QObject {
  Q_OBJECT

 private:
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }

  // Starts without --data, searching dataHome and source besides the
  // program's folder.
  void Start() {
    app_ = std::make_unique<CBookApp>();
    app_->SetSearchFolders(dataHome_->path(), source_->path());
    QVERIFY(app_->InitInstance({"morvane", "--no-splash"}));
  }
  void Stop() {
    if (app_) app_->ExitInstance();
    app_.reset();
  }

  std::unique_ptr<CBookApp> app_;
  GuiCollection collection_;
  QTemporaryDir workDir_;
  std::unique_ptr<QTemporaryDir> dataHome_;
  std::unique_ptr<QTemporaryDir> source_;

 private slots:
  void initTestCase() {
    QVERIFY(collection_.Build());
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    TakeMessages();
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle)).clear();
    dataHome_ = std::make_unique<QTemporaryDir>();
    source_ = std::make_unique<QTemporaryDir>();
  }

  void cleanup() { Stop(); }

  void noCollectionSaysWhereItLookedAndOpenPicksOne() {
    Start();
    const QStringList messages = TakeMessages();
    QCOMPARE(messages.size(), 1);
    const QString report = messages.first();
    for (const QString& folder :
         {QCoreApplication::applicationDirPath(), dataHome_->path() + "/morvane/collection",
          source_->path() + "/demo/collection"}) {
      QVERIFY2(report.contains(folder), qPrintable(report));
    }
    QVERIFY(report.contains(QStringLiteral("フォルダがありません")));
    QVERIFY(report.contains(QStringLiteral("開く")));
    QVERIFY(app_->DataFolder().isEmpty());
    QCOMPARE(Form()->Tree()->topLevelItemCount(), 0);
    QVERIFY(Frame()->IsCommandEnabled(cmd::kOpenCollection));

    // A folder that does not open is refused with its reason; nothing changes.
    QTemporaryDir empty;
    QVERIFY(!app_->OpenCollection(empty.path()));
    QVERIFY(TakeMessages().join('|').contains(QStringLiteral("qel.dir")));
    QVERIFY(app_->DataFolder().isEmpty());

    QVERIFY(app_->OpenCollection(collection_.Folder()));
    QCOMPARE(app_->DataFolder(), collection_.Folder());
    QCOMPARE(Form()->Tree()->topLevelItemCount(), 1);
    QVERIFY(TakeMessages().isEmpty());
    Form()->SelectTreeItem(4);
    Stop();

    // The folder picked is the first place looked at next time, with the
    // page read last.
    Start();
    QCOMPARE(app_->DataFolder(), collection_.Folder());
    QVERIFY(TakeMessages().isEmpty());
    QCOMPARE(Form()->State().CurrentRecord(), 4);
  }

  void userDataFolderComesBeforeTheSourceDemo() {
    QVERIFY(Link(collection_.Folder(), source_->path() + "/demo/collection"));
    Start();
    QCOMPARE(app_->DataFolder(), source_->path() + "/demo/collection");
    QVERIFY(TakeMessages().isEmpty());
    Stop();

    QVERIFY(Link(collection_.Folder(), dataHome_->path() + "/morvane/collection"));
    Start();
    QCOMPARE(app_->DataFolder(), dataHome_->path() + "/morvane/collection");
    QCOMPARE(Form()->Tree()->topLevelItemCount(), 1);
  }

  void explicitDataFolderIsUsedAsGiven() {
    // The collection in the user's folder would open; --data still wins.
    QVERIFY(Link(collection_.Folder(), dataHome_->path() + "/morvane/collection"));
    QTemporaryDir empty;
    app_ = std::make_unique<CBookApp>();
    app_->SetSearchFolders(dataHome_->path(), source_->path());
    QVERIFY(app_->InitInstance({"morvane", "--data", empty.path(), "--no-splash"}));
    QCOMPARE(app_->DataFolder(), empty.path());
    QVERIFY(TakeMessages().contains(QStringLiteral("データを開けませんでした。")));
  }

  void helpOpensTheJapanesePage() {
    QVERIFY(Link(collection_.Folder(), dataHome_->path() + "/morvane/collection"));
    Start();
    QVERIFY(!FindHelpPage(QCoreApplication::applicationDirPath()).isEmpty());
    Frame()->OnCommand(cmd::kHelp);
    QVERIFY(TakeMessages().isEmpty());
    QVERIFY(Frame()->HelpWindow() != nullptr);
    QVERIFY(Frame()->HelpWindow()->isVisible());
    const QString text = Frame()->HelpWindow()->Browser()->toPlainText();
    for (const char* part : {"検索", "目録", "白?依山", "學而*習之", "and", "or", "正文", "注釈",
                             "異体字", "検索範囲", "F3", "Ctrl"}) {
      QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    }
  }

  void aboutNamesVersionLicencesAndDataSources() {
    const QString text = CAboutDlg::AboutText();
    for (const QString& part :
         {ProgramVersion(), QStringLiteral("chinese-poetry"), QStringLiteral("MIT"),
          QStringLiteral("Unihan"), QStringLiteral("LGPL"), QString::fromLatin1(kAppTitle),
          QStringLiteral("Kanseki Repository"), QStringLiteral("CC BY-SA 4.0")}) {
      QVERIFY2(text.contains(part), qPrintable(part));
    }
    QVERIFY(!ProgramVersion().isEmpty() && ProgramVersion() != QLatin1String("0"));
  }

  void normalStartIsQuietAndVerboseIsNot() {
    const QString program = QStringLiteral(MORVANE_BIN_DIR "/morvane");
    if (!QFile::exists(program)) QSKIP("the reader program is not built");
    auto run = [&](const QStringList& extra) {
      QProcess reader;
      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
      environment.insert("QT_QPA_PLATFORM", "offscreen");
      environment.insert("XDG_CONFIG_HOME", workDir_.filePath("config"));
      reader.setProcessEnvironment(environment);
      reader.start(program, QStringList{"--data", collection_.Folder(), "--no-splash"} + extra);
      if (!reader.waitForStarted(kStartTimeout)) return QByteArray("did not start");
      // Long enough for the reading view's engine to come up and report.
      QTest::qWait(6000);
      reader.terminate();
      if (!reader.waitForFinished(kStartTimeout)) reader.kill();
      return reader.readAllStandardError();
    };
    const QByteArray quiet = run({});
    QVERIFY2(quiet.isEmpty(), quiet.constData());
    QVERIFY(!run({"--verbose"}).isEmpty());
  }

 private:
  static constexpr int kStartTimeout = 20000;
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  StartupTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "startup_test.moc"
