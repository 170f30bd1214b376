// The reader's research commands on the small collection: the whole
// collection as search range (kept across restarts), "目録で開く", the
// current hit with its "n / N", Ctrl+C in an edit field, history, bookmarks,
// copy with a citation and the keyboard keys.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "app/book.h"
#include "app/mainfrm.h"
#include "controls/keywordfield.h"
#include "controls/scrolltoolbar.h"
#include "controls/sortlistctrl.h"
#include "controls/xedit.h"
#include "controls/xsliderctrl.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "views/bookmarks.h"
#include "views/bookview.h"
#include "views/leftform.h"

namespace {

// Upper bound in milliseconds for waits on page loads and script answers in the web view.
constexpr int kTimeout = 20000;
// Record indices in the fixture catalog; the 書經 volume's pages begin at 7.
constexpr int kShiVolume1 = 3;
constexpr int kShuVolume1 = 6;

}  // namespace

// init() clears the settings and starts a fresh reader for every test; Restart exits and starts
// again, so whatever the reader writes at exit is read back.
class ReadingTest : public QObject {
  Q_OBJECT

 private:
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CBookView* View() const { return Frame()->m_bookView; }
  // A reference into the running form, valid only until the next Restart or cleanup.
  CReaderState& State() const { return Form()->State(); }
  CSortListCtrl* List() const { return Form()->ResultList(); }
  // The file catalog pages are shown from; after a page turn the view's URL returns to it, which
  // the tests wait for.
  QString CatalogPage() const { return Form()->PageFiles().Path(CPageFiles::kCatalogPage); }

  void Start() {
    app_ = std::make_unique<CBookApp>();
    QVERIFY(app_->InitInstance({"morvane", "--data", collection_.Folder(), "--no-splash"}));
  }
  // ExitInstance runs before destruction, so settings, bookmarks and recent keywords are written
  // before the new start reads them.
  void Restart() {
    app_->ExitInstance();
    app_.reset();
    Start();
  }

  // Switches to tab 1, sets the keyword, checks control 1020 for "or" or 1019 otherwise, then
  // clicks 1011 with the mouse so the form's own handler runs the search.
  void Search(const QString& keyword, bool orMode = false) {
    Form()->Tabs()->setCurrentIndex(1);
    Form()->KeywordField()->setText(keyword);
    static_cast<QAbstractButton*>(Form()->Control(orMode ? 1020 : 1019))->setChecked(true);
    QTest::mouseClick(static_cast<QPushButton*>(Form()->Control(1011)), Qt::LeftButton);
  }

  // Linear scan for the first row whose item data is the record index; returns -1 when none
  // matches, which callers check.
  int RowOf(int32_t recordIndex) const {
    for (int row = 0; row < List()->RowCount(); ++row) {
      if (List()->ItemData(row) == recordIndex) return row;
    }
    return -1;
  }

  // The anchor before the mark that carries the current hit's look.
  QString MarkedAnchor() const {
    // "?" never matches an anchor name; a callback that does not arrive in time yields "timeout",
    // so QTRY retries and a failure shows why.
    QString marked = QStringLiteral("?");
    bool done = false;
    // Runs in the application world, apart from the page's own scripts, and returns the name of
    // the element right before the marked hit, or an empty string.
    View()->page()->runJavaScript(
        QStringLiteral("(function(){var m=document.querySelector('[data-morvane-current]');"
                       "if(!m)return '';var a=m.previousElementSibling;"
                       "return a&&a.name?a.name:'';})()"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
          marked = value.toString();
          done = true;
        });
    // runJavaScript answers asynchronously, so the event loop has to spin until the callback has
    // run.
    if (!QTest::qWaitFor([&] { return done; }, kTimeout)) return QStringLiteral("timeout");
    return marked;
  }

  // The web view may hand focus to a proxy widget, so focus is checked on the proxy when there is
  // one.
  void FocusView() {
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTRY_VERIFY((View()->setFocus(),
                 View()->focusProxy() ? View()->focusProxy()->hasFocus() : View()->hasFocus()));
  }

  // Key clicks go to the same widget FocusView checked, so they reach the page view.
  QWidget* ViewKeyTarget() const {
    return View()->focusProxy() ? View()->focusProxy() : static_cast<QWidget*>(View());
  }

  std::unique_ptr<CBookApp> app_;
  GuiCollection collection_;
  QTemporaryDir workDir_;

 private slots:
  void initTestCase() {
    QVERIFY(collection_.Build());
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    // Each test starts with no settings and no pending messages, before the reader starts and
    // reads either.
    ClearSettings();
    TakeMessages();
    Start();
  }

