/*
 * Shows the start-up animation in a full-screen frameless window, with at most one splash tracked
 * in activeSplash. StartSplash creates it and deletes it again when Create cannot load the movie.
 * Afterwards it closes on its timer or through SplashTakesInput, which the application calls for
 * each event. CloseSplash hides it, clears activeSplash, defers deletion and repaints the owner.
 */
#include "app/splash.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMovie>
#include <QScreen>
#include <QTimerEvent>
#include <QVBoxLayout>

bool CSplashWnd::splashAllowed = true;
CSplashWnd* CSplashWnd::activeSplash = nullptr;
QString CSplashWnd::movieFolder;

CSplashWnd::CSplashWnd(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), owner_(owner) {
  // The splash is deleted only by CloseSplash's deleteLater or StartSplash's delete.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setCursor(Qt::ArrowCursor);
  // The paper colour of the animation, so that it does not stand on black.
  setStyleSheet(QStringLiteral("background-color: #F3E9D2;"));
}

CSplashWnd::~CSplashWnd() {
  if (activeSplash == this) activeSplash = nullptr;
}

bool CSplashWnd::Create() {
  const QString folder =
      movieFolder.isEmpty() ? QCoreApplication::applicationDirPath() : movieFolder;
  const QString path = folder + "/" + QString::fromLatin1(kSplashMovieName);
  if (!QFileInfo::exists(path)) return false;
  movie_ = new QMovie(path, QByteArray(), this);
  if (!movie_->isValid()) return false;

  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) setGeometry(screen->geometry());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  player_ = new QLabel(this);
  player_->setObjectName(QStringLiteral("Flash"));
  player_->setAlignment(Qt::AlignCenter);
  player_->setMovie(movie_);
  layout->addWidget(player_);
  // timerId_ stays 0 when Create returns early, so CloseSplash kills a timer only when one was
  // started.
  timerId_ = startTimer(kSplashTimeout);
  movie_->start();
  return true;
}

void CSplashWnd::CloseSplash() {
  if (movie_) movie_->stop();
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  hide();
  if (activeSplash == this) activeSplash = nullptr;
  QWidget* owner = owner_;
  deleteLater();
  if (owner) owner->repaint();
}

void CSplashWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) CloseSplash();
}

void StartSplash(QWidget* owner) {
  if (!CSplashWnd::splashAllowed || CSplashWnd::activeSplash != nullptr) return;
  auto* splash = new CSplashWnd(owner);
  CSplashWnd::activeSplash = splash;
  // Create fails when the file is missing or is not a valid movie; the destructor then clears
  // activeSplash.
  if (!splash->Create()) {
    delete splash;  // sets activeSplash back to null
    return;
  }
  splash->showFullScreen();
  splash->repaint();
}

bool SplashTakesInput(QEvent* event) {
  if (CSplashWnd::activeSplash == nullptr) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
      break;
    default:
      return false;
  }
  // The press that closes the splash is consumed, so it does not also act on the window below.
  CSplashWnd::activeSplash->CloseSplash();
  return true;
}
