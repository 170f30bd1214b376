// Vertical writing and the reading layers in the reader on a collection of
// long pages: columns from right to left on both parities with the label
// column on its side, the sideways page (wheel, page keys), hits brought
// into view by F3 / Alt+F3, punctuation and annotations hidden without
// changing anchors, hit counts or the page file, copying what is shown, and
// the modes kept across restarts.
#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWheelEvent>

#include "app/book.h"
#include "app/mainfrm.h"
#include "controls/keywordfield.h"
#include "controls/scrolltoolbar.h"
#include "controls/sortlistctrl.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "support/collectionfixture.h"
#include "support/tempdir.h"
#include "views/bookview.h"
#include "collection/catalog.h"
#include "views/leftform.h"
#include "views/readersettings.h"

namespace {

constexpr int kTimeout = 20000;
constexpr int kVolume = 3;  // catalog record of the volume, pages 1..3

// 甲 opens the text, stands in the annotation and closes the text: hits
// 0000 (first column, on the right), 0001 (annotation) and 0002 (last
// column, far to the left of the first screen).
std::u16string LongText() {
  std::u16string text;
  for (int i = 0; i < 80; ++i) text += u"子曰學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？";
  return text;
}

std::vector<FixtureDocument> Documents() {
  std::vector<FixtureDocument> documents;
  for (int page = 1; page <= 3; ++page) {
    documents.emplace_back(
        "lunyu1\\000" + std::to_string(page) + ".htm",
        std::vector<IndexedRun>{MainRun(u"甲「學而」" + LongText()), NoteRun(u"甲者始也"),
                                MainRun(LongText() + u"甲。")},
        "論語卷一");
  }
  return documents;
}

}  // namespace

class VerticalTest : public QObject {
  Q_OBJECT

 private:
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CBookView* View() const { return Frame()->m_bookView; }
  CReaderState& State() const { return Form()->State(); }
  QLabel* Counter() const { return Frame()->m_toolBar->hitCounter; }

  void Start() {
    app_ = std::make_unique<CBookApp>();
    QVERIFY(app_->InitInstance({"morvane", "--data", folder_, "--no-splash"}));
    QTRY_VERIFY_WITH_TIMEOUT(View() != nullptr, kTimeout);
    Frame()->resize(1000, 700);
  }