  // ExitInstance writes the reader's state, but init() clears it again before the next test.
  void cleanup() {
    if (app_) app_->ExitInstance();
    app_.reset();
  }

  void wholeCollectionIsOneClickAwayAndTheRangeIsKept() {
    // The label names record 1 from the start.
    QCOMPARE(Form()->RangeLabel()->text(), QStringLiteral("經部"));
    // The search range starts at record 1, the category the label names.
    QCOMPARE(State().ScopeRecord(), 1);
    Form()->Tabs()->setCurrentIndex(1);
    // The button is checked only on tab 1, after the switch.
    QVERIFY(Form()->WholeButton()->isVisible());
    QTest::mouseClick(Form()->WholeButton(), Qt::LeftButton);
    QCOMPARE(Form()->RangeLabel()->text(), QStringLiteral("全体"));
    Search(QStringLiteral("經"));
    // With the whole collection as range, "經" gives 12 rows.
    QCOMPARE(List()->RowCount(), 12);
    // Columns still name category, book and volume.
    const int row = RowOf(9);
    QCOMPARE(List()->RowText(row, 0), QStringLiteral("經部"));
    QCOMPARE(List()->RowText(row, 1), QStringLiteral("書經"));
    QCOMPARE(List()->RowText(row, 2), QStringLiteral("卷一"));
    QCOMPARE(List()->RowText(row, 3), QStringLiteral("8"));
    // Collection order (issue 23, item 8).
    for (int i = 1; i < List()->RowCount(); ++i) QCOMPARE(List()->ItemData(i), i);

    Restart();
    QCOMPARE(Form()->RangeLabel()->text(), QStringLiteral("全体"));
    QVERIFY(State().IsWholeCollection());
    // Selecting a tree item makes it the range; after a restart the label joins category and book
    // with a backslash.
    Form()->SelectTreeItem(5);  // the book 書經
    Restart();
    QCOMPARE(State().ScopeRecord(), 5);
    QCOMPARE(Form()->RangeLabel()->text(), QStringLiteral("經部\\書經"));
  }

