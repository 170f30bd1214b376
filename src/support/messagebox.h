// Messages to the user: a modal message box with an OK button and the
// application title as caption. Tests replace the box by a hook that records
// the text.
#pragma once

#include <functional>

#include <QString>

class QWidget;

using MessageHook = std::function<void(const QString& text)>;

void ShowMessage(QWidget* parent, const QString& text);
// The same box with a second button that offers the way out (for example
// "開く…"): true when the user chose it. With a hook installed the hook
// gets the text and the answer comes from SetActionAnswer (false unless
// set); silenced, it answers false.
bool ShowMessageWithAction(QWidget* parent, const QString& text, const QString& action);
void SetActionAnswer(bool choose);
// Runs before every message box is shown (the splash closes, so that it
// never covers a message).
void SetBeforeMessage(std::function<void()> before);
// A non-empty hook takes every message instead of the box; an empty one
// restores the box.
void SetMessageHook(MessageHook hook);
// While silenced, messages are dropped (neither shown nor given to the
// hook): the start-up without any collection reports the search itself.
void SetMessagesSilenced(bool silenced);
