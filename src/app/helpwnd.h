// The help window: the program's help page "help/index.html" (found next to
// the program, in <prefix>/share/morvane or in the source checkout, see
// datafolders.h) shown in a window of its own. One window per run; asking
// again brings it to the front.
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

class CHelpWnd : public QWidget {
  Q_OBJECT

 public:
  // Shows the page at path; false (and nothing shown) when it cannot be read.
  bool Load(const QString& path);
  QTextBrowser* Browser() const { return browser_; }

  explicit CHelpWnd(QWidget* parent = nullptr);

 private:
  QTextBrowser* browser_ = nullptr;
};

// The help page's path, or empty when there is none.
QString FindHelpPage(const QString& programFolder);
