/*
 * Keeps the tip text apart from whether the tip is on, so the tip can be switched off and on
 * again; event() swallows tool tip requests while it is off.
 */
#include "controls/tooltipbutton.h"

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>

CToolTipButton::CToolTipButton(QWidget* parent) : QPushButton(parent) {}

CToolTipButton::CToolTipButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void CToolTipButton::SetButtonTip(const QString& text, bool activate) {
  if (text.isNull()) return;
  hasTip_ = true;
  tipText_ = text;
  tipActive_ = activate;
  // Switching off clears the widget's tool tip but keeps tipText_.
  setToolTip(activate ? text : QString());
}

bool CToolTipButton::event(QEvent* event) {
  // A switched-off tip shows nothing, also not a tip left from before.
  if (event->type() == QEvent::ToolTip && !TipActive()) {
    QToolTip::hideText();
    event->ignore();
    return true;
  }
  return QPushButton::event(event);
}
