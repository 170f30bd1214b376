// reader_screenshot: starts the reader on a collection as the program does
// (no splash), opens a volume, waits until its page is shown, saves a picture
// of the main window and prints what start-up took:
//   reader_screenshot --data DIR --out FILE [--volume N] [--page P]
// N is the position of the volume among the catalog's volumes (1 = first);
// P a page number of that volume (its first page when not given). The
// reader's settings go to a folder of this run only, so that neither the
// user's remembered place shows nor the picture's place is remembered.
#include <cstdio>
#include <cstring>

#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QImageReader>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/aboutdlg.h"
#include "app/book.h"
#include "app/mainfrm.h"
#include "support/messagebox.h"
#include "views/bookview.h"
#include "views/leftform.h"
#include "views/readerstate.h"

namespace {

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Milliseconds since the process started (Linux: /proc), or -1.
long long SinceProcessStart() {
  std::FILE* stat = std::fopen("/proc/self/stat", "r");
  std::FILE* uptime = std::fopen("/proc/uptime", "r");
  long long result = -1;
  unsigned long long startTicks = 0;
  double upSeconds = 0;
  if (stat && uptime && std::fscanf(uptime, "%lf", &upSeconds) == 1) {
    // Field 22 is the start time in clock ticks after boot; the command
    // name (field 2) may hold spaces, so read on from its closing bracket.
    char line[1024];
    if (std::fgets(line, sizeof line, stat)) {
      const char* p = std::strrchr(line, ')');
      int field = 2;
      while (p && *p && field < 22) {
        if (*p == ' ') ++field;
        ++p;
      }
      if (p && std::sscanf(p, "%llu", &startTicks) == 1) {
        result =
            static_cast<long long>(upSeconds * 1000.0 - startTicks * 1000.0 / sysconf(_SC_CLK_TCK));
      }
    }
  }
  if (stat) std::fclose(stat);
  if (uptime) std::fclose(uptime);
  return result;
}

int VolumeRecord(const CCatalog& catalog, int position) {
  int seen = 0;
  for (int i = 1; i < catalog.NextRecord(); ++i) {
    if (catalog.Records()[i].level == 3 && ++seen == position) return i;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  QElapsedTimer clock;
  clock.start();
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QTemporaryDir settingsFolder;
  qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption data("data", "collection folder", "folder");
  const QCommandLineOption out("out", "picture to write", "file");
  const QCommandLineOption volume("volume", "volume to open", "n", "1");
  const QCommandLineOption page("page", "page of the volume to show", "p");
  const QCommandLineOption about("about", "also a picture of the about box", "file");
  const QCommandLineOption splash("splash", "also the last picture of the splash animation",
                                  "file");
  parser.addOptions({data, out, volume, page, about, splash});
  parser.process(application);
  SetMessageHook(
      [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

  CBookApp book;
  if (!book.InitInstance({"morvane", "--data", parser.value(data), "--no-splash"})) return 1;
  CMainFrame* frame = book.MainFrame();
  if (!QTest::qWaitForWindowExposed(frame, 30000)) return 1;
  // Without a window manager nothing maximizes the window: fill the screen.
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  const qint64 catalogShown = clock.elapsed();
  const long long catalogShownSinceExec = SinceProcessStart();

  CLeftForm* form = frame->m_leftForm;
  const int record = VolumeRecord(form->Catalog(), parser.value(volume).toInt());
  QSignalSpy loaded(frame->m_bookView, &QWebEngineView::loadFinished);
  QElapsedTimer pageClock;
  pageClock.start();
  if (QTreeWidgetItem* item = form->TreeItem(record)) {
    for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) up->setExpanded(true);
    form->SelectTreeItem(record);
    form->Tree()->scrollToItem(item);
  }
  while (loaded.isEmpty() && pageClock.elapsed() < 30000) QTest::qWait(20);
  const qint64 pageShown = pageClock.elapsed();
  if (parser.isSet(page)) {
    loaded.clear();
    form->State().OpenPage(record, parser.value(page).toInt());
    while (loaded.isEmpty() && pageClock.elapsed() < 60000) QTest::qWait(20);
  }
  QTest::qWait(500);  // let the page paint once more

  if (parser.isSet(out) && !frame->grab().save(parser.value(out))) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(parser.value(out)));
    return 1;
  }
  if (parser.isSet(about)) {
    CAboutDlg box(frame);
    box.show();
    QTest::qWait(200);
    if (!box.grab().save(parser.value(about))) return 1;
  }
  if (parser.isSet(splash)) {
    QImageReader movie(QStringLiteral(MORVANE_SOURCE_DIR "/src/resources/art/main.gif"));
    QImage last;
    for (QImage frameImage; movie.read(&frameImage);) last = frameImage;
    if (last.isNull() || !last.save(parser.value(splash))) return 1;
  }
  std::printf("records in catalog: %d\n", form->Catalog().NextRecord() - 1);
  std::printf("start to catalog shown: %lld ms (%lld ms from process start)\n",
              static_cast<long long>(catalogShown), catalogShownSinceExec);
  std::printf("volume selected to page loaded: %lld ms\n", static_cast<long long>(pageShown));
  std::printf("main process peak memory: %ld MB\n", PeakKilobytes() / 1024);
  book.ExitInstance();
  return 0;
}
