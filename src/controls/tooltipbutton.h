// CToolTipButton: a push button with a tool tip of its own. The tip is made
// on first use; it can be switched off and on again without losing its text.
#pragma once

#include <QPushButton>
#include <QString>

class CToolTipButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CToolTipButton(QWidget* parent = nullptr);
  explicit CToolTipButton(const QString& text, QWidget* parent = nullptr);

  // Sets the tip's text and switches the tip on or off. A null text (a
  // default-constructed QString) does nothing.
  void SetButtonTip(const QString& text, bool activate = true);

  bool HasTip() const { return hasTip_; }
  bool TipActive() const { return hasTip_ && tipActive_; }
  QString TipText() const { return tipText_; }

 protected:
  bool event(QEvent* event) override;

 private:
  bool hasTip_ = false;
  bool tipActive_ = false;
  QString tipText_;
};
