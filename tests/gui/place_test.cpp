// The remembered place: what the reader keeps at exit (window, panes,
// volume and page, text size) comes back at the next start, values that no
// longer fit are ignored, and the text-size commands with their keys.
#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/book.h"
#include "app/mainfrm.h"
#include "views/readersettings.h"
#include "support/titles.h"
#include "controls/keywordfield.h"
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

// Upper bound in milliseconds for waits on the web view loading a page or answering a script, well
// above the default QTRY wait.
constexpr int kTimeout = 20000;
// Records of the test collection (guifixture.h).
constexpr int kShiBook = 2;
constexpr int kShiVolume2 = 4;  // pages 1..3
// Its first page, 7, is what the out-of-volume data rows below expect to be shown.
constexpr int kShuVolume1 = 6;  // pages 7..10

// Opens the application-wide settings store by organization and title; init() clears it so every
// test starts with nothing remembered.
QSettings Store() {
  return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle));
}

}  // namespace

// Each test slot starts its own CBookApp on the fixture collection; Stop followed by Start makes
// the next InitInstance read what ExitInstance wrote.
class PlaceTest : public QObject {
  Q_OBJECT

 private:
  // Valid only between Start and Stop, while app_ holds an application.
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CBookView* View() const { return Frame()->m_bookView; }

