// The search side of the reader on a small built collection: the search
// page's start-up state and layout, "and" / "or", the messages, result pages
// of 100 with the pager, the Enter key, the page box, the target buttons, the
// variant option, the page-number sort, the two result files and stepping
// through the hits of a result page with F3 / Alt+F3.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QSpinBox>
#include <QTableWidget>
#include <QComboBox>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QDialogButtonBox>

#include "app/book.h"
#include "app/mainfrm.h"
#include "support/titles.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "controls/tooltipresourcebutton.h"
#include "guifixture.h"
#include "resources/commands.h"
#include "support/collectionfixture.h"
#include "support/searchcollection.h"
#include "support/tempdir.h"
#include "views/bookview.h"
#include "collection/catalog.h"
#include "views/distributionview.h"
#include "views/leftform.h"
#include "views/spellingbar.h"
#include "views/refinebar.h"
#include "views/scopedialog.h"

namespace {

constexpr int kTimeout = 20000;

// recordIndex 0..249 hold 漢 (0..99 also 典); 250..259 hold 字 in the main
// text, 255..259 also in the annotations; 260 holds 乾; 261 holds 鳥 three
// times. Catalog: 1 category (all), 2 book A / 3 volume A1 (0..199, pages
// from 1), 4 book B / 5 volume B1 (200..261, pages from 1).
constexpr int kDocuments = 262;
constexpr int kAnnotated = 257;
constexpr int kThreeBirds = 261;

bool BuildSearchCollection(const std::filesystem::path& dir) {
  if (!BuildCollection(dir, SearchDocuments(true), kSearchGroups)) return false;
  const std::vector<CatalogRecord> records = {{u"經", 1, 1, kDocuments, 1},
                                              {u"A", 2, 1, 200, 1},
                                              {u"A1", 3, 1, 200, 1},
                                              {u"B", 2, 201, kDocuments - 200, 1},
                                              {u"B1", 3, 201, kDocuments - 200, 1}};
  std::string error;
  return WriteCatalogFile(dir / "qel.dir", records, error);
}

QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private:
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CBookView* View() const { return Frame()->m_bookView; }
  CSortListCtrl* List() const { return Form()->ResultList(); }
  CKeywordField* Keyword() const { return Form()->KeywordField(); }
  QWidget* Control(int id) const { return Form()->Control(id); }
  QLineEdit* PageBox() const { return static_cast<QLineEdit*>(Control(1058)); }
  // The summary's first line (a ranged search names its range on a second).
  QString Summary() const {
    return static_cast<QLabel*>(Control(1030))->text().section(QLatin1Char('\n'), 0, 0);
  }
  QString SummaryRange() const {
    return static_cast<QLabel*>(Control(1030))->text().section(QLatin1Char('\n'), 1);
  }
  bool Enabled(int id) const { return Frame()->IsCommandEnabled(id); }

  void OpenSearchTab() {
    Form()->Tabs()->setCurrentIndex(1);
    QVERIFY(Keyword()->isVisible());
  }

  // Types a keyword (as an input method would) and presses the search button.
  void Search(const QString& keyword, bool orMode = false) {
    Keyword()->setText(keyword);
    static_cast<QRadioButton*>(Control(orMode ? 1020 : 1019))->setChecked(true);
    QTest::mouseClick(static_cast<QPushButton*>(Control(1011)), Qt::LeftButton);
  }

