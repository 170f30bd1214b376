// Step timings of the reader, printed to stderr when it runs with --timing:
//
//   timing: <span>: <step> <ms since the span began> ms
//
// A span begins with a user action (start, search, hit page, catalog page);
// its steps are marked where the work happens. MarkNextPaint marks the first
// paint of a widget (or of any widget inside it) after the call, which is
// when the user sees the result; for the reading view it is armed when the
// page has loaded. Core-only, so that window-free code can mark steps too.
// Without --timing nothing is printed and no event is
// watched.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>

class CTiming : public QObject {
 public:
  static void Enable() {
    State& s = Get();
    s.enabled = true;
    if (!s.watcher) {
      s.watcher = new CTiming;
      QCoreApplication::instance()->installEventFilter(s.watcher);
    }
  }
  static bool Enabled() { return Get().enabled; }

  static void Begin(const char* span) {
    State& s = Get();
    s.span = span;
    s.clock.start();
    s.paintTarget = nullptr;
  }
  static void Mark(const char* step) {
    State& s = Get();
    if (!s.enabled || !s.clock.isValid()) return;
    const double ms = s.clock.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "timing: %s: %s %.1f ms\n", s.span, step, ms);
    std::fflush(stderr);
    s.marks.push_back({std::string(s.span) + ": " + step, ms});
  }
  // Every mark so far as ("span: step", ms), for benchmarks.
  struct Entry {
    std::string name;
    double ms;
  };
  static std::vector<Entry>& Marks() { return Get().marks; }
  static void MarkNextPaint(QObject* widget, const char* step) {
    State& s = Get();
    if (!s.enabled) return;
    s.paintTarget = widget;
    s.paintStep = step;
  }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    State& s = Get();
    if (event->type() == QEvent::Paint && s.paintTarget) {
      for (QObject* up = target; up != nullptr; up = up->parent()) {
        if (up == s.paintTarget) {
          s.paintTarget = nullptr;
          Mark(s.paintStep);
          break;
        }
      }
    }
    return false;
  }

 private:
  struct State {
    bool enabled = false;
    const char* span = "";
    const char* paintStep = "";
    QElapsedTimer clock;
    QPointer<QObject> paintTarget;
    CTiming* watcher = nullptr;
    std::vector<Entry> marks;
  };
  static State& Get() {
    static State state;
    return state;
  }
};
