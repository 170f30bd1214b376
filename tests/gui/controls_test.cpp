// The program's own controls: the splitter's hidden column and saved pane
// sizes, and the tool bar's state pictures.
#include <map>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QSettings>
#include <QTest>

#include "support/titles.h"
#include "controls/scrolltoolbar.h"
#include "controls/st_splitterwnd.h"
#include "controls/xsliderctrl.h"
#include "resources/commands.h"
#include "guifixture.h"

// Each slot builds its own control. The two splitter tests let the splitter be destroyed at the
// end of an inner block, then read back what it wrote to QSettings under the program's
// organization and title. The settings object is made only after that block, so the destructor's
// write is already there.
class ControlsTest : public QObject {
  Q_OBJECT

 private slots:
  // Every button picture, in the normal, disabled and active modes at 40×40, must be free of pure
  // magenta (255,0,255), the colour the pictures use as a mask. That is 1600 pixels per picture
  // and mode, each checked on its own so a failure names the picture, mode and point.
  void toolBarHasThreeStatesWithoutTheMaskColour() {
    CSCrollToolBar bar;
    std::map<int, QAction*> actions;
    // The factory hands back one QAction per command id. It is made on the first request and
    // parented to the bar, so it is freed with the bar.
    QVERIFY(bar.Create([&](int id) {
      // A reference into the map slot: assigning to it stores the new action, and a repeated id
      // gets the same action back.
      auto*& action = actions[id];
      if (action == nullptr) action = new QAction(&bar);
      return action;
    }));
    QCOMPARE(bar.ImageCount(), kToolBarImageCount);
    QVERIFY(bar.pageSlider != nullptr && bar.pageBox != nullptr);
    // With no volume shown yet, the page slider's range ends at 0.
    QCOMPARE(bar.pageSlider->maximum(), 0);
    for (int n = 0; n < kToolBarImageCount; ++n) {
      const QIcon icon = bar.ButtonIcon(n);
      for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
        const QImage picture = icon.pixmap(QSize(40, 40), mode).toImage();
        QCOMPARE(picture.size(), QSize(40, 40));
        for (int y = 0; y < 40; ++y) {
          for (int x = 0; x < 40; ++x) {
            QVERIFY2(
                picture.pixelColor(x, y) != QColor(255, 0, 255),
                qPrintable(
                    QStringLiteral("picture %1 mode %2 at %3,%4").arg(n).arg(mode).arg(x).arg(y)));
          }
        }
      }
    }
  }

  // The left column starts at 260. TogglePane hides or shows only the column it is given when that
  // column is the hidden one, or when none is hidden. Asking for column 1 while 0 is hidden
  // changes nothing. Showing column 0 again brings back the sizes from before the hide.
  void togglePaneHidesAndShowsOnlyTheHiddenColumn() {
    QWidget window;
    window.resize(900, 400);
    auto* splitter = new ST_SplitterWnd(0, &window);
    splitter->resize(900, 400);
    auto* left = new QWidget;
    auto* right = new QWidget;
    splitter->CreatePanes(left, right, true);
    window.show();
    QTRY_COMPARE(splitter->sizes().at(0), 260);
    const QList<int> before = splitter->sizes();

    // Hiding column 0 records it in hiddenColumn; -1 means no column is hidden.
    splitter->TogglePane(0);
    QCOMPARE(splitter->hiddenColumn, 0);
    QVERIFY(left->isHidden());
    splitter->TogglePane(1);  // not the hidden column: nothing
    QCOMPARE(splitter->hiddenColumn, 0);
    QVERIFY(right->isVisible());
    // While a column is hidden the noted sizes stay as they were.
    QCOMPARE(splitter->paneSize[0], 260);
    splitter->TogglePane(0);
    QCOMPARE(splitter->hiddenColumn, -1);
    QVERIFY(left->isVisible());
    QTRY_COMPARE(splitter->sizes(), before);
  }

  // Splitter id 0 writes the key "SplitterWnd/Panes_0". With no column hidden the first of its
  // four fields is -1, and the second is the left width after the drag.
  void destroyingTheSplitterWritesThePaneSizes() {
    int right = 0;
    {
      QWidget window;
      auto* splitter = new ST_SplitterWnd(0, &window);
      splitter->resize(900, 400);
      splitter->CreatePanes(new QWidget, new QWidget, true);
      window.show();
      // The right pane gets what is left: 900 − 300 − the handle width. The real right width is
      // read back after layout rather than computed.
      splitter->setSizes({300, 900 - 300 - splitter->handleWidth()});  // a drag to 300
      QTRY_COMPARE(splitter->sizes().at(0), 300);
      right = splitter->sizes().at(1);
    }
    const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kAppTitle));
    QCOMPARE(settings.value("SplitterWnd/Panes_0").toString(),
             QStringLiteral("-1 300 -1 %1").arg(right));
  }

  // Splitter id 1 writes under Panes_1. Its first field is the hidden column, 0. The left width
  // stays at 260, as it was noted before the hide. The fourth field is not compared.
  void hiddenColumnIsWrittenAsHidden() {
    {
      QWidget window;
      auto* splitter = new ST_SplitterWnd(1, &window);
      splitter->resize(900, 400);
      splitter->CreatePanes(new QWidget, new QWidget, true);
      window.show();
      QTRY_COMPARE(splitter->sizes().at(0), 260);
      splitter->HidePaneColumn(0);
    }
    const QSettings settings(QString::fromLatin1(kSettingsOrganization),
                             QString::fromLatin1(kAppTitle));
    const QStringList values = settings.value("SplitterWnd/Panes_1").toString().split(' ');
    QCOMPARE(values.size(), 4);
    QCOMPARE(values[0], QStringLiteral("0"));
    QCOMPARE(values[1], QStringLiteral("260"));
    QCOMPARE(values[2], QStringLiteral("-1"));
  }
};

// The test environment is prepared before QApplication is built.
int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  ControlsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "controls_test.moc"