  void PressEnter(QWidget* widget) {
    widget->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == widget);
    QTest::keyClick(widget, Qt::Key_Return);
  }

  int RowOf(int32_t recordIndex) const {
    for (int row = 0; row < List()->RowCount(); ++row) {
      if (List()->ItemData(row) == recordIndex) return row;
    }
    return -1;
  }

  std::unique_ptr<CBookApp> app_;
  std::unique_ptr<TempDir> collection_;
  QTemporaryDir workDir_;

 private slots:
  void initTestCase() {
    collection_ = std::make_unique<TempDir>();
    QVERIFY(BuildSearchCollection(collection_->path()));
    QVERIFY(QDir::setCurrent(workDir_.path()));
  }

  void init() {
    ClearSettings();
    TakeMessages();
    // Each test starts from a fresh remembered place.
    QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle)).clear();
    app_ = std::make_unique<CBookApp>();
    const QString folder = QString::fromStdU16String(collection_->path().u16string());
    QVERIFY(app_->InitInstance({"morvane", "--data", folder, "--no-splash"}));
    QTRY_VERIFY(Form()->height() > 400);
  }

  void cleanup() {
    if (app_) app_->ExitInstance();
    app_.reset();
  }

  void startUpStateAndLayout() {
    QCOMPARE(Form()->Tabs()->currentIndex(), 0);
    QVERIFY(!Keyword()->isVisible());
    QVERIFY(!List()->isVisible());
    OpenSearchTab();
    QVERIFY(static_cast<QRadioButton*>(Control(1019))->isChecked());
    QVERIFY(static_cast<QRadioButton*>(Control(1042))->isChecked());
    QVERIFY(static_cast<QCheckBox*>(Control(1061))->isChecked());
    QCOMPARE(Summary(), QStringLiteral("検索集計："));
    QCOMPARE(static_cast<QLabel*>(Control(1004))->text(),
             QStringLiteral("キーワードを入力して下さい。"));
    QCOMPARE(static_cast<QLabel*>(Control(1035))->palette().color(QPalette::WindowText),
             QColor(255, 0, 0));
    const int w = Form()->width();
    const int h = Form()->height();
    QCOMPARE(Control(1011)->geometry(), QRect(w - 50, 45, 45, 25));
    QCOMPARE(Control(1042)->geometry(), QRect(10, 160, 60, 20));
    QCOMPARE(Control(1044)->geometry(), QRect(189, 160, 60, 20));
    // The row of sharper questions lies between the range and the summary.
    const int r = CRefineBar::kHeight + 2;
    QCOMPARE(Form()->RefineBar()->geometry(), QRect(5, 234, w - 10, CRefineBar::kHeight));
    QCOMPARE(Control(1030)->geometry(), QRect(5, 235 + r, w - 10, 15));
    // No result pages: no page controls, the list takes their room.
    for (int id : {1055, 1057, 1058, 1059}) QVERIFY(!Control(id)->isVisible());
    QVERIFY(!Control(1001)->isVisible());
    QCOMPARE(List()->geometry(), QRect(5, 250 + r, w - 10, h - 254 - r));
    QCOMPARE(Frame()->windowTitle(), QString::fromLatin1(kFrameTitle));
    // Back on the catalog tab every search control is hidden again.
    Form()->Tabs()->setCurrentIndex(0);
    QVERIFY(!Keyword()->isVisible());
    QVERIFY(!Control(1007)->isVisible());
  }

  void andOrWithIdeographicSpace() {
    OpenSearchTab();
    Search(QStringLiteral("漢\u3000典"));
    QCOMPARE(Summary(), QStringLiteral("全部で 100 頁で、200 箇所でした。"));
    QCOMPARE(Form()->Search().keyword, std::u16string(u"漢\u3000典"));
    Search(QStringLiteral("典 字"), true);
    QCOMPARE(Summary(), QStringLiteral("全部で 110 頁で、115 箇所でした。"));
    QVERIFY(TakeMessages().isEmpty());
  }

  void messages() {
    OpenSearchTab();
    Search(QStringLiteral("典"));
    const QString summary = Summary();
    Search(QString());
    QCOMPARE(TakeMessages(),
             QStringList{QStringLiteral("何かキーワードを入力して検索をして下さい。")});
    // Regression: a keyword the index refuses listed the previous hits again.
    Search(QStringLiteral("漢ab"));
    QCOMPARE(
        TakeMessages(),
        QStringList{QStringLiteral("「a」は検索できない文字です。漢字か仮名で入力して下さい。")});
    Form()->State().SetRange(0, QString());
    Search(QStringLiteral("漢"));
    QCOMPARE(TakeMessages(), QStringList{QStringLiteral("検索範囲をまた指定していません。")});
    QCOMPARE(Summary(), summary);
    QCOMPARE(List()->RowCount(), 100);
    QCOMPARE(Form()->Search().keyword, std::u16string(u"典"));
  }

  void threePagesWithPager() {
    OpenSearchTab();
    Search(QStringLiteral("漢"));
    QCOMPARE(Summary(), QStringLiteral("全部で 250 頁で、250 箇所でした。"));
    QCOMPARE(SummaryRange(), QStringLiteral("範囲：經"));
    QCOMPARE(Form()->Search().totalPages, 3);
    QCOMPARE(List()->RowCount(), 100);
    auto* previous = static_cast<CToolTipResourceButton*>(Control(1055));
    auto* next = static_cast<CToolTipResourceButton*>(Control(1057));
    for (int id : {1055, 1057, 1058, 1059}) QVERIFY(Control(id)->isVisible());
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());
    QCOMPARE(previous->size(), QSize(32, 32));
    QCOMPARE(previous->TipText(), QStringLiteral("Previous Page"));
    QCOMPARE(next->TipText(), QStringLiteral("Next Page"));
    const int w = Form()->width();
    const int h = Form()->height();
    const int y = h - 34 - 3;
    QCOMPARE(previous->geometry(), QRect(5, y, 32, 32));
    QCOMPARE(next->geometry(), QRect(w - 32 - 5, y, 32, 32));
    const int x = (w - 139) / 2 + 37;
    QCOMPARE(PageBox()->geometry(), QRect(x, y + 6, 35, 20));
    // The summary's second line (the range) moves the list down one line.
    const int r = CRefineBar::kHeight + 2;
    const int second = std::max(15, Control(1030)->sizeHint().height() - 15);
    QCOMPARE(Control(1030)->geometry(), QRect(5, 235 + r, w - 10, 15 + second));
    QCOMPARE(List()->geometry(), QRect(5, 250 + r + second, w - 10, h - 254 - r - second - 34));

    QTest::mouseClick(next, Qt::LeftButton);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(Form()->Search().currentPage, 3);
    QCOMPARE(List()->RowCount(), 50);
    const auto& results = Form()->Search().results;
    for (int row = 0; row < 50; ++row)
      QCOMPARE(List()->ItemData(row), results[200 + row].recordIndex);
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());
    QCOMPARE(PageBox()->text(), QStringLiteral("3"));
    QCOMPARE(static_cast<QLabel*>(Control(1059))->text(), QStringLiteral("/3"));
    QTest::mouseClick(previous, Qt::LeftButton);
    QCOMPARE(Form()->Search().currentPage, 2);
    QVERIFY(previous->isEnabled() && next->isEnabled());

    // Typed numbers outside the pages, or no number, put the page back.
    for (const QString& typed : {QStringLiteral("0"), QStringLiteral("9"), QString()}) {
      PageBox()->setText(typed);
      PageBox()->setFocus();
      QTRY_VERIFY(PageBox()->hasFocus());
      Keyword()->setFocus();
      QTRY_VERIFY(Keyword()->hasFocus());
      QCOMPARE(PageBox()->text(), QStringLiteral("2"));
      QCOMPARE(Form()->Search().currentPage, 2);
    }
    // With several pages Enter in the keyword field applies the page box
    // while the keyword is the one searched.
    PageBox()->setText(QStringLiteral("1"));
    Keyword()->setText(QStringLiteral("漢"));
    PressEnter(Keyword());
    QCOMPARE(Form()->Search().currentPage, 1);
    QCOMPARE(Form()->Search().keyword, std::u16string(u"漢"));
    QVERIFY(!previous->isEnabled());
    // A new keyword: Enter searches it.
    PageBox()->setText(QStringLiteral("2"));
    Keyword()->setText(QStringLiteral("典"));
    PressEnter(Keyword());
    QCOMPARE(Form()->Search().keyword, std::u16string(u"典"));
    QCOMPARE(Form()->Search().totalPages, 1);
    // The search button still searches.
    Keyword()->setText(QStringLiteral("漢"));
    QTest::mouseClick(static_cast<QPushButton*>(Control(1011)), Qt::LeftButton);
    QCOMPARE(Form()->Search().keyword, std::u16string(u"漢"));
  }

  void exactlyOneHundredIsOnePage() {
    OpenSearchTab();
    Search(QStringLiteral("典"));
    QCOMPARE(Form()->Search().totalPages, 1);
    QCOMPARE(List()->RowCount(), 100);
    QVERIFY(!Control(1055)->isEnabled());
    QVERIFY(!Control(1057)->isEnabled());
    QVERIFY(PageBox()->isReadOnly());
    QCOMPARE(static_cast<QLabel*>(Control(1059))->text(), QStringLiteral("/1"));
  }

  void noEntriesAndEnterSearches() {
    OpenSearchTab();
    Search(QStringLiteral("漢"));
    Search(QStringLiteral("雲"));
    QCOMPARE(Summary(), QStringLiteral("全部で 0 頁で、0 箇所でした。"));
    QCOMPARE(List()->RowCount(), 0);
    for (int id : {1055, 1057, 1058, 1059}) QVERIFY(!Control(id)->isVisible());
    QCOMPARE(List()->geometry().height(),
             Form()->height() - 254 - (CRefineBar::kHeight + 2) -
                 std::max(15, Control(1030)->sizeHint().height() - 15));
    Keyword()->setText(QStringLiteral("典"));
    PressEnter(Keyword());
    QCOMPARE(Summary(), QStringLiteral("全部で 100 頁で、100 箇所でした。"));
  }

  void variantOption() {
    OpenSearchTab();
    static_cast<QCheckBox*>(Control(1061))->setChecked(false);
    Search(QStringLiteral("干"));
    QCOMPARE(List()->RowCount(), 0);
    static_cast<QCheckBox*>(Control(1061))->setChecked(true);
    Search(QStringLiteral("干"));
    QCOMPARE(List()->RowCount(), 1);
    QCOMPARE(List()->ItemData(0), 260);
    // The spellings searched, under the summary, above the list; a click
    // on one narrows the list to its pages, a second click shows all.
    CSpellingBar* bar = Form()->SpellingBar();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->text().contains(QStringLiteral("乾 1")));
    // The summary names the range on its second line; the bar comes under it.
    QCOMPARE(bar->geometry().top(), Control(1030)->geometry().bottom() + 2);
    QCOMPARE(List()->geometry().top(), bar->geometry().top() + 16);
    emit bar->linkActivated(QStringLiteral("1"));  // 干 itself: no page
    QCOMPARE(List()->RowCount(), 0);
    QCOMPARE(Summary(), QStringLiteral("全部で 1 頁で、1 箇所でした。"));
    emit bar->linkActivated(QStringLiteral("1"));
    QCOMPARE(List()->RowCount(), 1);
    // Without variants nothing is shown and the list takes the room back.
    static_cast<QCheckBox*>(Control(1061))->setChecked(false);
    Search(QStringLiteral("乾"));
    QVERIFY(!bar->isVisible());
    QCOMPARE(List()->geometry().top(), Control(1030)->geometry().bottom() + 1);
  }

  void targetSwitchKeepsListAndChangesMarking() {
    OpenSearchTab();
    Search(QStringLiteral("字"));
    QCOMPARE(List()->RowCount(), 10);
    List()->SelectRow(RowOf(kAnnotated));
    QCOMPARE(Form()->State().HitsOnPage(), 2);
    QTest::mouseClick(static_cast<QRadioButton*>(Control(1043)), Qt::LeftButton);
    QCOMPARE(Form()->Search().scopeMode, 1);
    QCOMPARE(List()->RowCount(), 10);
    QCOMPARE(Summary(), QStringLiteral("全部で 10 頁で、15 箇所でした。"));
    List()->clearSelection();
    List()->SelectRow(RowOf(kAnnotated));
    QCOMPARE(Form()->State().HitsOnPage(), 1);
    QTest::mouseClick(static_cast<QRadioButton*>(Control(1044)), Qt::LeftButton);
    QCOMPARE(Form()->Search().scopeMode, 2);
    Search(QStringLiteral("字"));
    QCOMPARE(List()->RowCount(), 5);
    QVERIFY(TakeMessages().isEmpty());
  }

  void RegressionHeadersSortEveryResultPage() {
    // Issue 23, item 8: the header sorted only the 100 rows shown; the next
    // result page came unsorted. The list starts in collection order.
    OpenSearchTab();
    Search(QStringLiteral("漢"));
    for (int row = 1; row < List()->RowCount(); ++row) {
      QVERIFY(List()->ItemData(row - 1) < List()->ItemData(row));
    }
    QHeaderView* header = List()->header();
    const auto click = [header](int column) {
      const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    click(3);
    QVERIFY(header->isSortIndicatorShown());
    int last = 0;
    for (int page = 1; page <= Form()->Search().totalPages; ++page) {
      for (int row = 0; row < List()->RowCount(); ++row) {
        QVERIFY(List()->RowText(row, 3).toInt() >= last);
        last = List()->RowText(row, 3).toInt();
      }
      if (page < Form()->Search().totalPages) {
        QTest::mouseClick(static_cast<QPushButton*>(Control(1057)), Qt::LeftButton);
        QCOMPARE(header->sortIndicatorSection(), 3);
      }
    }
    // A second click reverses the whole set: its first row is the largest page.
    click(3);
    QCOMPARE(Form()->Search().currentPage, 1);
    QCOMPARE(List()->RowText(0, 3).toInt(), last);
  }

  void resultFilesAlternateAndOpenAtFirstHit() {
    OpenSearchTab();
    Search(QStringLiteral("典"));
    const QString one = Form()->PageFiles().Path(CPageFiles::kResultPage1);
    const QString two = Form()->PageFiles().Path(CPageFiles::kResultPage2);
    const QStringList expected = {one, two, one};
    for (int i = 0; i < 3; ++i) {
      List()->SelectRow(i);
      QCOMPARE(Form()->State().CurrentResultFile(), expected[i]);
      QVERIFY(ReadFile(expected[i]).contains(QStringLiteral("0000")));
      QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), expected[i], kTimeout);
      QCOMPARE(View()->url().fragment(), QStringLiteral("0000"));
    }
    // Deselection composes nothing.
    List()->clearSelection();
    QCOMPARE(Form()->State().CurrentResultFile(), one);
    // A result is composed with the keyword of the last search.
    Keyword()->setText(QStringLiteral("漢"));
    List()->SelectRow(5);
    QCOMPARE(Form()->State().HitsOnPage(), 1);
    QVERIFY(ReadFile(two).contains(QStringLiteral("典")));
  }

  void contextColumnAndSavedResults() {
    OpenSearchTab();
    QVERIFY(!Enabled(cmd::kSaveResults));
    // The context comes from the search's own matching: variants included.
    Search(QStringLiteral("干"));
    QCOMPARE(List()->RowCount(), 1);
    QVERIFY2(List()->RowText(0, 4).contains(QStringLiteral("【乾】")),
             qPrintable(List()->RowText(0, 4)));
    Search(QStringLiteral("漢"));
    QCOMPARE(List()->RowCount(), 100);
    for (int row = 0; row < List()->RowCount(); ++row) {
      QVERIFY(List()->RowText(row, 4).contains(QStringLiteral("【漢】")));
    }
    QVERIFY(Enabled(cmd::kSaveResults));

    // Every result, not only the hundred rows shown, with a header that
    // records the search.
    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("漢.csv"));
    QCOMPARE(Form()->SaveSearchResults(csv), QString());
    const QStringList lines = ReadFile(csv).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2 + 250);
    // A spreadsheet reads the file as UTF-8 by its byte order mark.
    QFile raw(csv);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QCOMPARE(raw.read(3), QByteArray("\xEF\xBB\xBF"));
    QCOMPARE(lines[0], QStringLiteral("keyword,漢,mode,and,variants,on,target,全文,range,經"));
    QCOMPARE(lines[1], QStringLiteral("category,book,volume,page,hits,context"));
    QVERIFY2(lines[2].startsWith(QStringLiteral("經,A,A1,1,1,")), qPrintable(lines[2]));
    QVERIFY(lines[2].contains(QStringLiteral("【漢】")));
    const QString tsv = out.filePath(QStringLiteral("漢.tsv"));
    QCOMPARE(Form()->SaveSearchResults(tsv), QString());
    QVERIFY(ReadFile(tsv).startsWith(QStringLiteral("keyword\t漢\t")));
    // A folder that does not exist: the reason, and no file.
    const QString missing = out.filePath(QStringLiteral("none/漢.csv"));
    QVERIFY(!Form()->SaveSearchResults(missing).isEmpty());
    QVERIFY(!QFile::exists(missing));
    QVERIFY(TakeMessages().isEmpty());
  }

  // 除外語 and the near method count as the engine does and the hit page
  // marks what was counted; 結果内検索 and a distribution bar narrow the
  // list, Alt+Left and "全体に戻る" widen it again; the chart and table save.
  void sharperQuestionsNarrowingAndDistribution() {
    OpenSearchTab();
    Form()->RefineBar()->ExcludedField()->setText(QStringLiteral("典"));
    Search(QStringLiteral("漢"));
    QCOMPARE(Summary(), QStringLiteral("全部で 150 頁で、150 箇所でした。"));
    Form()->RefineBar()->ExcludedField()->clear();
    Form()->NearBox()->setValue(1);
    Keyword()->setText(QStringLiteral("漢 典"));
    static_cast<QRadioButton*>(Control(2004))->setChecked(true);  // 近接
    QTest::mouseClick(static_cast<QPushButton*>(Control(1011)), Qt::LeftButton);
    QCOMPARE(Summary(), QStringLiteral("全部で 100 頁で、200 箇所でした。"));
    List()->SelectRow(0);
    QCOMPARE(Form()->State().HitsOnPage(), 2);

    Search(QStringLiteral("漢"));
    Keyword()->setText(QStringLiteral("典"));
    QTest::mouseClick(Form()->RefineBar()->WithinButton(), Qt::LeftButton);
    QCOMPARE(Summary(), QStringLiteral("結果内検索（漢）：全部で 100 頁で、100 箇所でした。"));
    QCOMPARE(List()->RowCount(), 100);
    auto* back = Frame()->findChild<QAction*>(QStringLiteral("actionBack"));
    QVERIFY(back != nullptr);
    Frame()->UpdateCommandUI();
    QVERIFY(back->isEnabled());
    back->trigger();
    QCOMPARE(Summary(), QStringLiteral("全部で 250 頁で、250 箇所でした。"));

    QTest::mouseClick(Form()->RefineBar()->DistributionButton(), Qt::LeftButton);
    CDistributionWindow* window = Form()->DistributionWindow();
    QVERIFY(window != nullptr && window->isVisible());
    QCOMPARE(window->Table()->rowCount(), 5);  // 經, A, A1, B, B1
    QCOMPARE(window->Chart()->Rows().size(), size_t{1});
    window->LevelBox()->setCurrentIndex(1);  // books: A, B
    QCOMPARE(window->Chart()->Rows().size(), size_t{2});
    QTRY_VERIFY(window->Chart()->height() > 45);
    const int bar = window->Chart()->BarAt(QPoint(40, 6 + 24 + 12));
    QCOMPARE(bar, 1);
    QTest::mouseClick(window->Chart(), Qt::LeftButton, {}, QPoint(40, 6 + 24 + 12));
    QCOMPARE(Summary(), QStringLiteral("分布で絞り込み（B）：全部で 50 頁で、50 箇所でした。"));
    QCOMPARE(List()->RowCount(), 50);
    // The window follows the narrowed result; its button widens it again.
    QCOMPARE(window->Table()->rowCount(), 3);  // 經, B, B1
    auto* widen = window->findChild<QPushButton*>(QStringLiteral("distributionWiden"));
    QVERIFY(widen != nullptr && widen->isEnabled());
    QTest::mouseClick(widen, Qt::LeftButton);
    QCOMPARE(Summary(), QStringLiteral("全部で 250 頁で、250 箇所でした。"));

    QTemporaryDir out;
    const QString table = out.filePath(QStringLiteral("分布.tsv"));
    QCOMPARE(window->SaveTable(table), QString());
    QVERIFY(ReadFile(table).startsWith(
        QStringLiteral("level\tname\tpages\tplaces\tcharacters\trate\n1\t經\t250\t250\t")));
    const QString png = out.filePath(QStringLiteral("分布.png"));
    QCOMPARE(window->SaveChart(png), QString());
    QVERIFY(!QImage(png).isNull());
    const QString svg = out.filePath(QStringLiteral("分布.svg"));
    QCOMPARE(window->SaveChart(svg), QString());
    QVERIFY(ReadFile(svg).contains(QStringLiteral(">B</text>")));
    QVERIFY(TakeMessages().isEmpty());
  }

  void savedScopesAreChosenAndKeptAcrossSessions() {
    OpenSearchTab();
    Form()->SelectTreeItem(3);  // A1: the dialog starts with it checked
    OpenSearchTab();
    // 範囲を保存…: A1 and B checked under a name.
    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<CScopeDialog*>(QApplication::activeModalWidget());
      QVERIFY(dialog != nullptr);
      dialogSeen = true;
      QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
      QCOMPARE(dialog->Item(3)->checkState(0), Qt::Checked);
      QVERIFY(!ok->isEnabled());  // no name yet
      dialog->NameField()->setText(QStringLiteral("甲乙"));
      dialog->Item(4)->setCheckState(0, Qt::Checked);
      dialog->Item(5)->setCheckState(0, Qt::Checked);  // under B: counted once
      QVERIFY(ok->isEnabled());
      QTest::mouseClick(ok, Qt::LeftButton);
    });
    Form()->OpenScopeDialog();
    QVERIFY(dialogSeen);
    QCOMPARE(Form()->State().ScopeRecord(), kSavedScopeRange);
    QCOMPARE(Form()->State().RangeScope().records, (std::vector<int>{3, 4}));
    QCOMPARE(static_cast<QLabel*>(Control(1035))->text(), QStringLiteral("甲乙（A1・B）"));
    Search(QStringLiteral("漢"));
    QCOMPARE(Summary(), QStringLiteral("全部で 250 頁で、250 箇所でした。"));
    QCOMPARE(SummaryRange(), QStringLiteral("範囲：甲乙（A1・B）"));

    // A second scope, then the first chosen again from the button's menu.
    Form()->KeepScope({u"乙", {4}});
    Search(QStringLiteral("漢"));
    QCOMPARE(Summary(), QStringLiteral("全部で 50 頁で、50 箇所でした。"));
    QMenu* menu = Form()->ScopeButton()->menu();
    QVERIFY(Form()->ScopeButton()->isVisible());
    emit menu->aboutToShow();
    QStringList names;
    for (QAction* action : menu->actions()) names << action->text();
    QCOMPARE(names.mid(0, 2), (QStringList{QStringLiteral("甲乙"), QStringLiteral("乙")}));
    QVERIFY(menu->actions()[1]->isChecked());
    menu->actions()[0]->trigger();
    QCOMPARE(Form()->State().RangeScope().name, std::u16string(u"甲乙"));

    // The next session starts with the scope as the range.
    app_->ExitInstance();
    app_ = std::make_unique<CBookApp>();
    const QString folder = QString::fromStdU16String(collection_->path().u16string());
    QVERIFY(app_->InitInstance({"morvane", "--data", folder, "--no-splash"}));
    QTRY_VERIFY(Form()->height() > 400);
    QCOMPARE(Form()->State().ScopeRecord(), kSavedScopeRange);
    QCOMPARE(Form()->State().ScopePath(), QStringLiteral("甲乙（A1・B）"));
    QVERIFY(Form()->DeleteScope(QStringLiteral("乙")));
    QCOMPARE(Form()->Settings().Scopes().size(), size_t{1});
    QVERIFY(TakeMessages().isEmpty());
  }

  void hitCommandsStepThroughAnchors() {
    OpenSearchTab();
    QVERIFY(!Enabled(cmd::kNextHit));
    QVERIFY(!Enabled(cmd::kPreviousHit));
    Search(QStringLiteral("鳥"));
    QCOMPARE(List()->RowCount(), 1);
    List()->SelectRow(0);
    QCOMPARE(Form()->State().HitsOnPage(), 3);
    QCOMPARE(Form()->State().CurrentHit(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0000"), kTimeout);
    QVERIFY(!Enabled(cmd::kPreviousHit));
    Keyword()->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == Keyword());
    const auto press = [this](Qt::KeyboardModifiers modifiers) {
      QTest::keyClick(Keyword(), Qt::Key_F3, modifiers);
    };
    press(Qt::NoModifier);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0001"), kTimeout);
    press(Qt::NoModifier);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0002"), kTimeout);
    QVERIFY(!Enabled(cmd::kNextHit));
    QVERIFY(Enabled(cmd::kPreviousHit));
    press(Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0001"), kTimeout);
    press(Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().fragment(), QStringLiteral("0000"), kTimeout);
    QVERIFY(!Enabled(cmd::kPreviousHit));
    QVERIFY(Enabled(cmd::kNextHit));
    QCOMPARE(View()->url().toLocalFile(), Form()->State().CurrentResultFile());
    // A catalog page in between keeps the hit state: F3 brings the result back.
    Form()->SelectTreeItem(3);
    const QString catalogPage = Form()->PageFiles().Path(CPageFiles::kCatalogPage);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), catalogPage, kTimeout);
    QVERIFY(Enabled(cmd::kNextHit));
    Keyword()->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == Keyword());
    press(Qt::NoModifier);
    QTRY_COMPARE_WITH_TIMEOUT(View()->url().toLocalFile(), Form()->State().CurrentResultFile(),
                              kTimeout);
    QCOMPARE(View()->url().fragment(), QStringLiteral("0001"));
    // A new search resets the current hit, not the page's anchors.
    Search(QStringLiteral("漢"));
    QCOMPARE(Form()->State().CurrentHit(), 0);
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  SearchTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "search_test.moc"
