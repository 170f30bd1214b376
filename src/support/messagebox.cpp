#include "support/messagebox.h"

#include <QMessageBox>

#include "support/titles.h"

namespace {
MessageHook& Hook() {
  static MessageHook hook;
  return hook;
}
bool silenced = false;
}  // namespace

void ShowMessage(QWidget* parent, const QString& text) {
  if (silenced) return;
  if (Hook()) {
    Hook()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kAppTitle), text, QMessageBox::Ok, parent);
  box.exec();
}

void SetMessageHook(MessageHook hook) { Hook() = std::move(hook); }

void SetMessagesSilenced(bool value) { silenced = value; }
