// The reader as a whole on a small collection: start-up, the catalog tree,
// showing pages, the page and volume commands with their enable rules, the
// page slider, full display, accelerators, and what exit leaves behind.
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <QWindow>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "app/book.h"
#include "app/mainfrm.h"
#include "app/openedcollection.h"
#include "app/splash.h"
#include "support/titles.h"
#include "controls/scrolltoolbar.h"
#include "controls/st_splitterwnd.h"
#include "controls/xedit.h"
#include "controls/xsliderctrl.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "views/bookview.h"
#include "views/leftform.h"
#include "views/readerstate.h"

namespace {

// Waits on the web engine's loads, on printing and on script answers are given up to 20 s.
constexpr int kTimeout = 20000;

// The records of the test collection (see guifixture.h).
constexpr int kCategory = 1;
// Volumes kShiVolume1 and kShiVolume2 belong to book kShiBook. kShuVolume1 is the only volume of
// the second book, and its pages run from 7 to 10.
constexpr int kShiBook = 2;
constexpr int kShiVolume1 = 3;
constexpr int kShiVolume2 = 4;
constexpr int kShuVolume1 = 6;

// An unreadable or missing file gives an empty string, so a compare fails instead of the helper
// stopping the test.
QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

// An event filter that counts the presses of F3 reaching a widget.
class KeyCounter : public QObject {
 public:
  int presses = 0;
  // Returning false lets every key go on to the widget. The count therefore shows whether F3 still
  // arrived after an accelerator ran.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
      ++presses;
    }
    return false;
  }
};

}  // namespace

// init starts a fresh CBookApp over the built collection with cleared settings, and cleanup exits
// it. Tests that need a different start call cleanup first. The later automatic cleanup then does
// nothing, because app_ is already null.
class FrameTest : public QObject {
  Q_OBJECT

 private:
  // The accessors go through app_ each time, so they follow the app after a restart.
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CBookView* View() const { return Frame()->m_bookView; }
  CXSliderCtrl* Slider() const { return Frame()->m_toolBar->pageSlider; }
  QString CatalogPagePath() const { return Form()->PageFiles().Path(CPageFiles::kCatalogPage); }
  // This asks the frame's enable rule directly, not the state of its action.
  bool Enabled(int id) const { return Frame()->IsCommandEnabled(id); }

  // A QVERIFY failing here returns only from this helper. The failure is recorded, but the calling
  // test goes on.
  void Start(const QString& folder) {
    app_ = std::make_unique<CBookApp>();
    QVERIFY(app_->InitInstance({"morvane", "--data", folder, "--no-splash"}));
  }

