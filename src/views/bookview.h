// CBookView: the reading view, the right pane of the main window. Shows one
// page at a time, limits what can be copied from it to 600 bytes of the
// double-byte code page, offers its own right-click menu (menu 130) and
// carries the print commands. Right button presses never reach the page, and
// the Ctrl key only brings the hint to copy with the right button.
#pragma once

#include <memory>

#include "views/htmlctrl.h"

class QMenu;
class QPrinter;

class CBookView : public CHtmlView {
  Q_OBJECT

 public:
  static constexpr int kCopyCommand = 32771;
  static constexpr int kSelectAllCommand = 32772;

  explicit CBookView(QWidget* parent = nullptr);
  ~CBookView() override;

  // Shows "about:blank" until the left form shows a page.
  void OnInitialUpdate();

  // True while the view shows a page (its location is not "about:blank").
  bool ShowsPage() const;

  void CopySelection();
  void SelectAllText();
  void PrintPage();
  void PageSetup();
  // The printer the print commands share (page setup changes it).
  QPrinter& Printer();

  // The view's message filter, asked for every event before normal
  // processing; true when the event is consumed. Only events addressed to
  // the view or to a widget inside it are looked at.
  bool PreTranslateMessage(QObject* target, QEvent* event);

  // Menu 130 ("RightClick"), for tests.
  QMenu* ContextMenu() const { return contextMenu_; }

 private:
  bool Contains(QObject* target) const;
  void ShowContextMenu(const QPoint& globalPosition);

  QMenu* contextMenu_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
};