  void openInCatalogMakesTheHitPageCurrent() {
    Search(QStringLiteral("書經"));
    const int row = RowOf(10);  // 書經卷一 page 9
    QVERIFY(row >= 0);
    List()->SelectRow(row);
    // A hit page is a file apart from the catalog page, and the view loads it on selection.
    const QString result = State().CurrentResultFile();
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), result, kTimeout);
    // The hit page is the page shown: the page box and slider describe it
    // (issue 23, fault 3).
    QCOMPARE(State().CurrentRecord(), kShuVolume1);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/9"));
    // Opening in the catalog sets the current record and page to the hit's, while the view stays
    // on the hit file.
    Form()->OpenResultInCatalog(row);
    QCOMPARE(State().CurrentRecord(), kShuVolume1);
    QCOMPARE(State().CurrentPageNumber(), 9);
    // The slider's range starts at the volume's first page, 7.
    QCOMPARE(Frame()->m_toolBar->pageSlider->minimum(), 7);
    QCOMPARE(Frame()->m_toolBar->pageSlider->value(), 9);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/9"));
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShuVolume1));
    // The range stays, the hit page stays on screen.
    QCOMPARE(State().ScopeRecord(), 1);
    QCOMPARE(View()->url().toLocalFile(), result);
    // The page commands step from there.
    Frame()->OnCommand(cmd::kNextPage);
    // Next from 9 gives 10, and the view switches to the catalog page file.
    QCOMPARE(State().CurrentPageNumber(), 10);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPage(), kTimeout);
  }

  void currentHitStandsOutWithItsNumber() {
    // In "or" mode the three words give this page three hits.
    Search(QStringLiteral("詩 卷 頁"), true);
    List()->SelectRow(RowOf(2));
    QLabel* counter = Frame()->m_toolBar->hitCounter;
    QCOMPARE(State().HitsOnPage(), 3);
    QCOMPARE(counter->text(), QStringLiteral("1 / 3"));
    // The hits are preceded by anchors 0000, 0001 and 0002; the marker moves to the current one.
    QTRY_COMPARE_WITH_TIMEOUT(MarkedAnchor(), QStringLiteral("0000"), kTimeout);
    Frame()->OnCommand(cmd::kNextHit);
    QCOMPARE(counter->text(), QStringLiteral("2 / 3"));
    QTRY_COMPARE_WITH_TIMEOUT(MarkedAnchor(), QStringLiteral("0001"), kTimeout);
    Frame()->OnCommand(cmd::kNextHit);
    QTRY_COMPARE_WITH_TIMEOUT(MarkedAnchor(), QStringLiteral("0002"), kTimeout);
    // Previous steps back from the third hit to the second, and the counter follows.
    Frame()->OnCommand(cmd::kPreviousHit);
    QCOMPARE(counter->text(), QStringLiteral("2 / 3"));
    QTRY_COMPARE_WITH_TIMEOUT(MarkedAnchor(), QStringLiteral("0001"), kTimeout);
    // A catalog page has no current hit.
    Form()->SelectTreeItem(kShiVolume1);
    QCOMPARE(counter->text(), QString());
  }

  void ctrlCInAnEditFieldCopiesThatField() {
    Form()->SelectTreeItem(kShiVolume1);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPage(), kTimeout);
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    Form()->Tabs()->setCurrentIndex(1);
    CKeywordField* field = Form()->KeywordField();
    field->setText(QStringLiteral("關雎"));
    QTRY_VERIFY((field->setFocus(), field->hasFocus()));
    field->selectAll();
    // Cleared first so the compare cannot pass on earlier clipboard text.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("關雎"));
    // Copying leaves the focus in the field.
    QVERIFY(field->hasFocus());
  }

  void historyGoesBackOverCatalogAndHitPages() {
    Form()->SelectTreeItem(kShiVolume1);
    Frame()->OnCommand(cmd::kNextPage);
    // The range is the 詩經 volume 1 just selected, so the first hit lies in it.
    Search(QStringLiteral("詩經"));  // inside the range 詩經卷一
    List()->SelectRow(0);
    const QString result = State().CurrentResultFile();
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), result, kTimeout);
    // The two buttons come after the tool bar's own.
    const QList<QAction*> actions = Frame()->m_toolBar->actions();
    QAction* back = Frame()->findChild<QAction*>(QStringLiteral("actionBack"));
    QAction* forward = Frame()->findChild<QAction*>(QStringLiteral("actionForward"));
    // Guards against a tool bar with fewer than two actions before indexing from the end.
    QCOMPARE(actions.size() >= 2 ? actions[actions.size() - 2] : nullptr, back);
    QCOMPARE(actions.last(), forward);
    QCOMPARE(back->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Left));
    QCOMPARE(forward->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Right));

    // Enable rules otherwise run only at idle time; after three places are visited, back is
    // enabled and forward is not.
    Frame()->UpdateCommandUI();
    QVERIFY(back->isEnabled() && !forward->isEnabled());
    // Enable rules are asked at idle time; ask them before each step.
    const auto step = [this](QAction* action) {
      Frame()->UpdateCommandUI();
      action->trigger();
    };
    step(back);
    // Back goes from the hit page to page 2 and then to page 1; forward twice returns to the hit
    // at anchor 0000.
    QCOMPARE(State().CurrentPageNumber(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPage(), kTimeout);
    step(back);
    QCOMPARE(State().CurrentPageNumber(), 1);
    step(forward);
    step(forward);
    QVERIFY(State().ShowsResultPage());
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0000"), kTimeout);
    Frame()->UpdateCommandUI();
    QVERIFY(!forward->isEnabled());

    // The keyword drop-down keeps the last keywords across restarts.
    Search(QStringLiteral("書經"));
    // Most recent keyword first.
    QCOMPARE(Form()->KeywordField()->RecentKeywords(),
             QStringList({QStringLiteral("書經"), QStringLiteral("詩經")}));
    Restart();
    QCOMPARE(Form()->KeywordField()->RecentKeywords(),
             QStringList({QStringLiteral("書經"), QStringLiteral("詩經")}));
  }

  void bookmarksAreAddedOpenedRemovedAndKept() {
    // Also false when the page is bookmarked already, as checked below.
    QVERIFY(!Frame()->AddBookmark());  // no page on screen
    Form()->SelectTreeItem(kShuVolume1);
    Frame()->OnCommand(cmd::kNextPage);
    QVERIFY(Frame()->AddBookmark());
    QVERIFY(!Frame()->AddBookmark());  // marked already
    // The menu is found by its title.
    QMenu* menu = Frame()->Menu(QStringLiteral("しおり"));
    QVERIFY(menu != nullptr);
    bool listed = false;
    for (QAction* action : menu->actions())
      listed |= action->text() == QStringLiteral("《書經》卷一 第8頁");
    QVERIFY(listed);

    Restart();
    // The bookmark is read back after the restart.
    QCOMPARE(Frame()->Bookmarks().List().size(), size_t{1});
    Frame()->OpenBookmark(0);
    QCOMPARE(State().CurrentRecord(), kShuVolume1);
    QCOMPARE(State().CurrentPageNumber(), 8);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), CatalogPage(), kTimeout);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/8"));
    // Removed by index; an empty list after the restart shows the removal was kept.
    Frame()->RemoveBookmark(0);
    Restart();
    QVERIFY(Frame()->Bookmarks().List().empty());
  }

  void copyWithCitationAddsBookVolumeAndPage() {
    Form()->SelectTreeItem(kShiVolume1);
    // The spy is made before the command so a quick load cannot be missed.
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    Frame()->OnCommand(cmd::kNextPage);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    View()->SelectAllText();
    QTRY_VERIFY_WITH_TIMEOUT(View()->selectedText().contains(QStringLiteral("詩經卷一第2頁")),
                             kTimeout);
    // The clipboard gets the selected text, then a newline and the book, volume and page.
    Frame()->OnCopyWithCitation();
    const QString copied = QGuiApplication::clipboard()->text();
    QVERIFY(copied.startsWith(View()->selectedText()));
    QVERIFY(copied.endsWith(QStringLiteral("\n《詩經》卷一 第2頁")));
    // In the reading view's menu, after the plain copy.
    QVERIFY(View()->ContextMenu()->actions().size() >= 2);
    // Index 1 is the entry after the plain copy.
    QCOMPARE(View()->ContextMenu()->actions()[1]->text(), QStringLiteral("出典付きでコピー"));
  }

  void RegressionTheLabelCellIsNeverCopied() {
    // Issue 23, item 10: a selection over the whole page took the label
    // cell's text (here the document's name, on the ruled background) into
    // every copy of the text.
    Search(QStringLiteral("書經"));
    const int row = RowOf(10);  // 書經卷一 page 9
    QVERIFY(row >= 0);
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    List()->SelectRow(row);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    QCOMPARE(View()->url().toLocalFile(), State().CurrentResultFile());
    View()->SelectAllText();
    QTRY_VERIFY_WITH_TIMEOUT(View()->selectedText().contains(QStringLiteral("卷一第9頁")),
                             kTimeout);
    // The page file's name, shown in the label cell, which must never reach a selection or a copy.
    const QString label = QStringLiteral("0009.htm");
    QVERIFY2(!View()->selectedText().contains(label), qPrintable(View()->selectedText()));
    QGuiApplication::clipboard()->clear();
    // The clipboard fills asynchronously, hence the retried check.
    View()->CopySelection();
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::clipboard()->text().contains(QStringLiteral("第9頁")),
                             kTimeout);
    QVERIFY(!QGuiApplication::clipboard()->text().contains(label));
    Frame()->OnCopyWithCitation();
    QVERIFY(!QGuiApplication::clipboard()->text().contains(label));
    QVERIFY(QGuiApplication::clipboard()->text().endsWith(QStringLiteral("《書經》卷一 第9頁")));
  }

  void keysForTheKeywordFieldAndForTurningPages() {
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTRY_VERIFY((Form()->Tree()->setFocus(), Form()->Tree()->hasFocus()));
    // Ctrl+F in the tree switches to the search tab and moves the focus to the keyword field.
    QTest::keyClick(Form()->Tree(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(Form()->Tabs()->currentIndex(), 1);
    QTRY_VERIFY(Form()->KeywordField()->hasFocus());

    // A short page is at its end and its start at once.
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    Form()->SelectTreeItem(kShiVolume1);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    FocusView();
    // A short page is already at its end, so PageDown and Space each turn to the next page, 1 → 2
    // → 3.
    QTest::keyClick(ViewKeyTarget(), Qt::Key_PageDown);
    QCOMPARE(State().CurrentPageNumber(), 2);
    QTest::keyClick(ViewKeyTarget(), Qt::Key_Space);
    QCOMPARE(State().CurrentPageNumber(), 3);
    // Shift+Space and PageUp each go back one page, 3 → 2 → 1.
    QTest::keyClick(ViewKeyTarget(), Qt::Key_Space, Qt::ShiftModifier);
    QTest::keyClick(ViewKeyTarget(), Qt::Key_PageUp);
    QCOMPARE(State().CurrentPageNumber(), 1);
    QTest::keyClick(ViewKeyTarget(), Qt::Key_PageUp);  // first page: nothing
    QCOMPARE(State().CurrentPageNumber(), 1);
  }
};

// The test environment is prepared before QApplication is built, and qExec runs each test slot
// with init and cleanup around it.
int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  ReadingTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "reading_test.moc"
