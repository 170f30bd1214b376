// CToolTipResourceButton: a CToolTipButton that draws itself from one bitmap
// holding four state pictures side by side, in this order: normal, pressed,
// under the mouse, disabled. The button takes the size of one picture.
#pragma once

#include <QPixmap>

#include "controls/tooltipbutton.h"

class CToolTipResourceButton : public CToolTipButton {
  Q_OBJECT

 public:
  explicit CToolTipResourceButton(QWidget* parent = nullptr);
  CToolTipResourceButton(const QString& text, QWidget* parent = nullptr);

  // Loads the state bitmap of a picture number (resources/artwork); one
  // state is a quarter of its width wide and as high as the bitmap. Resizes
  // the button to one state without moving it. Always true; a missing
  // picture leaves the button drawing its face only.
  bool LoadStateBitmap(int bitmap);
  // The same with a picture at hand.
  void SetStateBitmap(const QPixmap& strip);

  // The picture a state shows: 3 disabled, 1 pressed, 2 under the mouse,
  // 0 otherwise (in this order of precedence).
  static int StatePicture(bool enabled, bool pressed, bool hover);
  // The x offset in the strip of the picture drawn now.
  int CurrentStateOffset() const;

  int StateWidth() const { return stateWidth_; }
  int StateHeight() const { return stateHeight_; }
  bool Hover() const { return hover_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QPixmap strip_;
  int stateWidth_ = 0;
  int stateHeight_ = 0;
  bool hover_ = false;
};