  // The catalog page file holds the stored page and the view shows it.
  void ExpectShown(int volume, int page) {
    // The volume argument is the volume's place in catalog order: 0 and 1 are the two volumes of
    // kShiBook, and 2 is kShuVolume1.
    QCOMPARE(ReadFile(CatalogPagePath()),
             QString::fromStdString(GuiCollection::PageOf(volume, page)));
    // The view loads on its own time, so its URL is polled until it names the catalog page file.
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPagePath(), kTimeout);
  }

  std::unique_ptr<CBookApp> app_;
  GuiCollection collection_;
  QTemporaryDir workDir_;

 private slots:
  // The collection is built once for every test. Making workDir_ the current folder catches any
  // file written relative to it, such as the qel.txt that
  // startsMaximizedWithoutSplashWithTitlesAndPanes expects not to find there.
  void initTestCase() {
    QVERIFY(collection_.Build());
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    ClearSettings();
    TakeMessages();
    // Each test starts from a fresh remembered place.
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle)).clear();
    Start(collection_.Folder());
  }

  void cleanup() {
    // ExitInstance runs before the reset so the work done at exit, such as writing pane sizes and
    // removing the page folder, happens as it would in the program.
    if (app_) app_->ExitInstance();
    app_.reset();
  }

  void startsMaximizedWithoutSplashWithTitlesAndPanes() {
    QVERIFY(CSplashWnd::activeSplash == nullptr);
    QVERIFY(TakeMessages().isEmpty());
    QCOMPARE(Frame()->windowTitle(), QString::fromLatin1(kFrameTitle));
    QVERIFY(Frame()->isMaximized());
    QCOMPARE(Frame()->m_splitter->widget(0), static_cast<QWidget*>(Form()));
    QCOMPARE(Frame()->GetBookView(), View());
    QTRY_COMPARE(Form()->width(), 260);
    QCOMPARE(Form()->Tabs()->count(), 2);
    QCOMPARE(Form()->Tabs()->tabText(0), QStringLiteral("目録"));
    QCOMPARE(Form()->Tabs()->tabText(1), QStringLiteral("検索"));
    QCOMPARE(Form()->Tabs()->currentIndex(), 0);
    // Ten picture buttons, the slider and the page box.
    int buttons = 0;
    // Only actions that are not separators and carry data count as picture buttons. Ten are
    // expected.
    for (QAction* action : Frame()->m_toolBar->actions()) {
      if (!action->isSeparator() && !action->data().isNull()) ++buttons;
    }
    QCOMPARE(buttons, 10);
    QCOMPARE(Slider()->minimum(), 0);
    QCOMPARE(Slider()->maximum(), 0);
    QVERIFY(Frame()->m_toolBar->pageBox->isReadOnly());
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QString());
    QCOMPARE(View()->GetLocationURL(), QStringLiteral("about:blank"));
    // The outline file "qel.txt" goes to the cache folder, not the working folder.
    QVERIFY(QFileInfo::exists(CLeftForm::OutlineFilePath()));
    // The outline file has to sit under the folder named by XDG_CACHE_HOME.
    QVERIFY(CLeftForm::OutlineFilePath().startsWith(qEnvironmentVariable("XDG_CACHE_HOME")));
    QVERIFY(!QFileInfo::exists(QDir(workDir_.path()).filePath("qel.txt")));
  }

  void commandsDisabledBeforeAnyPage() {
    // For each command both the enable rule and the action's state after UpdateCommandUI must say
    // disabled. Full display and About stay available without a page.
    for (int id : {cmd::kPreviousPage, cmd::kNextPage, cmd::kPreviousVolume, cmd::kNextVolume,
                   cmd::kPreviousHit, cmd::kNextHit, cmd::kCopy, cmd::kSelectAll, cmd::kPrint,
                   cmd::kPageSetup}) {
      QVERIFY2(!Enabled(id), qPrintable(QString::number(id)));
      Frame()->UpdateCommandUI();
      QVERIFY(!Frame()->Action(id)->isEnabled());
    }
    QVERIFY(Enabled(cmd::kFullDisplay));
    QVERIFY(Enabled(cmd::kAbout));
  }

  void treeHoldsTheCatalog() {
    QTreeWidget* tree = Form()->Tree();
    // The catalog has one category, 經部, at the top, holding two books. The first book has two
    // volumes, and 書經 holds kShuVolume1. The first scope is record 1, the category itself.
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* category = tree->topLevelItem(0);
    QCOMPARE(category->text(0), QStringLiteral("經部"));
    QCOMPARE(category->data(0, Qt::UserRole).toInt(), kCategory);
    QCOMPARE(category->childCount(), 2);
    QCOMPARE(category->child(0)->childCount(), 2);
    QCOMPARE(category->child(1)->text(0), QStringLiteral("書經"));
    QCOMPARE(category->child(1)->child(0)->data(0, Qt::UserRole).toInt(), kShuVolume1);
    QCOMPARE(Form()->State().ScopeRecord(), 1);
  }

  void selectingAVolumeShowsItsFirstPage() {
    // Selecting a volume shows its first page, 7. Scope, range label, slider range 7..10 and page
    // box all follow.
    Form()->SelectTreeItem(kShuVolume1);
    QCOMPARE(Form()->State().CurrentRecord(), kShuVolume1);
    QCOMPARE(Form()->State().CurrentPageNumber(), 7);
    QCOMPARE(Form()->State().ScopeRecord(), kShuVolume1);
    QCOMPARE(Form()->State().ScopePath(), QStringLiteral("經部\\書經\\卷一"));
    QCOMPARE(Form()->RangeLabel()->text(), Form()->State().ScopePath());
    ExpectShown(2, 7);
    QCOMPARE(Slider()->minimum(), 7);
    QCOMPARE(Slider()->maximum(), 10);
    QCOMPARE(Slider()->value(), 7);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/7"));
    // Copy becomes enabled only once the view has loaded the page, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(Enabled(cmd::kCopy), kTimeout);
    QVERIFY(Enabled(cmd::kSelectAll) && Enabled(cmd::kPrint) && Enabled(cmd::kPageSetup));
  }

  void selectingABookChangesOnlyTheRange() {
    Form()->SelectTreeItem(kShiVolume1);
    ExpectShown(0, 1);
    // Selecting a book narrows the range to that book but keeps the current volume and page on
    // screen.
    Form()->SelectTreeItem(kShiBook);
    QCOMPARE(Form()->State().ScopeRecord(), kShiBook);
    QCOMPARE(Form()->State().ScopePath(), QStringLiteral("經部\\詩經"));
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume1);
    ExpectShown(0, 1);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/1"));
  }

  void pageStepsStayInsideTheVolume() {
    Form()->SelectTreeItem(kShiVolume1);
    QVERIFY(!Enabled(cmd::kPreviousPage));
    QVERIFY(Enabled(cmd::kNextPage));
    // Each step moves state, slider and page box together, from page 1 up to 5.
    for (int page = 2; page <= 5; ++page) {
      Frame()->OnCommand(cmd::kNextPage);
      QCOMPARE(Form()->State().CurrentPageNumber(), page);
      QCOMPARE(Slider()->value(), page);
      QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/%1").arg(page));
    }
    ExpectShown(0, 5);
    QVERIFY(Enabled(cmd::kPreviousPage));
    Frame()->OnCommand(cmd::kPreviousPage);
    QCOMPARE(Form()->State().CurrentPageNumber(), 4);
    ExpectShown(0, 4);
    // Issue 23, item 9: the last page's 次の頁 goes on into the next volume,
    // and the tree follows; on the last volume's last page it is disabled
    // and does not run, from any source.
    Frame()->OnCommand(cmd::kNextPage);
    QVERIFY(Enabled(cmd::kNextPage));
    Frame()->OnCommand(cmd::kNextPage);
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume2);
    QCOMPARE(Form()->State().CurrentPageNumber(), 1);
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShiVolume2));
    ExpectShown(1, 1);
    Form()->SelectTreeItem(kShuVolume1);
    // GoToPage(10) jumps straight to the last page of the last volume. There the command is
    // disabled, and OnCommand leaves the page at 10.
    Frame()->m_leftForm->State().GoToPage(10);
    QVERIFY(!Enabled(cmd::kNextPage));
    Frame()->OnCommand(cmd::kNextPage);
    QCOMPARE(Form()->State().CurrentPageNumber(), 10);
  }

  // At the first volume, previous volume is disabled. Stepping on crosses from kShiBook's second
  // volume into kShuVolume1, which starts at page 7. At the last volume, next volume is disabled.
  void volumeStepsFollowTheTree() {
    Form()->SelectTreeItem(kShiVolume1);
    QVERIFY(!Enabled(cmd::kPreviousVolume));
    QVERIFY(Enabled(cmd::kNextVolume));
    Frame()->OnCommand(cmd::kNextVolume);
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume2);
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShiVolume2));
    ExpectShown(1, 1);
    // From the last volume of one book to the first of the next.
    Frame()->OnCommand(cmd::kNextVolume);
    QCOMPARE(Form()->State().CurrentRecord(), kShuVolume1);
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShuVolume1));
    QCOMPARE(Form()->State().CurrentPageNumber(), 7);
    QCOMPARE(Slider()->minimum(), 7);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/7"));
    ExpectShown(2, 7);
    QVERIFY(!Enabled(cmd::kNextVolume));
    Frame()->OnCommand(cmd::kPreviousVolume);
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume2);
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShiVolume2));
    ExpectShown(1, 1);
    QVERIFY(TakeMessages().isEmpty());
  }

  void endOfCatalogMessagesKeepThePage() {
    Form()->SelectTreeItem(kShuVolume1);
    Frame()->OnCommand(cmd::kNextPage);
    ExpectShown(2, 8);
    // Calling the handler directly goes past the enable rule. The result is exactly one message,
    // and volume and page stay as they were.
    Frame()->OnNextVolume();  // asked for although disabled
    QCOMPARE(TakeMessages(), QStringList{QStringLiteral("もう最後の巻まで至りました。")});
    QCOMPARE(Form()->State().CurrentRecord(), kShuVolume1);
    QCOMPARE(Form()->State().CurrentPageNumber(), 8);
    ExpectShown(2, 8);

    Form()->SelectTreeItem(kShiVolume1);
    // Going before the first volume gives its own message and keeps kShiVolume1 on page 1.
    Frame()->OnPreviousVolume();
    QCOMPARE(TakeMessages(),
             QStringList{QStringLiteral("これ以上戻れません。もう巻一に至っています。")});
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume1);
    ExpectShown(0, 1);
  }

  void sliderHandsOverOnlyTheEndOfAMove() {
    Form()->SelectTreeItem(kShuVolume1);
    ExpectShown(2, 7);
    // setSliderDown(true) stands for a drag in progress. Positions reported during it do not
    // change the page. Only the release hands over 9.
    Slider()->setSliderDown(true);
    Slider()->setSliderPosition(9);
    QCOMPARE(Form()->State().CurrentPageNumber(), 7);  // dragging shows nothing
    Slider()->setSliderDown(false);                    // released
    QCOMPARE(Form()->State().CurrentPageNumber(), 9);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/9"));
    ExpectShown(2, 9);
    // A key move ends at once.
    Slider()->setFocus();
    // The Right key moves one step, 9 to 10, and shows that page without a release.
    QTest::keyClick(Slider(), Qt::Key_Right);
    QTRY_COMPARE(Form()->State().CurrentPageNumber(), 10);
    ExpectShown(2, 10);
  }

  // A wheel turn over the slider moves the thumb and shows that page.
  void RegressionSliderWheelHandsOver() {
    Form()->SelectTreeItem(kShuVolume1);
    ExpectShown(2, 7);
    const QPointF at(Slider()->width() / 2.0, Slider()->height() / 2.0);
    // A delta of 120 is one wheel notch. Only a move above 7 is required, since how many pages a
    // notch covers is left to the slider. The page then follows whatever value it took.
    QWheelEvent wheel(at, Slider()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Slider(), &wheel);
    QVERIFY(Slider()->value() > 7);
    QTRY_COMPARE(Form()->State().CurrentPageNumber(), Slider()->value());
    QCOMPARE(Frame()->m_toolBar->pageBox->text(),
             QStringLiteral("12/") + QString::number(Slider()->value()));
    ExpectShown(2, Slider()->value());
  }

  void sliderWithoutVolumeShowsNothing() {
    // With no volume selected, a slider move sets no page, writes no catalog page file and leaves
    // the view blank.
    Form()->State().PageSliderMoved(5);
    QCOMPARE(Form()->State().CurrentPageNumber(), 0);
    QVERIFY(!QFileInfo::exists(CatalogPagePath()));
    QCOMPARE(View()->GetLocationURL(), QStringLiteral("about:blank"));
  }

  void fullDisplayTwiceRestoresTheWidth() {
    // The maximized frame has its final size.
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    QTRY_VERIFY(Frame()->width() > screenWidth - 20);
    QTRY_COMPARE(Form()->width(), 260);
    const QList<int> before = Frame()->m_splitter->sizes();
    // The first full display hides column 0 and widens the view. The second restores the earlier
    // sizes.
    Frame()->OnCommand(cmd::kFullDisplay);
    QVERIFY(Form()->isHidden());
    QCOMPARE(Frame()->m_splitter->hiddenColumn, 0);
    QTRY_VERIFY(View()->width() > before[1]);
    Frame()->OnCommand(cmd::kFullDisplay);
    QCOMPARE(Frame()->m_splitter->hiddenColumn, -1);
    QTRY_COMPARE(Frame()->m_splitter->sizes(), before);
  }

  // Issue 23, fault 2: closing the print preview with its title-bar close
  // (the window manager's way) once left the program deaf to input. Every
  // way of closing it leaves no modal window, grab or print job behind, also
  // while the preview is drawing its pages; Ctrl+P opens it from either pane.
  void RegressionPrintPreviewClosedByTheWindowManager_data() {
    QTest::addColumn<bool>("whileDrawing");
    QTest::newRow("at rest") << false;
    QTest::newRow("while drawing") << true;
  }

  // The poll finds the modal preview. In the drawing row, the first tick starts a redraw with
  // updatePreview, and a later tick closes the window through its window handle, as the window
  // manager would, not through the dialog. The guard keeps it to one close.
  void RegressionPrintPreviewClosedByTheWindowManager() {
    QFETCH(bool, whileDrawing);
    Form()->SelectTreeItem(kShuVolume1);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPagePath(), kTimeout);
    Form()->Tree()->setFocus();
    int closed = 0;
    bool redrawn = false;
    QTimer poll;
    poll.setInterval(50);
    connect(&poll, &QTimer::timeout, this, [&] {
      auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
      if (preview == nullptr || !preview->isVisible() || closed > 0) return;
      if (whileDrawing && !redrawn) {
        // Draws the pages again; this timer closes the dialog meanwhile.
        redrawn = true;
        if (auto* widget = preview->findChild<QPrintPreviewWidget*>()) widget->updatePreview();
        return;
      }
      ++closed;
      preview->windowHandle()->close();
    });
    poll.start();
    // A preview that does not close must not hold the test for ever; drawing
    // the preview under the sanitizers on a busy machine takes over 20 s, so
    // this waits far longer than the other steps.
    QTimer::singleShot(6 * kTimeout, this, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
    });
    // Ctrl+P from the tree does not return until the preview is closed, so poll.stop and the
    // checks run afterwards.
    QTest::keyClick(Form()->Tree(), Qt::Key_P, Qt::ControlModifier);
    poll.stop();
    QCOMPARE(closed, 1);
    QCOMPARE(redrawn, whileDrawing);
    // Once printing has ended, no modal or popup widget, mouse or keyboard grab, or visible
    // preview may remain.
    QTRY_VERIFY_WITH_TIMEOUT(!View()->IsPrinting(), kTimeout);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(QApplication::activePopupWidget() == nullptr);
    QVERIFY(QWidget::mouseGrabber() == nullptr);
    QVERIFY(QWidget::keyboardGrabber() == nullptr);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      QVERIFY2(!qobject_cast<QPrintPreviewDialog*>(widget) || !widget->isVisible(),
               "a preview is left on screen");
    }
    // Keys reach the frame's commands again.
    Form()->Tree()->setFocus();
    // The page chooser is swapped out so Ctrl+G opens no dialog. It answers with the last page and
    // ok = true. Landing on page 10 shows that keys reach the frame's commands again. The chooser
    // is emptied right after.
    CMainFrame::PageChooser() = [](int, int last, int, bool* ok) {
      *ok = true;
      return last;
    };
    QTest::keyClick(Form()->Tree(), Qt::Key_G, Qt::ControlModifier);
    CMainFrame::PageChooser() = {};
    QCOMPARE(Form()->State().CurrentPageNumber(), 10);
  }

  void copyKeyInTheViewCopiesWithoutAMessage() {
    // Ctrl+C and Ctrl alone in the view, with no page shown, must put up no message.
    QTest::keyPress(View(), Qt::Key_C, Qt::ControlModifier);
    QVERIFY(TakeMessages().isEmpty());
    QTest::keyPress(View(), Qt::Key_Control);
    QVERIFY(TakeMessages().isEmpty());
    // Elsewhere Ctrl+C is an ordinary key.
    QTest::keyPress(Frame()->m_toolBar->pageBox, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(TakeMessages().isEmpty());
  }

  void acceleratorRunsAndTheKeyGoesOn() {
    // A result page with three hit anchors.
    const QString result = Form()->PageFiles().Path(CPageFiles::kResultPage1);
    // The anchors are named "0000", "0001" and "0002". ShowResultFile is told there are three
    // hits, and the first F3 moves to hit 1 and so to anchor "0001".
    std::string page = "<html><body>";
    for (int i = 0; i < 3; ++i) page += "<a name=\"000" + std::to_string(i) + "\">hit</a><br>";
    page += "</body></html>";
    QVERIFY(Form()->PageFiles().Write(CPageFiles::kResultPage1, page));
    Form()->State().ShowResultFile(result, 3);

    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QWidget* box = Form()->Tree();
    // Activation may still move the focus once: set it until it stays.
    QTRY_VERIFY((box->setFocus(), QApplication::focusWidget() == box));
    KeyCounter counter;
    box->installEventFilter(&counter);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(Form()->State().CurrentHit(), 1);
    QCOMPARE(counter.presses, 1);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0001"), kTimeout);
    QTest::keyClick(box, Qt::Key_F3);
    QCOMPARE(Form()->State().CurrentHit(), 2);
    // After hit 2, next hit is disabled, and a third F3 leaves the hit at 2. Alt+F3 steps back to
    // 1. All four presses reached the tree, so keys whose accelerator ran are not swallowed.
    QVERIFY(!Enabled(cmd::kNextHit));
    QTest::keyClick(box, Qt::Key_F3);  // disabled: nothing runs
    QCOMPARE(Form()->State().CurrentHit(), 2);
    QTest::keyClick(box, Qt::Key_F3, Qt::AltModifier);
    QCOMPARE(Form()->State().CurrentHit(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0001"), kTimeout);
    QCOMPARE(counter.presses, 4);
    box->removeEventFilter(&counter);
  }

  void exitWritesPaneSizesAndRemovesThePageFolder() {
    QTRY_COMPARE(Form()->width(), 260);
    const QString folder = Form()->PageFiles().Folder();
    QVERIFY(QFileInfo(folder).isDir());
    // The page folder has to grant read, write and execute to its owner and nothing to group or
    // others.
    const QFileDevice::Permissions permissions = QFileInfo(folder).permissions();
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    QVERIFY((permissions & others) == 0);
    QVERIFY(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                  QFileDevice::ExeOwner));
    const int right = Frame()->m_splitter->sizes().at(1);
    // After exit the folder is gone, and the pane sizes are written with the left at 260 and the
    // right as measured.
    app_->ExitInstance();
    app_.reset();
    QVERIFY(!QFileInfo::exists(folder));
    const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kAppTitle));
    QCOMPARE(settings.value("SplitterWnd/Panes_0").toString(),
             QStringLiteral("-1 260 -1 %1").arg(right));
  }

  // A symbolic link planted as "qel.txt" is not followed; loading goes on.
  void RegressionOutlineDoesNotFollowASymlink() {
    // The running app is closed first so the link is planted before the next start reads the
    // outline. A file is first deleted at the outline path. The link points at a file holding
    // "keep", which must be unchanged afterwards, and the link must still be a link.
    cleanup();
    QDir work(workDir_.path());
    const QString outline = CLeftForm::OutlineFilePath();
    QVERIFY(QDir().mkpath(QFileInfo(outline).absolutePath()));
    const QString victim = work.filePath("victim.txt");
    QFile::remove(outline);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep");
    file.close();
    QVERIFY(QFile::link(victim, outline));
    Start(collection_.Folder());
    QVERIFY(Form()->Tree()->topLevelItemCount() > 0);
    QCOMPARE(ReadFile(victim), QStringLiteral("keep"));
    QVERIFY(QFileInfo(outline).isSymLink());
    QFile::remove(outline);
    QFile::remove(victim);
  }

  // With an empty data folder there is exactly one message, naming qel.dir and the folder. The
  // tree is empty, and next volume is disabled.
  void missingDataFilesAreReported() {
    cleanup();
    QTemporaryDir empty;
    TakeMessages();
    Start(empty.path());
    // One message with the folder and the reason (issue 23, fault 6).
    const QStringList messages = TakeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("qel.dir")), qPrintable(messages.first()));
    QVERIFY(messages.first().contains(empty.path()));
    QCOMPARE(Form()->Tree()->topLevelItemCount(), 0);
    QVERIFY(!Enabled(cmd::kNextVolume));
  }

  // The window and its catalog come before the reading view (the web
  // engine's start is the slow part of the program's): a page asked for
  // meanwhile is shown once the view exists, which takes the stand-in's
  // place with the panes' sizes and its menu complete.
  void catalogComesBeforeTheReadingView() {
    cleanup();
    // The frame is built straight from an opened collection without CBookApp. After OnCreate and
    // OnInitialUpdate the catalog exists but the view does not, and copy is disabled. The page
    // asked for in the meantime must appear once CreateBookView runs.
    COpenedCollection opened;
    QVERIFY(opened.Data().Open(std::filesystem::path(collection_.Folder().toStdU16String())));
    CMainFrame frame(opened.State(), QString());
    QVERIFY(frame.OnCreate());
    frame.OnInitialUpdate();
    QVERIFY(frame.m_bookView == nullptr);
    QVERIFY(frame.GetBookView() == nullptr);
    QVERIFY(frame.m_leftForm->Tree()->topLevelItemCount() > 0);
    QVERIFY(!frame.IsCommandEnabled(cmd::kCopy));
    frame.m_leftForm->State().OpenCatalogPage(kShiVolume1, 2);
    frame.resize(900, 600);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const QList<int> sizes = frame.m_splitter->sizes();

    frame.CreateBookView();
    CBookView* view = frame.m_bookView;
    QVERIFY(view != nullptr);
    QCOMPARE(frame.GetBookView(), view);
    // A second CreateBookView keeps the first view and leaves the pane sizes as they were.
    frame.CreateBookView();
    QCOMPARE(frame.m_bookView, view);
    QCOMPARE(frame.m_splitter->sizes(), sizes);
    const QString page = frame.m_leftForm->PageFiles().Path(CPageFiles::kCatalogPage);
    QTRY_COMPARE_WITH_TIMEOUT(view->url().toLocalFile(), page, kTimeout);
    QTRY_VERIFY(frame.IsCommandEnabled(cmd::kCopy));
    QStringList menu;
    for (QAction* action : view->ContextMenu()->actions()) {
      if (!action->isSeparator()) menu << action->text();
    }
    // Only the second non-separator menu entry and the last one are checked here.
    QCOMPARE(menu.value(1), QStringLiteral("出典付きでコピー"));
    QCOMPARE(menu.last(), QStringLiteral("目録で開く"));
    // The view takes the stretch: a wider window leaves the catalog pane as it was.
    frame.resize(1000, 600);
    // Widening the window by 100 keeps column 0 at its old width.
    QTRY_COMPARE(frame.m_splitter->sizes().value(0), sizes.value(0));
  }

  void missingCatalogLeavesAnEmptyTree() {
    cleanup();
    GuiCollection noCatalog;
    // Build(false) makes the collection without its catalog file. Start then reports exactly one
    // message saying qel.dir is missing, and the tree stays empty.
    QVERIFY(noCatalog.Build(false));
    TakeMessages();
    Start(noCatalog.Folder());
    const QStringList messages = TakeMessages();
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(QStringLiteral("目録ファイル qel.dir がありません")),
             qPrintable(messages.first()));
    QCOMPARE(Form()->Tree()->topLevelItemCount(), 0);
  }
};

int main(int argc, char* argv[]) {
  // The test environment is prepared before QApplication is built.
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  FrameTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "frame_test.moc"
