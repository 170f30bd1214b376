// reader_search_screenshot: starts the reader on a collection (no splash),
// sets the search range to the largest category, opens the search tab,
// searches a keyword, opens the first result with its
// hits marked, saves a picture of the main window and prints how long the
// searches and the result page took, the longest of a set of everyday
// queries included:
//   reader_search_screenshot --data DIR [--out FILE] [--keyword TEXT]
//                            [--distribution-out FILE] [--range-out FILE]
// --distribution-out also pictures the 分布 window of the search;
// --range-out the search page after the same search inside a volume that
// holds nothing while the whole collection has hits (the summary's second
// line with the whole collection's count and "全体で検索").
#include <algorithm>
#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include "app/book.h"
#include "app/mainfrm.h"
#include "support/messagebox.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "resources/commands.h"
#include "views/bookview.h"
#include "views/distributionview.h"
#include "views/leftform.h"

namespace {

// Everyday queries: single common characters, phrases, several terms with
// "and" and "or", wildcards.
const char16_t* const kQueries[] = {
    u"之",        u"不",    u"人",    u"明月",      u"春風",        u"天下",     u"子曰",
    u"君子 小人", u"山*水", u"不?不", u"明月 清風", u"風 花 雪 月", u"人*人*人", u"白日依山盡"};

// Runs one search through the search button; milliseconds until it returned.
qint64 TimedSearch(CLeftForm* form, const QString& keyword, bool orMode) {
  form->KeywordField()->setText(keyword);
  static_cast<QRadioButton*>(form->Control(orMode ? 1020 : 1019))->setChecked(true);
  QElapsedTimer clock;
  clock.start();
  static_cast<QPushButton*>(form->Control(1011))->click();
  return clock.elapsed();
}

}  // namespace

int main(int argc, char* argv[]) {
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption data("data", "collection folder", "folder");
  const QCommandLineOption out("out", "picture to write", "file");
  const QCommandLineOption keyword("keyword", "keyword of the pictured search", "text",
                                   QStringLiteral("明月"));
  const QCommandLineOption distributionOut("distribution-out", "picture of the 分布 window",
                                            "file");
  const QCommandLineOption rangeOut("range-out", "picture of an empty ranged search", "file");
  parser.addOptions({data, out, keyword, distributionOut, rangeOut});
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
  // Search the largest category, as a reader would search a whole section.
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

  qint64 slowest = 0;
  QString slowestQuery;
  for (const char16_t* query : kQueries) {
    for (bool orMode : {false, true}) {
      const QString text = QString::fromUtf16(query);
      const qint64 took = TimedSearch(form, text, orMode);
      if (took >= slowest) {
        slowest = took;
        slowestQuery = text + (orMode ? " (or)" : " (and)");
      }
    }
  }

  const qint64 pictured = TimedSearch(form, parser.value(keyword), false);
  QSignalSpy loaded(frame->m_bookView, &QWebEngineView::loadFinished);
  QElapsedTimer clock;
  clock.start();
  qint64 composed = -1;
  if (form->ResultList()->RowCount() > 0) {
    // The row with the most hits, to show the current one among them.
    int row = 0;
    int most = 0;
    const auto& results = form->Search().results;
    for (int i = 0; i < form->ResultList()->RowCount() && static_cast<size_t>(i) < results.size();
         ++i) {
      if (results[static_cast<size_t>(i)].hits > most) {
        most = results[static_cast<size_t>(i)].hits;
        row = i;
      }
    }
    form->ResultList()->SelectRow(row);
    composed = clock.elapsed();
    while (loaded.isEmpty() && clock.elapsed() < 30000) QTest::qWait(20);
  }
  const qint64 pageShown = clock.elapsed();
  QTest::qWait(300);
  // One step on to the second hit, as F3 does: it gets the current hit's look
  // and the count beside the page box follows.
  if (frame->IsCommandEnabled(cmd::kNextHit)) frame->OnCommand(cmd::kNextHit);
  QTest::qWait(700);  // let the page paint once more

  if (parser.isSet(out) && !frame->grab().save(parser.value(out))) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(parser.value(out)));
    return 1;
  }
  if (parser.isSet(distributionOut)) {
    form->ShowDistribution();
    QWidget* window = form->DistributionWindow();
    window->resize(900, 640);
    QTest::qWait(700);
    if (!window->grab().save(parser.value(distributionOut))) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(parser.value(distributionOut)));
      return 1;
    }
    window->close();
  }
  if (parser.isSet(rangeOut)) {
    // The first volume that holds none of the keyword's hits.
    bool found = false;
    for (int i = 1; i < form->Catalog().NextRecord() && !found; ++i) {
      if (form->Catalog().Records()[static_cast<size_t>(i)].level != 3) continue;
      form->SelectTreeItem(i);
      form->Tabs()->setCurrentIndex(1);
      TimedSearch(form, parser.value(keyword), false);
      found = form->Search().results.empty() && form->WholeSearchButton()->isVisible();
    }
    QTest::qWait(500);
    if (!found || !form->grab().save(parser.value(rangeOut))) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(parser.value(rangeOut)));
      return 1;
    }
  }
  std::printf("slowest of %zu everyday searches: %lld ms (%s)\n", std::size(kQueries) * 2,
              static_cast<long long>(slowest), qPrintable(slowestQuery));
  std::printf("search \"%s\": %lld ms, %s\n", qPrintable(parser.value(keyword)),
              static_cast<long long>(pictured),
              qPrintable(static_cast<QLabel*>(form->Control(1030))->text()));
  std::printf("result selected to page written: %lld ms, to page loaded: %lld ms\n",
              static_cast<long long>(composed), static_cast<long long>(pageShown));
  book.ExitInstance();
  return 0;
}
