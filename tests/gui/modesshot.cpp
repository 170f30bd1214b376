// reader_modes_screenshot: starts the reader on a collection (no splash),
// searches a keyword in the largest category and saves pictures of the main
// window in the reading modes: an odd and an even result page in vertical
// writing with their hits marked (one F3 step on, so that the current hit
// shows), and the odd one again horizontal with the punctuation hidden.
//   reader_modes_screenshot --data DIR --outdir DIR [--keyword TEXT]
// writes screenshot-vertical-odd-page.png, screenshot-vertical-even-page.png
// and screenshot-punctuation-hidden.png into the folder. The settings go to a
// folder of this run only.
#include <cstdio>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/book.h"
#include "app/mainfrm.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "resources/commands.h"
#include "support/messagebox.h"
#include "views/bookview.h"
#include "views/leftform.h"

namespace {

// The row of the given page parity with the most hits, or -1.
int RowOfParity(const CLeftForm& form, int parity) {
  int row = -1;
  int most = 0;
  const auto& results = form.Search().results;
  for (size_t i = 0; i < results.size() && static_cast<int>(i) < form.ResultList()->RowCount();
       ++i) {
    if (results[i].pageNumber % 2 == parity && results[i].hits > most) {
      most = results[i].hits;
      row = static_cast<int>(i);
    }
  }
  return row;
}

bool ShowRow(CMainFrame* frame, int row) {
  QSignalSpy loaded(frame->m_bookView, &QWebEngineView::loadFinished);
  frame->m_leftForm->ResultList()->SelectRow(row);
  if (loaded.isEmpty() && !loaded.wait(30000)) return false;
  QTest::qWait(300);
  if (frame->IsCommandEnabled(cmd::kNextHit)) frame->OnCommand(cmd::kNextHit);
  QTest::qWait(700);  // let the page paint once more
  return true;
}

bool Save(CMainFrame* frame, const QString& path) {
  if (frame->grab().save(path)) {
    std::printf("wrote %s\n", qPrintable(path));
    return true;
  }
  std::fprintf(stderr, "could not write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QTemporaryDir settingsFolder;
  qputenv("XDG_CONFIG_HOME", settingsFolder.path().toLocal8Bit());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption data("data", "collection folder", "folder");
  const QCommandLineOption outdir("outdir", "folder of the pictures", "folder", "docs");
  const QCommandLineOption keyword("keyword", "keyword of the pictured search", "text",
                                   QStringLiteral("明月"));
  parser.addOptions({data, outdir, keyword});
  parser.process(application);
  SetMessageHook(
      [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

  CBookApp book;
  if (!book.InitInstance({"morvane", "--data", parser.value(data), "--no-splash"})) return 1;
  CMainFrame* frame = book.MainFrame();
  if (!QTest::qWaitForWindowExposed(frame, 30000)) return 1;
  // Without a window manager nothing maximizes the window: fill the screen.
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  QTest::qWait(200);
  CLeftForm* form = frame->m_leftForm;
  int range = 0;
  for (int i = 1; i < form->Catalog().NextRecord(); ++i) {
    const CatalogRecord& record = form->Catalog().Records()[static_cast<size_t>(i)];
    if (record.level == 1 &&
        (range == 0 ||
         record.docNo > form->Catalog().Records()[static_cast<size_t>(range)].docNo)) {
      range = i;
    }
  }
  form->SelectTreeItem(range);
  form->Tabs()->setCurrentIndex(1);
  form->KeywordField()->setText(parser.value(keyword));
  static_cast<QRadioButton*>(form->Control(1019))->setChecked(true);
  static_cast<QPushButton*>(form->Control(1011))->click();
  const int odd = RowOfParity(*form, 1);
  const int even = RowOfParity(*form, 0);
  if (odd < 0 || even < 0) {
    std::fprintf(stderr, "no odd and even result pages for %s\n",
                 qPrintable(parser.value(keyword)));
    return 1;
  }
  const QDir folder(parser.value(outdir));
  frame->VerticalAction()->trigger();
  if (!ShowRow(frame, odd) || !Save(frame, folder.filePath("screenshot-vertical-odd-page.png")))
    return 1;
  if (!ShowRow(frame, even) || !Save(frame, folder.filePath("screenshot-vertical-even-page.png")))
    return 1;
  frame->VerticalAction()->trigger();
  frame->PunctuationAction()->trigger();
  if (!ShowRow(frame, odd) || !Save(frame, folder.filePath("screenshot-punctuation-hidden.png")))
    return 1;
  book.ExitInstance();
  return 0;
}
