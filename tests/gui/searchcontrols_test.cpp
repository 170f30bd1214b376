// The search page's controls on their own: the result list's columns, item
// data and page-number sort, the four-state bitmap buttons with their tips,
// and the keyword field's look.
#include <QApplication>
#include <QFontMetrics>
#include <QFontInfo>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include "controls/contextdelegate.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "controls/tooltipresourcebutton.h"
#include "guifixture.h"
#include "resources/artwork.h"
#include "views/resultlist.h"
#include "views/resultrows.h"

class SearchControlsTest : public QObject {
  Q_OBJECT

 private:
  static void ClickHeader(CSortListCtrl& list, int column) {
    QHeaderView* header = list.header();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
  }

  static QStringList PageColumn(const CSortListCtrl& list) {
    QStringList pages;
    for (int row = 0; row < list.RowCount(); ++row) pages << list.RowText(row, 3);
    return pages;
  }

 private slots:
  void resultColumns() {
    CSortListCtrl list;
    list.SetUpResultColumns();
    QCOMPARE(list.columnCount(), 5);
    const QStringList titles = {"類別", "書名", "巻", "頁", "文脈"};
    const int widths[] = {45, 80, 60, 60, 200};
    for (int column = 0; column < 5; ++column) {
      QCOMPARE(list.headerItem()->text(column), titles[column]);
      QCOMPARE(list.header()->sectionSize(column), widths[column]);
    }
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);

