/*
 * Paints result-list cells that store a hit span. The style first draws the cell's background,
 * selection and focus with the text removed. The text is then drawn in three pieces, before, hit
 * and after, moved left by Shift so that the hit sits mid-cell. The hit is dark red unless the row
 * is selected.
 */
#include "controls/contextdelegate.h"

#include <algorithm>

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {

// Dark red on the ordinary background, as the reading view marks hits.
const QColor kHitColour(0xB0, 0x00, 0x00);

}  // namespace

int CContextDelegate::Shift(int textWidth, int hitStart, int hitWidth, int width) {
  if (textWidth <= width || width <= 0) return 0;
  // Example: a text 500 px wide, a hit from 300 that is 40 wide, a cell 200 wide: centred = 300 +
  // 20 - 100 = 220, clamped to 0..300, so the text moves 220 px left; a hit at 20 would give -60,
  // clamped to 0.
  const int centred = hitStart + hitWidth / 2 - width / 2;
  return std::clamp(centred, 0, textWidth - width);
}

void CContextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  const QVariant span = index.data(kHitSpanRole);
  QStyleOptionViewItem item(option);
  initStyleOption(&item, index);
  const QString text = item.text;
  const int start = span.isValid() ? span.toPoint().x() : -1;
  const int length = span.isValid() ? span.toPoint().y() : 0;
  // A missing, negative, empty or overrunning span falls back to the ordinary paint of the whole
  // cell.
  if (start < 0 || length <= 0 || start + length > text.size()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The background, selection and focus as usual, without the text.
  item.text.clear();
  QStyle* style = item.widget ? item.widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);
  const QRect area =
      style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget).adjusted(3, 0, -3, 0);

  const QString before = text.left(start);
  const QString hit = text.mid(start, length);
  const QString after = text.mid(start + length);
  const QFontMetrics metrics(item.font);
  const int beforeWidth = metrics.horizontalAdvance(before);
  const int hitWidth = metrics.horizontalAdvance(hit);
  const int textWidth = beforeWidth + hitWidth + metrics.horizontalAdvance(after);
  // x starts left of the text area by the shift, so text before the area's left edge is drawn but
  // then cut by the clip set below.
  int x = area.left() - Shift(textWidth, beforeWidth, hitWidth, area.width());

  const bool selected = (item.state & QStyle::State_Selected) != 0;
  const QPalette::ColorGroup group =
      (item.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
  const QColor textColour =
      item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
  painter->save();
  // The clip keeps the shifted pieces inside the 3-pixel-inset text area and off the neighbouring
  // cells.
  painter->setClipRect(area);
  painter->setFont(item.font);
  const auto draw = [&](const QString& piece, const QColor& colour) {
    const int width = metrics.horizontalAdvance(piece);
    painter->setPen(colour);
    painter->drawText(QRect(x, area.top(), width, area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece);
    x += width;
  };
  draw(before, textColour);
  draw(hit, selected ? textColour : kHitColour);
  draw(after, textColour);
  painter->restore();
}
