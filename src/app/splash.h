// The start-up splash: a window covering the whole screen in the paper
// colour of the program's start-up animation "main.gif" (the program's
// title, and how to close the splash), which it plays in its middle while
// the main frame is created behind it. It closes 5 seconds after it was
// created (long enough to be seen, short enough not to stand in the way),
// on the first key or mouse button press anywhere in the program, which is
// consumed, and before any message box is shown. No animation file, or a start with
// --no-splash, means no splash.
#pragma once

#include <QString>
#include <QWidget>

class QEvent;
class QLabel;
class QMovie;

inline constexpr int kSplashTimeout = 5000;  // milliseconds
inline constexpr char kSplashMovieName[] = "main.gif";

class CSplashWnd : public QWidget {
  Q_OBJECT

 public:
  // Whether a splash may be shown; set once at start-up.
  static bool splashAllowed;
  // The splash shown now, or null; at most one exists.
  static CSplashWnd* activeSplash;
  // The folder the animation is read from (the program folder).
  static QString movieFolder;

  explicit CSplashWnd(QWidget* owner);
  ~CSplashWnd() override;

  // Loads and plays the animation over the whole screen; false when it
  // cannot be played.
  bool Create();
  // Stops the animation, destroys the splash and repaints the owner at once.
  void CloseSplash();
  QMovie* Movie() const { return movie_; }

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  QWidget* owner_ = nullptr;
  QLabel* player_ = nullptr;
  QMovie* movie_ = nullptr;
  int timerId_ = 0;
};

// Creates and shows the splash when splashAllowed and none is shown.
void StartSplash(QWidget* owner);
// The application's first input check: true when the event was a key or
// mouse button press that closed the splash (the event is then consumed).
bool SplashTakesInput(QEvent* event);