  // A failed InitInstance fails the test, but QVERIFY returns only from Start, so the calling slot
  // goes on with a half-started app.
  void Start() {
    app_ = std::make_unique<CBookApp>();
    QVERIFY(app_->InitInstance({"morvane", "--data", collection_.Folder(), "--no-splash"}));
  }
  // ExitInstance runs before the application is destroyed, because the tests rely on it to write
  // the place to the store.
  void Stop() {
    app_->ExitInstance();
    app_.reset();
  }
  // The key as typed into the focused widget of the reading view.
  void TypeIntoView(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // The key goes to whatever widget has focus, so the window must be active first or the click
    // lands nowhere.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    // The comma expression asks for focus again on each retry, then accepts the view itself or a
    // child of it, since focus may settle on an inner widget.
    QTRY_VERIFY((View()->setFocus(), View()->isAncestorOf(QApplication::focusWidget()) ||
                                         QApplication::focusWidget() == View()));
    // Sent to the focus widget rather than to the view, so the shortcuts see it as typed.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }

  std::unique_ptr<CBookApp> app_;
  GuiCollection collection_;
  QTemporaryDir workDir_;

 private slots:
  void initTestCase() {
    QVERIFY(collection_.Build());
    // Running from a throwaway folder makes any relative paths the reader uses resolve inside it.
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    // Drains messages from earlier tests, so each later isEmpty check sees only its own test's
    // messages.
    TakeMessages();
    Store().clear();
  }

  void cleanup() {
    // app_ is already null when a test has called Stop itself.
    if (app_) Stop();
  }

  void placePanesWindowAndTextSizeComeBack() {
    Start();
    Frame()->showNormal();
    // Set after showNormal, so the geometry kept at exit is a normal window and not a maximized
    // one.
    Frame()->setGeometry(60, 50, 900, 640);
    Form()->SelectTreeItem(kShiVolume2);
    // Two steps from page 1 of the volume (pages 1..3) reach its last page, 3.
    Frame()->OnCommand(cmd::kNextPage);
    Frame()->OnCommand(cmd::kNextPage);
    QCOMPARE(Form()->State().CurrentPageNumber(), 3);
    Frame()->m_splitter->setSizes({330, 500});
    // The splitter may adjust the requested sizes, so the width it actually applied is the one
    // compared after the restart.
    const int leftWidth = Frame()->m_splitter->sizes().at(0);
    // Two steps go 1.0 → 1.1 → 1.25, the same ladder the keys climb in textSizeCommandsAndKeys.
    Frame()->OnCommand(cmd::kZoomIn);
    Frame()->OnCommand(cmd::kZoomIn);
    QCOMPARE(View()->TextZoom(), 1.25);
    const QRect geometry = Frame()->geometry();
    Stop();

    Start();
    QCOMPARE(Form()->State().CurrentRecord(), kShiVolume2);
    QCOMPARE(Form()->State().CurrentPageNumber(), 3);
    QCOMPARE(Frame()->m_toolBar->pageSlider->value(), 3);
    QCOMPARE(Frame()->m_toolBar->pageBox->text(), QStringLiteral("12/3"));
    QCOMPARE(Form()->Tree()->currentItem(), Form()->TreeItem(kShiVolume2));
    // The restored page is written to the catalog page file at start-up, and its bytes must match
    // the fixture's own rendering.
    QFile shown(Form()->PageFiles().Path(CPageFiles::kCatalogPage));
    QVERIFY(shown.open(QIODevice::ReadOnly));
    QCOMPARE(shown.readAll().toStdString(), GuiCollection::PageOf(1, 3));
    QCOMPARE(View()->TextZoom(), 1.25);
    // The size holds for the page loaded after it was set.
    QTRY_COMPARE_WITH_TIMEOUT(View()->zoomFactor(), 1.25, kTimeout);
    QVERIFY(!Frame()->isMaximized());
    QCOMPARE(Frame()->geometry(), geometry);
    // Retried because the splitter applies restored sizes only after layout.
    QTRY_COMPARE(Frame()->m_splitter->sizes().at(0), leftWidth);
  }

  void searchOptionsAndKeywordComeBack() {
    Start();
    // qobject_cast yields null for a control that is not a button.
    auto button = [this](int id) { return qobject_cast<QAbstractButton*>(Form()->Control(id)); };
    button(1020)->click();            // "or"
    button(1061)->setChecked(false);  // no variants
    button(1044)->click();            // annotations
    QCOMPARE(Form()->Search().scopeMode, 2);
    Form()->KeywordField()->setText(QStringLiteral("學而 時習"));
    // No search is run; the options and keyword are kept from the controls alone.
    Stop();

    Start();
    QVERIFY(button(1020)->isChecked());
    QVERIFY(!button(1061)->isChecked());
    QVERIFY(button(1044)->isChecked());
    QCOMPARE(Form()->Search().scopeMode, 2);
    QCOMPARE(Form()->KeywordField()->text(), QStringLiteral("學而 時習"));
    // Restoring these values shows no message.
    QVERIFY(TakeMessages().isEmpty());
  }

  void aHiddenLeftPaneStaysHidden() {
    Start();
    // Full display hides column 0, the left pane; the same command shows it again below.
    Frame()->OnCommand(cmd::kFullDisplay);
    QCOMPARE(Frame()->m_splitter->hiddenColumn, 0);
    Stop();
    Start();
    QCOMPARE(Frame()->m_splitter->hiddenColumn, 0);
    QVERIFY(Form()->isHidden());
    Frame()->OnCommand(cmd::kFullDisplay);
    QVERIFY(!Form()->isHidden());
  }

  void placesThatNoLongerFitAreIgnored_data() {
    // Record and page are stored as strings, as a stale or hand-edited store would hold them; an
    // expected 0/0 means no place was restored.
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("shownRecord");
    QTest::addColumn<int>("shownPage");
    QTest::newRow("record past the catalog") << "99"
                                             << "1" << 0 << 0;
    // Only volumes are places, so a book record is rejected.
    QTest::newRow("a book, not a volume") << QString::number(kShiBook) << "1" << 0 << 0;
    QTest::newRow("negative record") << "-4"
                                     << "1" << 0 << 0;
    QTest::newRow("not a number") << "vier"
                                  << "2" << 0 << 0;
    // The volume stays; a page outside it gives its first page.
    QTest::newRow("page past the volume")
        << QString::number(kShuVolume1) << "11" << kShuVolume1 << 7;
    QTest::newRow("page before the volume")
        << QString::number(kShuVolume1) << "3" << kShuVolume1 << 7;
    // 99999999999 exceeds the int range (2147483647), so the whole place is dropped instead of
    // falling back to the volume's first page.
    QTest::newRow("huge page") << QString::number(kShuVolume1) << "99999999999" << 0 << 0;
  }

  void placesThatNoLongerFitAreIgnored() {
    QFETCH(QString, record);
    QFETCH(QString, page);
    QFETCH(int, shownRecord);
    QFETCH(int, shownPage);
    {
      // Block scope: QSettings writes its changes when destroyed, before Start reads the store.
      QSettings store = Store();
      // The place is kept with its collection.
      const QString section = CReaderSettings::CollectionSection(CollectionKey(collection_.Folder()));
      store.setValue(section + "/Place/Record", record);
      store.setValue(section + "/Place/Page", page);
      // Every one of these values is invalid, so each setting must fall back to its default.
      store.setValue("View/TextZoom", "not a size");
      store.setValue("SplitterWnd/Panes_0", "-1 x -1 5");
      store.setValue("Window/Geometry", QByteArray("broken"));
    }
    Start();
    QCOMPARE(Form()->State().CurrentRecord(), shownRecord);
    QCOMPARE(Form()->State().CurrentPageNumber(), shownPage);
    QCOMPARE(View()->TextZoom(), 1.0);
    // A broken saved geometry leaves the default, a maximized window.
    QVERIFY(Frame()->isMaximized());
    QVERIFY(TakeMessages().isEmpty());
  }

  void textSizeCommandsAndKeys() {
    Start();
    Form()->SelectTreeItem(kShuVolume1);
    // All three commands are enabled once a volume is open.
    for (int id : {cmd::kZoomIn, cmd::kZoomOut, cmd::kZoomReset}) {
      QVERIFY(Enabled(id));
      QVERIFY(Frame()->Action(id) != nullptr);
    }
    // The shortcut is shown in the action's text.
    QVERIFY(Frame()->Action(cmd::kZoomIn)->text().contains(QStringLiteral("Ctrl++")));
    TypeIntoView(Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(View()->TextZoom(), 1.1);
    // Ctrl+= zooms in as Ctrl++ does, from 1.1 to 1.25; Ctrl+- steps back to 1.1 and Ctrl+0 resets
    // to 1.0.
    TypeIntoView(Qt::Key_Equal, Qt::ControlModifier);
    QCOMPARE(View()->TextZoom(), 1.25);
    TypeIntoView(Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(View()->TextZoom(), 1.1);
    TypeIntoView(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(View()->TextZoom(), 1.0);
    // No copy hint for these keys.
    QVERIFY(TakeMessages().isEmpty());
    // The size applies to the next page shown too.
    Frame()->OnCommand(cmd::kZoomOut);
    // Zooming out from 1.0 gives 0.9, which the page loaded next must also take.
    Frame()->OnCommand(cmd::kNextPage);
    // Wait for the new page before reading its zoom, which otherwise could still belong to the old
    // page.
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(),
                              Form()->PageFiles().Path(CPageFiles::kCatalogPage), kTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(View()->zoomFactor(), 0.9, kTimeout);
  }

  void settingsReadBackOnlyWhatFits() {
    // Four space-separated integers; the first size is the second field and the hidden column the
    // first, which is -1 when no pane is hidden.
    QCOMPARE(ParsePaneSizes("-1 260 -1 740").value().firstSize, 260);
    QCOMPARE(ParsePaneSizes("0 300 -1 100").value().hiddenColumn, 0);
    // Rejected: empty, too few or too many fields, hidden column 2, a negative size, a fraction, a
    // double space, an oversized size and an explicit plus sign.
    for (const char* bad :
         {"", "-1 260 -1", "-1 260 -1 740 1", "2 260 -1 740", "-1 -5 -1 740", "-1 260 -1 740.5",
          "-1  260 -1 740", "-1 260 -1 9999999", "+1 2 -1 3"}) {
      QVERIFY2(!ParsePaneSizes(QString::fromLatin1(bad)).has_value(), bad);
    }
    // A separate ini file lets CReaderSettings be checked apart from the running reader.
    QTemporaryDir dir;
    const QString ini = dir.filePath("s.ini");
    {
      CReaderSettings settings(ini);
      QVERIFY(!settings.Place().has_value());
      QVERIFY(!settings.Search().has_value());
      QCOMPARE(settings.TextZoom(), 1.0);
      settings.SetPlace({4, 3, {}});
      settings.SetSearch({true, 2, false});
      settings.SetKeyword(QStringLiteral("學而 時習"));
      // Out of range; reading it back gives the upper limit, 3.0.
      settings.SetTextZoom(7.0);
      settings.SetCollectionFolder(QStringLiteral("/data/書"));
      // Written out before the object goes, so the next instance reads the file.
      settings.Sync();
    }
    {
      const CReaderSettings settings(ini);
      QCOMPARE(settings.Place()->record, 4);
      QCOMPARE(settings.Place()->page, 3);
      QCOMPARE(settings.Search()->orMode, true);
      QCOMPARE(settings.Search()->target, 2);
      QCOMPARE(settings.Search()->variants, false);
      QCOMPARE(settings.Keyword(), QStringLiteral("學而 時習"));
      QCOMPARE(settings.TextZoom(), 3.0);  // kept within the range
      QCOMPARE(settings.CollectionFolder(), QStringLiteral("/data/書"));
    }
    {
      // Writes bad values straight over the good file: target 3 and "maybe" drop the whole search
      // setting, "inf" gives the default size 1.0, and a 5000-character keyword gives an empty
      // one.
      QSettings raw(ini, QSettings::IniFormat);
      raw.setValue("Search/Target", 3);
      raw.setValue("Search/Or", "maybe");
      raw.setValue("View/TextZoom", "inf");
      raw.setValue("Search/Keyword", QString(5000, QChar(0x5B78)));
    }
    const CReaderSettings settings(ini);
    QVERIFY(!settings.Search().has_value());
    QCOMPARE(settings.TextZoom(), 1.0);
    QCOMPARE(settings.Keyword(), QString());
  }

 private:
  bool Enabled(int id) const { return Frame()->IsCommandEnabled(id); }
};

// The test environment is prepared before QApplication is built, as its constructor reads it.
int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  PlaceTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "place_test.moc"
