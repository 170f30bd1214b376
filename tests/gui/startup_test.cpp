// Start-up without --data: the collection search with its report when
// nothing opens, ファイル → 開く… with the folder remembered, the help page,
// the about text, and a quiet terminal.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeySequence>
#include <QFile>
#include <QPointer>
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
#include "support/messagebox.h"
#include "support/titles.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "views/bookmarks.h"
#include "views/bookview.h"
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
  GuiCollection other_;
  QTemporaryDir workDir_;
  std::unique_ptr<QTemporaryDir> dataHome_;
  std::unique_ptr<QTemporaryDir> source_;

 private slots:
  void initTestCase() {
    QVERIFY(collection_.Build());
    QVERIFY(other_.Build());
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

  void RegressionOpenFromTheMenuKeepsRunning() {
    // Issue 23, fault 1: ファイル → 開く… and a valid folder crashed, with
    // no collection open and with one.
    CBookApp::SetFolderChooser([this](QWidget*, const QString&) { return collection_.Folder(); });
    Start();
    TakeMessages();
    for (int round = 0; round < 2; ++round) {
      // The frame whose action runs 開く… lives until the action is done.
      const QPointer<CMainFrame> old = Frame();
      Frame()->Action(cmd::kOpenCollection)->trigger();
      QVERIFY(!old.isNull());
      QVERIFY(Frame() != old);
      QTRY_VERIFY(old.isNull());
      QTRY_COMPARE(app_->DataFolder(), collection_.Folder());
      QTRY_VERIFY(Frame() != nullptr && Frame()->isVisible());
      QCOMPARE(Form()->Tree()->topLevelItemCount(), 1);
      // The new frame works: its reading view shows a volume.
      Form()->SelectTreeItem(3);
      QTRY_VERIFY(Frame()->m_bookView && Frame()->m_bookView->ShowsPage());
      QTest::qWait(50);
    }
    QVERIFY(TakeMessages().isEmpty());
    CBookApp::SetFolderChooser({});
  }

  void RegressionRememberedStateBelongsToItsCollection() {
    // Issue 23, fault 7: after switching collections a bookmark made in the
    // first opened an unrelated page of the second. Bookmarks, the place and
    // the range stay with their collection and come back with it.
    Start();
    TakeMessages();
    QVERIFY(app_->OpenCollection(collection_.Folder()));
    Form()->SelectTreeItem(4);
    QVERIFY(Frame()->AddBookmark());
    QCOMPARE(Frame()->Bookmarks().List().size(), size_t{1});

    QVERIFY(app_->OpenCollection(other_.Folder()));
    QTRY_VERIFY(Frame() != nullptr);
    QVERIFY(Frame()->Bookmarks().List().empty());
    QCOMPARE(Form()->State().CurrentRecord(), 0);
    QCOMPARE(Form()->State().ScopeRecord(), 1);
    Form()->SelectTreeItem(6);
    Stop();

    // The next start opens the folder picked last, with its own place.
    Start();
    QCOMPARE(app_->DataFolder(), other_.Folder());
    QCOMPARE(Form()->State().CurrentRecord(), 6);
    QVERIFY(Frame()->Bookmarks().List().empty());
    QVERIFY(app_->OpenCollection(collection_.Folder()));
    QCOMPARE(Form()->State().CurrentRecord(), 4);
    QCOMPARE(Form()->State().ScopeRecord(), 4);
    QCOMPARE(Frame()->Bookmarks().List().size(), size_t{1});
    QVERIFY(TakeMessages().isEmpty());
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
    app_ = std::make_unique<CBookApp>();
    app_->SetSearchFolders(dataHome_->path(), source_->path());
    QVERIFY(app_->InitInstance({"morvane", "--data", collection_.Folder(), "--no-splash"}));
    QCOMPARE(app_->DataFolder(), collection_.Folder());
    QVERIFY(TakeMessages().isEmpty());
  }

  void RegressionMissingDataSaysWhyAndOffersOpen() {
    // Issue 23, fault 6: --data pointing nowhere gave 「データを開けませんでした。」
    // (the reason only on stderr), then "you delete data file!", then a
    // window of 853×187. Now one message names the folder and the reason in
    // Japanese and offers 開く…, which opens the folder chosen.
    QVERIFY(Link(collection_.Folder(), dataHome_->path() + "/morvane/collection"));
    const QString nowhere = workDir_.filePath("nowhere");
    CBookApp::SetFolderChooser([this](QWidget*, const QString&) { return collection_.Folder(); });
    SetActionAnswer(true);
    app_ = std::make_unique<CBookApp>();
    app_->SetSearchFolders(dataHome_->path(), source_->path());
    QVERIFY(app_->InitInstance({"morvane", "--data", nowhere, "--no-splash"}));
    SetActionAnswer(false);
    const QStringList messages = TakeMessages();
    QCOMPARE(messages.size(), 1);
    for (const QString& part : {nowhere, QStringLiteral("フォルダがありません"),
                                QStringLiteral("データ集を開けませんでした"), QStringLiteral("開く")}) {
      QVERIFY2(messages.first().contains(part), qPrintable(messages.first()));
    }
    // No other folder is taken in its place, and the window is a usable one.
    QVERIFY(app_->DataFolder().isEmpty());
    QVERIFY(Frame()->isMaximized());
    // 開く… was chosen: the folder dialog comes once the program runs.
    QTRY_COMPARE(app_->DataFolder(), collection_.Folder());
    QTRY_COMPARE(Form()->Tree()->topLevelItemCount(), 1);
    QVERIFY(TakeMessages().isEmpty());
    CBookApp::SetFolderChooser({});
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
                             "異体字", "検索範囲", "F3", "Ctrl", "しおり", "文脈", "検索結果を保存",
                             "出典付きでコピー", "目録で開く", "Alt+←", "全体で検索"}) {
      QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    }
    // Issue 23, item 13: every key the page names has a command behind it.
    QStringList keys;
    for (const AcceleratorInfo& accelerator : Accelerators()) {
      keys << QKeySequence(QString::fromLatin1(accelerator.keys)).toString();
    }
    for (QAction* action : Frame()->findChildren<QAction*>()) {
      if (!action->shortcut().isEmpty()) keys << action->shortcut().toString();
    }
    for (const char* named : {"F1", "F3", "Alt+F3", "F6", "Shift+F6", "Ctrl+G", "Ctrl+F", "Ctrl+P",
                              "Ctrl+C", "Ctrl+0", "Ctrl+-", "Ctrl++", "Alt+Left", "Alt+Right"}) {
      QVERIFY2(keys.contains(QKeySequence(QString::fromLatin1(named)).toString()), named);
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
