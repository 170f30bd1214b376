// The reader program: morvane [--data DIR] [--no-splash] [--verbose] [--timing]
#include <cstdlib>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QApplication>

#include "app/book.h"
#include "app/quietstart.h"
#include "app/quitonsignal.h"
#include "support/timing.h"

int main(int argc, char* argv[]) {
  CTiming::Begin("start");
  // Qt WebEngine refuses to start its sandbox for the superuser.
#ifndef _WIN32
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
#endif
  PrepareLogging(WantsVerbose(argc, argv));
  // Qt WebEngine shares its graphics contexts with the widgets.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QuitOnTerminationSignals();
  int result = 1;
  {
    CBookApp book;
    if (book.InitInstance(QApplication::arguments())) {
      result = QApplication::exec();
      book.ExitInstance();
    }
  }
  return result;
}
