#include "views/bookview.h"

#include <string>

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWheelEvent>

#include "support/timing.h"
#include "support/messagebox.h"
#include "views/copylimit.h"
#include "views/readinglayers.h"
#include "views/textzoom.h"

CBookView::CBookView(QWidget* parent)
    : CHtmlView(parent), contextMenu_(new QMenu(QStringLiteral("RightClick"), this)) {
  QAction* copy = contextMenu_->addAction(QStringLiteral("コピー(300字以内に制限しています。)"));
  copy->setData(kCopyCommand);
  connect(copy, &QAction::triggered, this, &CBookView::CopySelection);
  QAction* all = contextMenu_->addAction(QStringLiteral("すべて選択。"));
  all->setData(kSelectAllCommand);
  connect(all, &QAction::triggered, this, &CBookView::SelectAllText);
  // The label cell is never part of a copy (Ctrl+C, コピー, 出典付きでコピー):
  // in every reading mode its text is drawn, not selected.
  QWebEngineScript label;
  label.setName(QStringLiteral("morvane-label-cell"));
  label.setWorldId(QWebEngineScript::ApplicationWorld);
  label.setInjectionPoint(QWebEngineScript::DocumentCreation);
  label.setRunsOnSubFrames(false);
  label.setSourceCode(QString::fromStdString(LabelCellScript()));
  page()->scripts().insert(label);
  connect(this, &QWebEngineView::loadFinished, this, [this] {
    CTiming::Mark("loaded");
    CTiming::MarkNextPaint(this, "painted");
  });
  // The zoom factor belongs to the page loaded: every new page gets ours.
  connect(this, &QWebEngineView::loadFinished, this, [this] { setZoomFactor(textZoom_); });
  connect(page(), &QWebEnginePage::pdfPrintingFinished, this, &CBookView::pdfSaved);
}

CBookView::~CBookView() { *alive_ = false; }

void CBookView::OnInitialUpdate() { Navigate2(QStringLiteral("about:blank")); }

bool CBookView::ShowsPage() const { return GetLocationURL() != QLatin1String("about:blank"); }

void CBookView::CopySelection() {
  const QString selected = selectedText();
  const std::u16string text = selected.toStdU16String();
  if (DoubleByteLength(text) <= kCopyByteLimit) {
    // Within the limit the clipboard keeps everything the browser puts there.
    // The browser copies from the page only while the view has the focus
    // (after a click into the tree, say).
    setFocus();
    ExecCopy();
    return;
  }
  // Beyond it only the text of the first 600 bytes stays, cut at a character
  // boundary; the frame says so in its status bar.
  const auto length = static_cast<qsizetype>(CopyPrefixLength(text));
  const QString kept = selected.left(length);
  QGuiApplication::clipboard()->setText(kept);
  emit copyCut(static_cast<int>(selected.toUcs4().size()), static_cast<int>(kept.toUcs4().size()));
}

QString CBookView::CopyCutText(int selected, int kept) {
  return QStringLiteral("コピーは 300 字までです。選んだ %1 字のうち、初めの %2 字をコピーしました。")
      .arg(selected)
      .arg(kept);
}

void CBookView::SelectAllText() { ExecSelectAll(); }

QPrinter& CBookView::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void CBookView::PrintPage() { ExecPrint(Printer()); }

void CBookView::PageSetup() { ExecPageSetup(Printer()); }

bool CBookView::PrintWithPreview() {
  // Without any printer the print dialog still offers printing to a PDF
  // file, so the preview opens in any case.
  QPrinter& printer = Printer();
  if (!ExecPrintPreview(printer)) return false;
  if (!LastPrintSucceeded()) {
    ShowMessage(this, PrintFailureText(QPrinterInfo::availablePrinters().isEmpty()));
    return false;
  }
  return true;
}

QString CBookView::PrintFailureText(bool noPrinter) {
  QString text = QStringLiteral("印刷できませんでした。");
  if (noPrinter) {
    text += QStringLiteral(
        "プリンターが見つかりません。"
        "「PDF に保存...」で頁を PDF ファイルに保存できます。");
  }
  return text;
}

void CBookView::SavePdf(const QString& path) {
  QPageLayout layout = Printer().pageLayout();
  page()->printToPdf(path, layout);
}

QString CBookView::SuggestedPdfName() const {
  QString name = title().trimmed();
  // Characters that no file system takes, and path separators.
  static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
  name.replace(unsafe, QStringLiteral("_"));
  if (name.isEmpty() || name == QLatin1String("about:blank") || name.startsWith(QLatin1Char('.'))) {
    name = QStringLiteral("page");
  }
  return name.left(120) + QStringLiteral(".pdf");
}

void CBookView::SetTextZoom(double factor) {
  const double clamped = ClampTextZoom(factor);
  setZoomFactor(clamped);
  if (clamped == textZoom_) return;
  textZoom_ = clamped;
  emit textZoomChanged(textZoom_);
}

void CBookView::ZoomIn() { SetTextZoom(StepTextZoom(textZoom_, 1)); }
void CBookView::ZoomOut() { SetTextZoom(StepTextZoom(textZoom_, -1)); }
void CBookView::ZoomReset() { SetTextZoom(kDefaultTextZoom); }

bool CBookView::IsCopyKey(const QKeyEvent& key) {
  if (!(key.modifiers() & Qt::ControlModifier)) return false;
  return key.key() == Qt::Key_C || key.key() == Qt::Key_Insert || key.key() == Qt::Key_A;
}

bool CBookView::Contains(QObject* target) const {
  auto* widget = qobject_cast<QWidget*>(target);
  return widget != nullptr && (widget == this || isAncestorOf(widget));
}

void CBookView::ShowContextMenu(const QPoint& globalPosition) {
  const bool enabled = ShowsPage();
  for (QAction* action : contextMenu_->actions()) action->setEnabled(enabled);
  contextMenu_->popup(globalPosition);
}

bool CBookView::PreTranslateMessage(QObject* target, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::RightButton || !Contains(target)) return false;
      if (ShowsPage()) ShowContextMenu(mouse->globalPosition().toPoint());
      return true;
    }
    case QEvent::MouseButtonRelease:
      // The release of a consumed right press goes nowhere either.
      return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton && Contains(target);
    case QEvent::ContextMenu:
      return Contains(target);
    case QEvent::KeyPress: {
      // The copy keys copy through the limit, as the menu's コピー does;
      // the browser's own copy (without the limit) never runs.
      auto* key = static_cast<QKeyEvent*>(event);
      if (!IsCopyKey(*key) || !Contains(target)) return false;
      if (!key->isAutoRepeat() && ShowsPage()) {
        if (key->key() == Qt::Key_A) {
          SelectAllText();
        } else {
          CopySelection();
        }
      }
      return true;
    }
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      if (!(wheel->modifiers() & Qt::ControlModifier)) return ScrollSideways(target, *wheel);
      if (!Contains(target)) return false;
      const int delta = wheel->angleDelta().y();
      if (delta > 0) ZoomIn();
      if (delta < 0) ZoomOut();
      return true;
    }
    default:
      return false;
  }
}
