/*
 * Gives the slider's window brush an artwork picture and turns on auto-fill so the brush is
 * painted; a missing picture changes nothing.
 */
#include "controls/xsliderctrl.h"

#include <QPalette>

#include "resources/artwork.h"

CXSliderCtrl::CXSliderCtrl(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void CXSliderCtrl::SetBackgroundBitmap(int bitmap) {
  const QPixmap picture = ArtworkPixmap(bitmap);
  if (picture.isNull()) return;
  QPalette colours = palette();
  colours.setBrush(QPalette::Window, QBrush(picture));
  setPalette(colours);
  setAutoFillBackground(true);
}
