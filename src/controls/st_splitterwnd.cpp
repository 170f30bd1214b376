/*
 * Lays two widgets into a splitter and hides or restores one of them, keeping the sizes written to
 * the settings store. HiddenIndex picks hiddenColumn when side by side and hiddenRow when stacked,
 * so the same code serves both orientations. HidePaneColumn records the sizes before hiding, and
 * ShowPaneColumn uses them to give the pane back its old size. The destructor calls WriteSettings,
 * which notes the current sizes first.
 */
#include "controls/st_splitterwnd.h"

#include <QApplication>
#include <QSettings>

#include "support/titles.h"

ST_SplitterWnd::ST_SplitterWnd(int level, QWidget* parent)
    : QSplitter(parent), splitterLevel(level) {}

ST_SplitterWnd::~ST_SplitterWnd() { WriteSettings(); }

bool ST_SplitterWnd::CreatePanes(QWidget* first, QWidget* second, bool sideBySideLayout,
                                 int firstSize) {
  sideBySide = sideBySideLayout;
  setOrientation(sideBySide ? Qt::Horizontal : Qt::Vertical);
  setChildrenCollapsible(false);
  if (first) addWidget(first);
  if (second) addWidget(second);
  if (count() == 2) {
    // The first pane keeps its size when the frame grows or shrinks.
    setStretchFactor(0, 0);
    setStretchFactor(1, 1);
    setSizes({firstSize, 100});
  }
  return true;
}

void ST_SplitterWnd::TogglePane(int index) {
  // With nothing hidden, index is hidden; with index hidden, it comes back; any other index while
  // a pane is hidden does nothing.
  const int hidden = HiddenIndex();
  if (hidden == -1) {
    HidePaneColumn(index);
  } else if (index == hidden) {
    ShowPaneColumn();
  }
}

void ST_SplitterWnd::HidePaneColumn(int column) {
  // Only one pane hides at a time; a second hide or an out-of-range column is ignored.
  if (HiddenIndex() != -1 || column < 0 || column >= count()) return;
  // This has to run before HiddenIndex is set, because NotePaneSizes records nothing once a pane
  // is hidden.
  NotePaneSizes();
  HiddenIndex() = column;
  savedSizes_ = sizes();
  QWidget* pane = widget(column);
  // The active pane moves to the next column.
  if (pane->isAncestorOf(QApplication::focusWidget()) || pane->hasFocus()) {
    if (QWidget* next = widget((column + 1) % count())) next->setFocus();
  }
  pane->hide();
}

void ST_SplitterWnd::ShowPaneColumn() {
  const int column = HiddenIndex();
  if (column == -1) return;
  HiddenIndex() = -1;
  widget(column)->show();
  // Sizes come back only for a two-pane splitter whose sizes were saved.
  if (count() == 2 && savedSizes_.size() == 2) {
    // The column comes back at the size it had before it was hidden.
    const int total = (sideBySide ? width() : height()) - handleWidth();
    const int kept = savedSizes_[column];
    QList<int> restored{0, 0};
    restored[column] = kept;
    restored[1 - column] = qMax(0, total - kept);
    setSizes(restored);
  }
}

void ST_SplitterWnd::NotePaneSizes() {
  if (HiddenIndex() != -1) return;
  const QList<int> current = sizes();
  for (int i = 0; i < 2 && i < current.size(); ++i) paneSize[i] = current[i];
}

QString ST_SplitterWnd::SettingsEntry() const {
  return QStringLiteral("%1/Panes_%2").arg(section).arg(splitterLevel);
}

QString ST_SplitterWnd::SettingsText() const {
  return QString::asprintf("%d %d %d %d", hiddenColumn, paneSize[0], hiddenRow, paneSize[1]);
}

void ST_SplitterWnd::WriteSettings() {
  NotePaneSizes();
  for (int& size : paneSize) {
    // A stored size of -1 is written as 100.
    if (size == -1) size = 100;
  }
  QSettings settings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kAppTitle));
  settings.setValue(SettingsEntry(), SettingsText());
  settings.sync();
}
