// CContextDelegate: draws a cell that shows a hit in its context (the result
// list's "文脈" column). The cell's item data under kHitSpanRole is a QPoint
// (start, length) in UTF-16 code units: the hit, its brackets included.
// When the text is wider than the cell, the text around the hit is cut on
// both sides so that the hit stays in the middle; the hit is drawn in the
// hit colour. A cell without a span is drawn as usual.
#pragma once

#include <QStyledItemDelegate>

inline constexpr int kHitSpanRole = Qt::UserRole + 1;

class CContextDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

  // How far the text is moved to the left so that a hit from pixel
  // hitStart, hitWidth wide, stands in the middle of a cell width pixels
  // wide, for a text of textWidth pixels: 0 when it all fits, never past
  // the text's end.
  static int Shift(int textWidth, int hitStart, int hitWidth, int width);
};
