// The embedded browser layer: the operations the reader uses of its web
// view, on QWebEngineView. Navigate to a URL or a local file path with an
// optional "#anchor", report the current location ("about:blank" before any
// page), copy, select all, print without a dialog, page setup, print preview.
// Every operation returns at once; nothing waits for a page to load.
#pragma once

#include <QString>
#include <QWebEngineView>

class QPrinter;

class CHtmlView : public QWebEngineView {
  Q_OBJECT

 public:
  explicit CHtmlView(QWidget* parent = nullptr);

  // A URL ("about:blank", "file:///...") or an absolute local path, either
  // optionally followed by "#" and an anchor name; a '#' before the last '/'
  // belongs to the path.
  void Navigate2(const QString& target);
  // The current location; "about:blank" while no page has been shown.
  QString GetLocationURL() const;

  void ExecCopy();
  // Selects the whole page through the page's own script, which works with
  // or without a window manager.
  void ExecSelectAll();
  // Prints the page on printer without a dialog; false when a print job is
  // still running.
  bool ExecPrint(QPrinter& printer);
  // The page setup dialog for printer; true when accepted.
  bool ExecPageSetup(QPrinter& printer);
  // A print preview of the page on printer; true when its print button
  // was used (the print itself may still have failed: LastPrintSucceeded).
  bool ExecPrintPreview(QPrinter& printer);

  bool IsPrinting() const { return printing_; }
  // Whether the last print (or preview drawing) finished successfully.
  bool LastPrintSucceeded() const { return lastPrintOk_; }

 private:
  bool printing_ = false;
  bool lastPrintOk_ = true;
};