  // Runs script in the application world and waits for its value.
  QVariant Js(const QString& script) const {
    QVariant result;
    bool done = false;
    View()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [&](const QVariant& value) {
                                    result = value;
                                    done = true;
                                  });
    if (!QTest::qWaitFor([&] { return done; }, kTimeout)) return QStringLiteral("timeout");
    return result;
  }

  QString WritingMode() const {
    return Js(QStringLiteral("getComputedStyle(document.documentElement).writingMode")).toString();
  }

  void SetMode(QAction* action, bool on) {
    if (action->isChecked() == on) return;
    QSignalSpy applied(View(), &CBookView::layersApplied);
    action->trigger();
    QVERIFY(applied.wait(kTimeout));
  }

  void ShowCatalogPage(int page) {
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    State().OpenCatalogPage(kVolume, page);
    QVERIFY(loaded.wait(kTimeout));
  }

  // Searches 甲 and opens a result: row 0 is page 1, row 1 page 2.
  void OpenHitPage(int row = 0) {
    Form()->Tabs()->setCurrentIndex(1);
    Form()->KeywordField()->setText(QStringLiteral("甲"));
    QTest::mouseClick(static_cast<QPushButton*>(Form()->Control(1011)), Qt::LeftButton);
    QCOMPARE(Form()->ResultList()->RowCount(), 3);
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    Form()->ResultList()->SelectRow(row);
    QVERIFY(loaded.wait(kTimeout));
    QCOMPARE(State().HitsOnPage(), 3);
  }

  // Whether the mark after anchor name lies wholly inside the viewport.
  bool MarkInView(const QString& name) const {
    return Js(QStringLiteral("(function(){var a=document.getElementsByName('%1')[0];"
                             "var r=a.nextElementSibling.getBoundingClientRect();"
                             "var e=document.scrollingElement;"
                             "return r.width>0&&r.left>=0&&r.top>=0&&r.right<=e.clientWidth&&"
                             "r.bottom<=e.clientHeight;})()")
                  .arg(name))
        .toBool();
  }

  QString CurrentMark() const {
    return Js(QStringLiteral("(function(){var m=document.querySelector('[data-morvane-current]');"
                             "return m&&m.previousElementSibling?m.previousElementSibling.name:'';"
                             "})()"))
        .toString();
  }

  int AnchorCount() const {
    return Js(QStringLiteral("document.querySelectorAll('a[name]').length")).toInt();
  }

  double ScrollX() const { return Js(QStringLiteral("window.scrollX")).toDouble(); }

  // Selects the whole page anew and returns the selection's text (empty
  // when nothing was selected in time).
  QString SelectedText() {
    Js(QStringLiteral("window.getSelection().removeAllRanges()"));
    if (!QTest::qWaitFor([&] { return View()->selectedText().isEmpty(); }, kTimeout)) return {};
    View()->SelectAllText();
    if (!QTest::qWaitFor([&] { return !View()->selectedText().isEmpty(); }, kTimeout)) return {};
    return View()->selectedText();
  }

  std::unique_ptr<CBookApp> app_;
  TempDir dir_;
  QString folder_;
  QTemporaryDir workDir_;

 private slots:
  void initTestCase() {
    QVERIFY(BuildCollection(dir_.path(), Documents()));
    const std::vector<CatalogRecord> records = {
        {u"經部", 1, 1, 3, 0}, {u"論語", 2, 1, 3, 0}, {u"卷一", 3, 1, 3, 1}};
    std::string error;
    QVERIFY(WriteCatalogFile(dir_.path() / "qel.dir", records, error));
    folder_ = QString::fromStdU16String(dir_.path().u16string());
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    ClearSettings();
    TakeMessages();
    Start();
  }

  void cleanup() {
    if (app_) app_->ExitInstance();
    app_.reset();
  }

  void modesAreCheckItemsOfTheViewMenuKeptAcrossRestarts() {
    QMenu* view = Frame()->Menu(QStringLiteral("表示(&V)"));
    QVERIFY(view != nullptr);
    for (QAction* action :
         {Frame()->VerticalAction(), Frame()->PunctuationAction(), Frame()->AnnotationsAction()}) {
      QVERIFY(view->actions().contains(action));
      QVERIFY(action->isCheckable());
    }
    // Horizontal with everything shown is the default.
    QVERIFY(!Frame()->VerticalAction()->isChecked());
    QVERIFY(Frame()->PunctuationAction()->isChecked());
    QVERIFY(Frame()->AnnotationsAction()->isChecked());
    QCOMPARE(View()->Layers(), ReadingLayers{});
    Frame()->VerticalAction()->trigger();
    Frame()->AnnotationsAction()->trigger();
    app_->ExitInstance();
    app_.reset();
    Start();
    QVERIFY(Frame()->VerticalAction()->isChecked());
    QVERIFY(Frame()->PunctuationAction()->isChecked());
    QVERIFY(!Frame()->AnnotationsAction()->isChecked());
    QCOMPARE(View()->Layers(), (ReadingLayers{true, true, false}));
  }

  void paragraphRunsInColumnsFromTheRightWithTheLabelOnItsSide_data() {
    QTest::addColumn<int>("row");
    QTest::newRow("odd page: label on the left") << 0;
    QTest::newRow("even page: label on the right") << 1;
  }

  void paragraphRunsInColumnsFromTheRightWithTheLabelOnItsSide() {
    QFETCH(int, row);
    Frame()->VerticalAction()->trigger();
    OpenHitPage(row);
    QCOMPARE(WritingMode(), QStringLiteral("vertical-rl"));
    // The first characters of the paragraph after its first mark (子曰學而):
    // one x, descending y.
    const QVariantList boxes =
        Js(QStringLiteral("(function(){var t=document.querySelector('p b').nextSibling;"
                          "var r=document.createRange(),o=[];for(var i=4;i<8;++i){"
                          "r.setStart(t,i);r.setEnd(t,i+1);var b=r.getBoundingClientRect();"
                          "o.push([b.left,b.top]);}return o;})()"))
            .toList();
    QCOMPARE(boxes.size(), 4);
    for (int i = 1; i < 4; ++i) {
      const QVariantList before = boxes[i - 1].toList();
      const QVariantList box = boxes[i].toList();
      QCOMPARE(box[0].toDouble(), before[0].toDouble());
      QVERIFY2(box[1].toDouble() > before[1].toDouble(), qPrintable(QString::number(i)));
    }
    // The page starts on the right and reaches beyond the view to the left:
    // its first column is on screen.
    QCOMPARE(ScrollX(), 0.0);
    QVERIFY(Js(QStringLiteral("document.scrollingElement.scrollWidth > "
                              "document.scrollingElement.clientWidth"))
                .toBool());
    const double first = boxes[0].toList()[0].toDouble();
    QVERIFY2(first > 0 && first < View()->width(), qPrintable(QString::number(first)));
    // The label cell (the one on the ruled background) on the side of its
    // parity, as on the two halves of a folded leaf.
    const QVariantList cells =
        Js(QStringLiteral("Array.from(document.querySelectorAll('td')).map(function(td){"
                          "var r=td.getBoundingClientRect();return [r.left,r.width,"
                          "td.hasAttribute('background')];})"))
            .toList();
    QCOMPARE(cells.size(), 2);
    const bool firstIsLabel = cells[0].toList()[2].toBool();
    const QVariantList label = cells[firstIsLabel ? 0 : 1].toList();
    const QVariantList text = cells[firstIsLabel ? 1 : 0].toList();
    QVERIFY2(label[1].toDouble() < 130, qPrintable(label[1].toString()));
    QVERIFY2(text[1].toDouble() > 1000, qPrintable(text[1].toString()));
    if (row == 0) {
      QVERIFY(label[0].toDouble() < text[0].toDouble());
    } else {
      QVERIFY(label[0].toDouble() > text[0].toDouble());
    }
  }

  void switchingModesRedrawsThePageWithoutLoadingIt() {
    ShowCatalogPage(1);
    const QUrl url = View()->url();
    QCOMPARE(WritingMode(), QStringLiteral("horizontal-tb"));
    QSignalSpy loads(View(), &QWebEngineView::loadStarted);
    SetMode(Frame()->VerticalAction(), true);
    QCOMPARE(WritingMode(), QStringLiteral("vertical-rl"));
    SetMode(Frame()->VerticalAction(), false);
    QCOMPARE(WritingMode(), QStringLiteral("horizontal-tb"));
    QCOMPARE(loads.count(), 0);
    QCOMPARE(View()->url(), url);
  }

  void hitPageOpensAtMarkZeroAndF3BringsEachMarkIntoView() {
    Frame()->VerticalAction()->trigger();
    OpenHitPage();
    QCOMPARE(WritingMode(), QStringLiteral("vertical-rl"));
    QCOMPARE(AnchorCount(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(CurrentMark(), QStringLiteral("0000"), kTimeout);
    QVERIFY(MarkInView(QStringLiteral("0000")));
    QCOMPARE(Counter()->text(), QStringLiteral("1 / 3"));
    // 0002 closes the text, screens away to the left.
    Frame()->OnCommand(cmd::kNextHit);
    Frame()->OnCommand(cmd::kNextHit);
    QCOMPARE(Counter()->text(), QStringLiteral("3 / 3"));
    QTRY_COMPARE_WITH_TIMEOUT(CurrentMark(), QStringLiteral("0002"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(MarkInView(QStringLiteral("0002")), kTimeout);
    QVERIFY(!MarkInView(QStringLiteral("0000")));
    Frame()->OnCommand(cmd::kPreviousHit);
    Frame()->OnCommand(cmd::kPreviousHit);
    QTRY_COMPARE_WITH_TIMEOUT(CurrentMark(), QStringLiteral("0000"), kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(MarkInView(QStringLiteral("0000")), kTimeout);
  }

  void hiddenPunctuationKeepsAnchorsAndPageFileAndCopiesWhatIsShown_data() {
    QTest::addColumn<bool>("vertical");
    QTest::newRow("horizontal") << false;
    QTest::newRow("vertical") << true;
  }

  void hiddenPunctuationKeepsAnchorsAndPageFileAndCopiesWhatIsShown() {
    QFETCH(bool, vertical);
    if (vertical) Frame()->VerticalAction()->trigger();
    OpenHitPage();
    QFile file(State().CurrentResultFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    QVERIFY(SelectedText().contains(QStringLiteral("，")));
    SetMode(Frame()->PunctuationAction(), false);
    // Regression: the selection made before kept its punctuation for a copy.
    QTRY_VERIFY_WITH_TIMEOUT(!View()->selectedText().contains(QStringLiteral("，")), kTimeout);
    QVERIFY(View()->selectedText().contains(QStringLiteral("學而時習之不亦說乎")));
    QCOMPARE(AnchorCount(), 3);
    QCOMPARE(Js(QStringLiteral("document.querySelectorAll('b').length")).toInt(), 3);
    QCOMPARE(State().HitsOnPage(), 3);
    QCOMPARE(Counter()->text(), QStringLiteral("1 / 3"));
    // Nothing of the punctuation is drawn or copied; the text is.
    const QString shown = SelectedText();
    for (const char16_t* mark : {u"，", u"？", u"「", u"」", u"。"}) {
      QVERIFY2(!shown.contains(QString::fromUtf16(mark)), qPrintable(QString::fromUtf16(mark)));
    }
    QVERIFY(shown.contains(QStringLiteral("學而時習之不亦說乎")));
    // F3 still steps through the same marks.
    Frame()->OnCommand(cmd::kNextHit);
    QTRY_COMPARE_WITH_TIMEOUT(CurrentMark(), QStringLiteral("0001"), kTimeout);
    // Shown again, it is all there; the page file never changed.
    SetMode(Frame()->PunctuationAction(), true);
    QVERIFY(SelectedText().contains(QStringLiteral("不亦說乎？")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
  }

  void hiddenAnnotationsKeepTheirHitsCountedAndSaySo() {
    OpenHitPage();
    SetMode(Frame()->AnnotationsAction(), false);
    QCOMPARE(AnchorCount(), 3);
    QCOMPARE(State().HitsOnPage(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(Frame()->HiddenHits(), 1, kTimeout);
    QCOMPARE(Counter()->text(), QStringLiteral("1 / 3（1 箇所は非表示の注釈の中）"));
    QVERIFY(!SelectedText().contains(QStringLiteral("者始也")));
    // Another page keeps the note while the layer stays hidden.
    QSignalSpy loaded(View(), &QWebEngineView::loadFinished);
    Form()->ResultList()->SelectRow(1);
    QVERIFY(loaded.wait(kTimeout));
    QTRY_COMPARE_WITH_TIMEOUT(Counter()->text(),
                              QStringLiteral("1 / 3（1 箇所は非表示の注釈の中）"), kTimeout);
    SetMode(Frame()->AnnotationsAction(), true);
    QTRY_COMPARE_WITH_TIMEOUT(Counter()->text(), QStringLiteral("1 / 3"), kTimeout);
    QVERIFY(SelectedText().contains(QStringLiteral("甲者始也")));
  }

  void wheelAndPageKeysMoveTheVerticalPageSideways() {
    Frame()->VerticalAction()->trigger();
    ShowCatalogPage(1);
    QWidget* target = View()->focusProxy() ? View()->focusProxy() : View();
    const QPointF at(View()->width() / 2.0, View()->height() / 2.0);
    QWheelEvent down(at, View()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    // Right after a load the page may not take wheel events yet, and a
    // stream of them stays with the scroller it began with: the wheel turns
    // again, a pause apart, until the page moves.
    for (int turn = 0; turn < 20 && ScrollX() >= 0; ++turn) {
      QApplication::sendEvent(target, &down);
      QTest::qWait(700);
    }
    QVERIFY(ScrollX() < 0);
    // PageDown reads on by a screen, and at the end turns the page.
    Frame()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Frame()));
    QTRY_VERIFY((View()->setFocus(), target->hasFocus()));
    const double before = ScrollX();
    QTest::keyClick(target, Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(ScrollX() < before - View()->width() / 2.0, kTimeout);
    QCOMPARE(State().CurrentPageNumber(), 1);
    Js(QStringLiteral("window.scrollTo(-document.documentElement.scrollWidth, 0)"));
    QTRY_VERIFY_WITH_TIMEOUT(View()->page()->scrollPosition().x() <= 1, kTimeout);
    QTest::keyClick(target, Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(State().CurrentPageNumber(), 2, kTimeout);
  }

  void copyLimitCitationAndPdfWorkInVerticalWriting() {
    Frame()->VerticalAction()->trigger();
    // An even page: its text comes before the label.
    ShowCatalogPage(2);
    SelectedText();
    Frame()->OnCommand(cmd::kCopy);
    const QString copied = QGuiApplication::clipboard()->text();
    QCOMPARE(copied.size(), 300);
    QVERIFY(copied.startsWith(QStringLiteral("甲「學而」子曰")));
    Frame()->OnCopyWithCitation();
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(copied + QLatin1Char('\n')));
    const QString pdf = QDir(workDir_.path()).filePath(QStringLiteral("vertical.pdf"));
    QSignalSpy saved(View(), &CBookView::pdfSaved);
    Frame()->SavePdfTo(pdf);
    QVERIFY(saved.wait(kTimeout));
    QVERIFY(saved.first().at(1).toBool());
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QCOMPARE(TakeMessages(), QStringList());
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  VerticalTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "vertical_test.moc"
