// The layout of the reading page in the browser: on pages of both parities
// the text stands in the wide plain cell and the label in the narrow ruled
// one, hit marks included.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include "guifixture.h"
#include "store/filelist.h"
#include "views/bookview.h"
#include "views/pagefiles.h"

namespace {

constexpr int kTimeout = 20000;

// A stored page as the builder writes it: text cell for the parity, label in
// the other cell. Long enough to wrap in a narrow cell.
std::string StoredPage(int parity) {
  const std::string text =
      "<h4>學而</h4><p>子曰：學而時習之，不亦說乎？有朋自遠方來，不亦樂乎？"
      "<font size=-1 color=\"#993366\">馬曰：子者男子之通稱</font>人不知而不慍，不亦君子乎？</p>";
  const std::string label = "學而<br>" + std::to_string(parity == 1 ? 1 : 2);
  std::string page;
  int anchors = 0;
  // The composer writes the frame around the parsed parts; with a word that
  // has no hit this is the stored page itself.
  CFileList::BuildPage("<title>論語</title><TD>" + (parity == 1 ? label : text) + "</TD><TD>" +
                           (parity == 1 ? text : label) + "</TD>",
                       page, "無此字", parity, 0, anchors);
  return page;
}

}  // namespace

class PageLayoutTest : public QObject {
  Q_OBJECT

 private:
  // The width of each table cell, whether it has a background picture, and
  // how many hit marks it holds, read from the page as laid out.
  QVariantList Cells() {
    QVariant result;
    bool done = false;
    view_->page()->runJavaScript(
        QStringLiteral("Array.from(document.querySelectorAll('td')).map(function (td) {"
                       "  return [td.getBoundingClientRect().width,"
                       "          getComputedStyle(td).backgroundImage !== 'none',"
                       "          td.querySelectorAll('b').length]; })"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
          result = value;
          done = true;
        });
    if (!QTest::qWaitFor([&] { return done; }, kTimeout)) return {};
    return result.toList();
  }

  void Show(const std::string& page) {
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    QVERIFY(pages_.Write(CPageFiles::kCatalogPage, page));
    view_->Navigate2(pages_.Path(CPageFiles::kCatalogPage));
    QVERIFY(loaded.wait(kTimeout));
  }

  CBookView* view_ = nullptr;
  CPageFiles pages_{QString()};

 private slots:
  void initTestCase() {
    view_ = new CBookView;
    view_->resize(900, 700);
    view_->show();
  }

  void cleanupTestCase() { delete view_; }

  void textCellIsWideAndPlainOnBothParities_data() {
    QTest::addColumn<int>("parity");
    QTest::addColumn<bool>("marked");
    QTest::newRow("odd page") << 1 << false;
    QTest::newRow("even page") << 0 << false;
    QTest::newRow("odd page with hits") << 1 << true;
    QTest::newRow("even page with hits") << 0 << true;
  }

  void textCellIsWideAndPlainOnBothParities() {
    QFETCH(int, parity);
    QFETCH(bool, marked);
    std::string page = StoredPage(parity);
    int anchors = 0;
    if (marked) {
      std::string composed;
      CFileList::BuildPage(page, composed, "不亦", parity, 0, anchors);
      QCOMPARE(anchors, 3);
      page = composed;
    }
    Show(page);
    const QVariantList cells = Cells();
    QCOMPARE(cells.size(), 2);
    const int textCell = parity == 1 ? 1 : 0;
    const QVariantList text = cells[textCell].toList();
    const QVariantList label = cells[1 - textCell].toList();
    QVERIFY2(text[0].toDouble() >= 440, qPrintable(text[0].toString()));
    QVERIFY2(label[0].toDouble() <= 130, qPrintable(label[0].toString()));
    // The ruled background stays in the label column, out of the text.
    QVERIFY(!text[1].toBool());
    QVERIFY(label[1].toBool());
    QCOMPARE(text[2].toInt(), anchors);
  }

  void bothParitiesGiveTheTextTheSameWidth() {
    Show(StoredPage(1));
    const double odd = Cells().value(1).toList().value(0).toDouble();
    Show(StoredPage(0));
    const double even = Cells().value(0).toList().value(0).toDouble();
    QVERIFY(odd > 0);
    // The same to within a pixel (the layout rounds on either side).
    QVERIFY2(qAbs(even - odd) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(even).arg(odd)));
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  PageLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "pagelayout_test.moc"
