/*
 * Gives the edit's base and window brushes an artwork picture and drops the frame; a missing
 * picture leaves the edit as it was.
 */
#include "controls/xedit.h"

#include <QPalette>

#include "resources/artwork.h"

CXEdit::CXEdit(QWidget* parent) : QLineEdit(parent) {}

void CXEdit::SetBackgroundBitmap(int bitmap) {
  const QPixmap picture = ArtworkPixmap(bitmap);
  if (picture.isNull()) return;
  QPalette colours = palette();
  colours.setBrush(QPalette::Base, QBrush(picture));
  colours.setBrush(QPalette::Window, QBrush(picture));
  setPalette(colours);
  setFrame(false);
}
