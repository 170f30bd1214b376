/*
 * Draws the button from one of four equal-width pictures in a strip, chosen by the enabled,
 * pressed and hover state. hover_ follows the enter and leave events, and each change calls update
 * so that paintEvent draws the new picture.
 */
#include "controls/tooltipresourcebutton.h"

#include <QEnterEvent>
#include <QPainter>

#include "resources/artwork.h"

CToolTipResourceButton::CToolTipResourceButton(QWidget* parent) : CToolTipButton(parent) {}

CToolTipResourceButton::CToolTipResourceButton(const QString& text, QWidget* parent)
    : CToolTipButton(text, parent) {}

bool CToolTipResourceButton::LoadStateBitmap(int bitmap) {
  SetStateBitmap(ArtworkPixmap(bitmap));
  return true;
}

void CToolTipResourceButton::SetStateBitmap(const QPixmap& strip) {
  strip_ = strip;
  // Example: a 96×24 strip gives 24×24 states. A strip narrower than 4 pixels gives width 0, so
  // there is no resize, and paintEvent draws the face only.
  stateWidth_ = strip.width() / 4;
  stateHeight_ = strip.height();
  if (stateWidth_ > 0 && stateHeight_ > 0) resize(stateWidth_, stateHeight_);
  update();
}

int CToolTipResourceButton::StatePicture(bool enabled, bool pressed, bool hover) {
  if (!enabled) return 3;
  if (pressed) return 1;
  if (hover) return 2;
  return 0;
}

int CToolTipResourceButton::CurrentStateOffset() const {
  // Disabled wins over pressed; with 24-pixel states, a hovered button draws from x = 48.
  return StatePicture(isEnabled(), isDown(), hover_) * stateWidth_;
}

QSize CToolTipResourceButton::sizeHint() const {
  if (stateWidth_ > 0 && stateHeight_ > 0) return {stateWidth_, stateHeight_};
  return CToolTipButton::sizeHint();
}

void CToolTipResourceButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The face is filled before the picture, so it also shows when there is no strip.
  painter.fillRect(rect(), palette().button());
  if (strip_.isNull() || stateWidth_ <= 0) return;
  painter.drawPixmap(QPoint(0, 0), strip_,
                     QRect(CurrentStateOffset(), 0, stateWidth_, stateHeight_));
}

void CToolTipResourceButton::enterEvent(QEnterEvent* event) {
  hover_ = true;
  update();
  CToolTipButton::enterEvent(event);
}

void CToolTipResourceButton::leaveEvent(QEvent* event) {
  hover_ = false;
  update();
  CToolTipButton::leaveEvent(event);
}