    SearchNodeTag entry;
    entry.category = u"經部";
    entry.bookTitle = u"詩經";
    entry.volumeName = u"卷一";
    entry.pageNumber = 7;
    entry.recordIndex = 102;
    AddResultRow(list, entry, HitContext{u"關關雎", u"鳩", u"在河之洲"});
    AddResultRow(list, entry, std::nullopt);
    QCOMPARE(list.RowCount(), 2);
    QCOMPARE(list.RowText(0, 0), QString("經部"));
    QCOMPARE(list.RowText(0, 3), QString("7"));
    QCOMPARE(list.RowText(0, 4), QString("關關雎【鳩】在河之洲"));
    QCOMPARE(list.topLevelItem(0)->data(4, kHitSpanRole).toPoint(), QPoint(3, 3));
    QCOMPARE(list.RowText(1, 4), QString());
    QVERIFY(!list.topLevelItem(1)->data(4, kHitSpanRole).isValid());
    QCOMPARE(list.ItemData(0), 102);
  }

  // The context column sorts by the hit and what follows it, not by the
  // text before the hit; rows without a context sort by their text.
  void contextColumnSortsFromTheHit() {
    CSortListCtrl list;
    list.SetUpResultColumns();
    SearchNodeTag entry;
    const std::vector<HitContext> contexts = {
        {u"甲", u"學", u"而"}, {u"乙", u"學", u"不"}, {u"丙丙", u"學", u"之"}};
    for (size_t i = 0; i < contexts.size(); ++i) {
      entry.recordIndex = static_cast<int32_t>(i);
      AddResultRow(list, entry, contexts[i]);
    }
    list.SortBy(CSortListCtrl::kContextColumn, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < list.RowCount(); ++row) order << list.RowText(row, 4);
    // 不 U+4E0D < 之 U+4E4B < 而 U+800C; by the whole text it would be 丙, 乙, 甲.
    QCOMPARE(order, QStringList({"乙【學】不", "丙丙【學】之", "甲【學】而"}));
  }

  // The hit stays in the middle of a narrow cell and never leaves a gap at
  // either end of the text.
  void contextShiftKeepsTheHitInView_data() {
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("hitStart");
    QTest::addColumn<int>("hitWidth");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("shift");
    QTest::newRow("fits") << 100 << 40 << 20 << 120 << 0;
    QTest::newRow("centred") << 400 << 190 << 20 << 100 << 150;
    QTest::newRow("hit near the start") << 400 << 10 << 20 << 100 << 0;
    QTest::newRow("hit near the end") << 400 << 370 << 20 << 100 << 300;
    QTest::newRow("no width") << 400 << 190 << 20 << 0 << 0;
  }
  void contextShiftKeepsTheHitInView() {
    QFETCH(int, textWidth);
    QFETCH(int, hitStart);
    QFETCH(int, hitWidth);
    QFETCH(int, width);
    QFETCH(int, shift);
    QCOMPARE(CContextDelegate::Shift(textWidth, hitStart, hitWidth, width), shift);
  }

  void headerSortsByAnyColumnAndReverses() {
    CSortListCtrl list;
    list.SetUpResultColumns();
    list.resize(300, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.AddRow({"b", "", "", "12"}, 12);
    list.AddRow({"a", "", "", "3"}, 3);
    list.AddRow({"c", "", "", "100"}, 100);
    list.AddRow({"a", "", "", "12"}, 13);
    // Selected row moves with the sort, and no selection is reported.
    list.SelectRow(2);
    QSignalSpy selected(&list, &CSortListCtrl::rowSelected);

    ClickHeader(list, 0);
    QCOMPARE(PageColumn(list), QStringList({"3", "12", "12", "100"}));
    ClickHeader(list, 0);  // again: reversed, equal cells keep their order
    QCOMPARE(PageColumn(list), QStringList({"100", "12", "3", "12"}));
    ClickHeader(list, 3);  // by number, not by text; equal pages keep their order
    QCOMPARE(PageColumn(list), QStringList({"3", "12", "12", "100"}));
    QCOMPARE(list.ItemData(1), 12);
    QCOMPARE(list.ItemData(2), 13);
    ClickHeader(list, 3);
    QCOMPARE(PageColumn(list), QStringList({"100", "12", "12", "3"}));
    QCOMPARE(list.ItemData(0), 100);
    QCOMPARE(list.FirstSelectedRow(), 0);
    QCOMPARE(selected.count(), 0);
    // Emptied and filled again, the rows come in the order they are added.
    list.DeleteAllItems();
    list.AddRow({"z", "", "", "9"}, 9);
    list.AddRow({"y", "", "", "1"}, 1);
    QCOMPARE(PageColumn(list), QStringList({"9", "1"}));
    ClickHeader(list, 3);
    QCOMPARE(PageColumn(list), QStringList({"1", "9"}));
  }

  void columnsShowTheirNames() {
    CSortListCtrl list;
    list.SetUpResultColumns();
    list.resize(420, 200);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QStringList row = {"經部", "欽定四庫全書總目", "卷一百二十三", "1234"};
    list.AddRow(row, 1);
    list.AddRow({"經部", "欽定四庫全書總目", "卷一百二十三", "1234"}, 2);
    list.FitColumns();
    const QFontMetrics metrics(list.font());
    for (int column = 0; column < 4; ++column) {
      QCOMPARE(list.topLevelItem(0)->toolTip(column), row[column]);
      QVERIFY2(list.header()->sectionSize(column) > metrics.horizontalAdvance(row[column]),
               qPrintable(QString::number(column)));
    }
    // Too narrow for everything: the page and category columns stay whole,
    // the names share the rest, and the list needs no more than its width.
    list.resize(200, 200);
    QTRY_VERIFY(list.header()->sectionSize(3) > metrics.horizontalAdvance(row[3]));
    QVERIFY(list.header()->sectionSize(0) > metrics.horizontalAdvance(row[0]));
    int total = 0;
    for (int column = 0; column < 4; ++column) total += list.header()->sectionSize(column);
    QVERIFY(total <= list.viewport()->width() + 36);
  }

  void selectionIsReportedButNotDeselection() {
    CSortListCtrl list;
    list.SetUpResultColumns();
    list.AddRow({"a", "", "", "1"}, 10);
    list.AddRow({"b", "", "", "2"}, 20);
    QSignalSpy selected(&list, &CSortListCtrl::rowSelected);
    list.SelectRow(1);
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.takeFirst().at(0).toInt(), 1);
    list.clearSelection();
    QCOMPARE(selected.count(), 0);
    QCOMPARE(list.FirstSelectedRow(), -1);
  }

  void bitmapButtonStates() {
    CToolTipResourceButton button("<");
    button.move(5, 7);
    QVERIFY(button.LoadStateBitmap(kBitmapPreviousPage));
    QCOMPARE(button.size(), QSize(32, 32));
    QCOMPARE(button.pos(), QPoint(5, 7));
    QCOMPARE(button.StateWidth(), 32);

    struct Case {
      bool enabled, pressed, hover;
      int offset;
    };
    const Case cases[] = {{true, false, false, 0}, {true, true, false, 32},
                          {true, false, true, 64}, {false, false, false, 96},
                          {false, true, true, 96}, {true, true, true, 32}};
    for (const auto& c : cases) {
      QCOMPARE(CToolTipResourceButton::StatePicture(c.enabled, c.pressed, c.hover) * 32, c.offset);
    }
    QCOMPARE(button.CurrentStateOffset(), 0);
    button.setDown(true);
    QCOMPARE(button.CurrentStateOffset(), 32);
    button.setDown(false);
    button.setEnabled(false);
    QCOMPARE(button.CurrentStateOffset(), 96);

    // The picture drawn is the state's: a grab of the disabled button equals
    // the fourth picture of the strip drawn on the button face.
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QImage expected(32, 32, QImage::Format_ARGB32_Premultiplied);
    expected.fill(button.palette().button().color());
    {
      QPainter painter(&expected);
      painter.drawPixmap(QPoint(0, 0), ArtworkPixmap(kBitmapPreviousPage), QRect(96, 0, 32, 32));
    }
    QCOMPARE(button.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected);
  }

  void hoverFlag() {
    QWidget window;
    window.resize(100, 100);
    auto* button = new CToolTipResourceButton(">", &window);
    button->LoadStateBitmap(kBitmapNextPage);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->Hover());
    QCOMPARE(button->CurrentStateOffset(), 64);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->Hover());
    QCOMPARE(button->CurrentStateOffset(), 0);
  }

  void toolTips() {
    CToolTipButton button("x");
    button.SetButtonTip(QString(), true);  // null: nothing happens
    QVERIFY(!button.HasTip());
    button.SetButtonTip("Previous Page", true);
    QVERIFY(button.TipActive());
    QCOMPARE(button.toolTip(), QString("Previous Page"));
    button.SetButtonTip("Previous Page", false);
    QVERIFY(!button.TipActive());
    QCOMPARE(button.TipText(), QString("Previous Page"));
    QVERIFY(button.toolTip().isEmpty());
  }

  void keywordFieldLook() {
    CKeywordField field;
    QCOMPARE(field.height(), 27);
    QCOMPARE(field.font().pixelSize(), 14);
    QCOMPARE(field.font().families().first(), QString("Simsun (Founder Extended)"));
    QCOMPARE(field.palette().color(QPalette::Base), QColor("#ECE9D8"));
    QCOMPARE(field.palette().color(QPalette::Text), QColor("#666666"));
    // Without the keyword page's family a serif CJK face stands in.
    const QString used = QFontInfo(field.font()).family();
    QVERIFY2(used.contains("Serif") || used.contains("Sim") || used.contains("Ming"),
             qPrintable(used));
    QVERIFY(field.testAttribute(Qt::WA_InputMethodEnabled));
    // Chinese text arrives from the input method as a committed string.
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("漢字"));
    QApplication::sendEvent(&field, &composed);
    QCOMPARE(field.text(), QStringLiteral("漢字"));
    field.setText("漢字\u3000典");
    QCOMPARE(*field.Value(), std::u16string(u"漢字\u3000典"));
  }
};

int main(int argc, char** argv) {
  PrepareGuiTestEnvironment();
  QApplication app(argc, argv);
  SearchControlsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "searchcontrols_test.moc"
