// Messages to the user: a modal message box with an OK button and the
// application title as caption. Tests replace the box by a hook that records
// the text.
#pragma once

#include <functional>

#include <QString>

class QWidget;

using MessageHook = std::function<void(const QString& text)>;

void ShowMessage(QWidget* parent, const QString& text);
// A non-empty hook takes every message instead of the box; an empty one
// restores the box.
void SetMessageHook(MessageHook hook);
// While silenced, messages are dropped (neither shown nor given to the
// hook): the start-up without any collection reports the search itself.
void SetMessagesSilenced(bool silenced);
