// The reader program: morvane [--data DIR] [--no-splash] [--verbose] [--timing]
// (readerargs.h; --help and --version print and end before Qt starts).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <QApplication>

#include "app/book.h"
#include "app/buildinfo.h"
#include "app/readerargs.h"
#include "app/quietstart.h"
#include "app/quitonsignal.h"
#include "support/timing.h"

int main(int argc, char* argv[]) {
  const ReaderArgumentCheck check =
      CheckReaderArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (check.action) {
    case ReaderArgumentAction::help:
      std::fputs(ReaderUsage().c_str(), stdout);
      return 0;
    case ReaderArgumentAction::version:
      std::printf("morvane %s\n", ProgramVersion().toUtf8().constData());
      return 0;
    case ReaderArgumentAction::usageError:
      std::fprintf(stderr, "morvane: %s\n%s", check.error.c_str(), ReaderUsage().c_str());
      return 2;
    case ReaderArgumentAction::run:
      break;
  }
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
