// ST_SplitterWnd: the main frame's splitter. Holds two panes side by side
// (or one above the other), can hide one column of panes and show it again
// at its earlier size, and writes the pane sizes to the settings store when
// it is destroyed: section "SplitterWnd", entry "Panes_<level>", text
// "<hiddenColumn> <pane 0 size> <hiddenRow> <pane 1 size>".
#pragma once

#include <QList>
#include <QSplitter>
#include <QString>

class ST_SplitterWnd : public QSplitter {
  Q_OBJECT

 public:
  explicit ST_SplitterWnd(int splitterLevel, QWidget* parent = nullptr);
  ~ST_SplitterWnd() override;

  // Puts first and second (either may be null) into the two panes; the
  // first pane starts firstSize pixels wide (or high), the second takes the
  // rest. Always true.
  bool CreatePanes(QWidget* first, QWidget* second, bool sideBySide, int firstSize = 260);
  void TogglePane(int index);
  void HidePaneColumn(int column);
  void ShowPaneColumn();
  void NotePaneSizes();

  // The settings entry name and its text as they would be written now.
  QString SettingsEntry() const;
  QString SettingsText() const;
  void WriteSettings();

  int hiddenColumn = -1;
  int hiddenRow = -1;
  int paneSize[2] = {100, 100};
  bool sideBySide = true;
  QString section = QStringLiteral("SplitterWnd");
  int splitterLevel = 0;

 private:
  int& HiddenIndex() { return sideBySide ? hiddenColumn : hiddenRow; }
  QList<int> savedSizes_;
};
