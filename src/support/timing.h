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
#include <map>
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
    s.spanClocks[span] = s.clock;
    s.paintTarget = nullptr;
  }
  // A step of the span begun last.
  static void Mark(const char* step) {
    State& s = Get();
    Print(s.span, step, s.clock);
  }
  // A step of a span that another one may have followed meanwhile (the
  // start goes on while the remembered page opens); nothing when the span
  // was never begun.
  static void MarkIn(const char* span, const char* step) {
    State& s = Get();
    const auto found = s.spanClocks.find(span);
    if (found != s.spanClocks.end()) Print(span, step, found->second);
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
  static void Print(const char* span, const char* step, const QElapsedTimer& clock) {
    State& s = Get();
    if (!s.enabled || !clock.isValid()) return;
    const double ms = clock.nsecsElapsed() / 1e6;
    std::fprintf(stderr, "timing: %s: %s %.1f ms\n", span, step, ms);
    std::fflush(stderr);
    s.marks.push_back({std::string(span) + ": " + step, ms});
  }

  struct State {
    bool enabled = false;
    const char* span = "";
    const char* paintStep = "";
    QElapsedTimer clock;
    std::map<std::string, QElapsedTimer> spanClocks;  // the last begin of each span
    QPointer<QObject> paintTarget;
    CTiming* watcher = nullptr;
    std::vector<Entry> marks;
  };
  static State& Get() {
    static State state;
    return state;
  }
};
