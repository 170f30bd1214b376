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

#include "support/timing.h"
#include "support/messagebox.h"
#include "views/copylimit.h"

CBookView::CBookView(QWidget* parent)
    : CHtmlView(parent), contextMenu_(new QMenu(QStringLiteral("RightClick"), this)) {
  QAction* copy = contextMenu_->addAction(QStringLiteral("コピー(300字以内に制限しています。)"));
  copy->setData(kCopyCommand);
  connect(copy, &QAction::triggered, this, &CBookView::CopySelection);
  QAction* all = contextMenu_->addAction(QStringLiteral("すべて選択。"));
  all->setData(kSelectAllCommand);
  connect(all, &QAction::triggered, this, &CBookView::SelectAllText);
  connect(this, &QWebEngineView::loadFinished, this, [this] {
    CTiming::Mark("loaded");
    CTiming::MarkNextPaint(this, "painted");
  });
}

CBookView::~CBookView() = default;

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
  // boundary.
  const auto length = static_cast<qsizetype>(CopyPrefixLength(text));
  QGuiApplication::clipboard()->setText(selected.left(length));
}

void CBookView::SelectAllText() { ExecSelectAll(); }

QPrinter& CBookView::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void CBookView::PrintPage() { ExecPrint(Printer()); }

void CBookView::PageSetup() { ExecPageSetup(Printer()); }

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
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() != Qt::Key_Control || !Contains(target)) return false;
      ShowMessage(this, QStringLiteral("マウスの右ボタンでコピーして下さい。"));
      return true;
    }
    default:
      return false;
  }
}
