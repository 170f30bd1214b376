// CBookView: the reading view, the right pane of the main window. Shows one
// page at a time, limits what can be copied from it to 600 bytes of the
// double-byte code page, offers its own right-click menu (menu 130) and
// carries the print commands (print with a preview, PDF of the page shown).
// Right button presses never reach the page; the keys that copy (Ctrl+C,
// Ctrl+Insert) copy through the limit like the menu's コピー, and Ctrl+A
// selects all. Its text size (a zoom factor) applies to every page it shows;
// Ctrl+wheel steps it. Its reading modes (vertical writing, punctuation and
// annotations shown or hidden) apply to every page it shows; in vertical
// writing the wheel scrolls the page sideways.
#pragma once

#include <memory>

#include "views/htmlctrl.h"
#include "views/readinglayers.h"

class QKeyEvent;
class QMenu;
class QPrinter;
class QWheelEvent;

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
  // The print preview with its print button (which asks for the printer);
  // a print that fails shows a message. False when nothing was printed.
  bool PrintWithPreview();
  // Writes the page shown as a PDF file; the result arrives with
  // pdfSaved.
  void SavePdf(const QString& path);
  // The PDF file name offered for the page shown: its title, else "page".
  QString SuggestedPdfName() const;
  // The status bar's note of a copy cut at the limit.
  static QString CopyCutText(int selected, int kept);
  // The message of a print that failed.
  static QString PrintFailureText(bool noPrinter);

  double TextZoom() const { return textZoom_; }
  // Sets the text size (limited to the ladder's range) for every page.
  void SetTextZoom(double factor);
  void ZoomIn();
  void ZoomOut();
  void ZoomReset();
  // The reading modes (bookviewlayers.cpp): for the pages to come and the
  // page on screen, which is drawn again without being loaded again.
  const ReadingLayers& Layers() const { return layers_; }
  void SetLayers(const ReadingLayers& layers);

  // The printer the print commands share (page setup changes it).
  QPrinter& Printer();

  // The view's message filter, asked for every event before normal
  // processing; true when the event is consumed. Only events addressed to
  // the view or to a widget inside it are looked at.
  bool PreTranslateMessage(QObject* target, QEvent* event);

  // Menu 130 ("RightClick"), for tests.
  QMenu* ContextMenu() const { return contextMenu_; }

 signals:
  void textZoomChanged(double factor);
  // A copy cut at the limit: the characters selected and those copied.
  void copyCut(int selected, int kept);
  // A PDF written by SavePdf, or not.
  void pdfSaved(const QString& path, bool success);
  // The page on screen has taken the reading modes set last.
  void layersApplied();

 private:
  bool Contains(QObject* target) const;
  void ShowContextMenu(const QPoint& globalPosition);

  static bool IsCopyKey(const QKeyEvent& key);
  // In vertical writing a wheel turned up or down scrolls the page to the
  // right or left: sends target the same event turned sideways. True when
  // it did (the event is then consumed).
  bool ScrollSideways(QObject* target, const QWheelEvent& wheel);

  QMenu* contextMenu_ = nullptr;
  double textZoom_ = 1.0;
  ReadingLayers layers_;
  // False from the start of the destructor on: the page runs its pending
  // script callbacks as it goes away with the view, when the view is no
  // longer a CBookView.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<QPrinter> printer_;
};
