/*
 * Shows a message in a modal box captioned with the application title, or hands it elsewhere. Each
 * call checks in a fixed order: while silenced the message is dropped; otherwise a non-empty hook
 * gets the text; only then does the before-callback run and the box open. The hook and the
 * before-callback live in function-local statics and stay until replaced.
 */
#include "support/messagebox.h"

#include <QMessageBox>
#include <QPushButton>

#include "support/titles.h"

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
std::function<void()>& Before() {
  static std::function<void()> before;
  return before;
}
bool silenced = false;
bool actionAnswer = false;
}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  if (silenced) return;
  if (Hook()) {
    Hook()(text);
    return;
  }
  if (Before()) Before()();
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent);
  box.exec();
}

bool ShowMessageWithAction(QWidget* parent, const QString& text, const QString& action) {
  if (silenced) return false;
  if (Hook()) {
    Hook()(text);
    return actionAnswer;
  }
  if (Before()) Before()();
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::NoButton,
                  parent);
  QPushButton* choose = box.addButton(action, QMessageBox::AcceptRole);
  box.addButton(QStringLiteral("閉じる"), QMessageBox::RejectRole);
  // The action button is the default, so Enter chooses it.
  box.setDefaultButton(choose);
  box.exec();
  // Any other way of closing the box (the close button, Escape) leaves a clicked button other than
  // choose, so the answer is false.
  return box.clickedButton() == choose;
}

void SetActionAnswer(bool choose) { actionAnswer = choose; }

void SetBeforeMessage(std::function<void()> before) { Before() = std::move(before); }

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void SetMessagesSilenced(bool value) { silenced = value; }
