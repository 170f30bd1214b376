// bench_reader_timing: the reader's own latencies, from the timings it marks
// with --timing (src/support/timing.h). Starts the reader on a collection (no
// splash), then repeats: a search for a keyword in the largest category
// (click to list painted), opening a result (click to hit page painted) and
// opening a catalog volume (click to page painted). Then, on a hit page with
// several hits, F3 / Alt+F3 in horizontal and vertical writing and the switch
// between the two (menu item to page painted). Prints the median of every
// step. Run under Xvfb (scripts/bench-reader) or offscreen.
//
//   bench_reader_timing --data DIR [--keyword TEXT] [--runs N]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/book.h"
#include "app/mainfrm.h"
#include "support/timing.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "resources/commands.h"
#include "support/messagebox.h"
#include "views/bookview.h"
#include "views/leftform.h"

namespace {

// Waits until a mark named name has been made since the marks held `from`
// entries; false after timeoutMs.
bool WaitForMark(size_t from, const std::string& name, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < timeoutMs) {
    const auto& marks = CTiming::Marks();
    for (size_t i = from; i < marks.size(); ++i) {
      if (marks[i].name == name) return true;
    }
    QTest::qWait(5);
  }
  return false;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  CTiming::Begin("start");
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  QCommandLineParser parser;
  const QCommandLineOption data("data", "collection folder", "folder");
  const QCommandLineOption keyword("keyword", "2-character keyword searched", "text",
                                   QStringLiteral("江南"));
  const QCommandLineOption runs("runs", "repetitions", "n", QStringLiteral("9"));
  parser.addOptions({data, keyword, runs});
  parser.process(application);
  SetMessageHook(
      [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); });

  CBookApp book;
  if (!book.InitInstance({"morvane", "--data", parser.value(data), "--no-splash", "--timing"}))
    return 1;
  CMainFrame* frame = book.MainFrame();
  if (!QTest::qWaitForWindowExposed(frame, 30000)) return 1;
  frame->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
  QTest::qWait(500);
  CLeftForm* form = frame->m_leftForm;

  // The largest category as the range; two volumes to alternate between.
  int range = 0;
  std::vector<int> volumes;
  for (int i = 1; i < form->Catalog().NextRecord(); ++i) {
    const CatalogRecord& record = form->Catalog().Records()[static_cast<size_t>(i)];
    if (record.level == 1 &&
        (range == 0 ||
         record.docNo > form->Catalog().Records()[static_cast<size_t>(range)].docNo)) {
      range = i;
    }
    if (record.level == 3 && volumes.size() < 2) volumes.push_back(i);
  }

  const int n = std::max(1, parser.value(runs).toInt());
  for (int r = 0; r < n; ++r) {
    form->Tabs()->setCurrentIndex(0);
    size_t from = CTiming::Marks().size();
    if (!volumes.empty()) {
      form->SelectTreeItem(volumes[static_cast<size_t>(r) % volumes.size()]);
      if (!WaitForMark(from, "catalog page: painted", 10000))
        std::fprintf(stderr, "catalog page not painted\n");
    }
    QTest::qWait(100);
    form->SelectTreeItem(range);
    form->Tabs()->setCurrentIndex(1);
    form->KeywordField()->setText(parser.value(keyword));
    static_cast<QRadioButton*>(form->Control(1019))->setChecked(true);
    from = CTiming::Marks().size();
    static_cast<QPushButton*>(form->Control(1011))->click();
    if (!WaitForMark(from, "search: list painted", 5000))
      std::fprintf(stderr, "list not painted\n");
    QTest::qWait(100);
    if (form->ResultList()->RowCount() > 0) {
      from = CTiming::Marks().size();
      form->ResultList()->SelectRow(r % form->ResultList()->RowCount());
      if (!WaitForMark(from, "hit page: painted", 10000))
        std::fprintf(stderr, "hit page not painted\n");
    }
    QTest::qWait(100);
  }

  std::map<std::string, std::vector<double>> steps;
  std::vector<std::string> order;
  for (const CTiming::Entry& mark : CTiming::Marks()) {
    if (!steps.count(mark.name)) order.push_back(mark.name);
    steps[mark.name].push_back(mark.ms);
  }

  // The reading modes, on the result with the most hits among the first ten.
  auto take = [&](size_t from, const std::string& name, const std::string& label) {
    if (!WaitForMark(from, name, 10000)) {
      std::fprintf(stderr, "%s not marked\n", label.c_str());
      return;
    }
    const auto& marks = CTiming::Marks();
    for (size_t i = from; i < marks.size(); ++i) {
      if (marks[i].name != name) continue;
      if (!steps.count(label)) order.push_back(label);
      steps[label].push_back(marks[i].ms);
      return;
    }
  };
  CReaderState& state = form->State();
  int best = -1;
  int bestHits = 0;
  for (int row = 0; row < std::min(10, form->ResultList()->RowCount()); ++row) {
    const size_t from = CTiming::Marks().size();
    form->ResultList()->SelectRow(row);
    WaitForMark(from, "hit page: painted", 10000);
    if (state.HitsOnPage() > bestHits) {
      best = row;
      bestHits = state.HitsOnPage();
    }
  }
  QAction* vertical = frame->VerticalAction();
  if (best >= 0 && bestHits >= 2 && vertical != nullptr) {
    size_t from = CTiming::Marks().size();
    form->ResultList()->SelectRow(best);
    WaitForMark(from, "hit page: painted", 10000);
    QTest::qWait(300);
    std::printf("Reading modes on a hit page with %d hits\n\n", bestHits);
    auto step = [&](const std::string& label) {
      const size_t at = CTiming::Marks().size();
      frame->OnCommand(state.CanNextHit() ? cmd::kNextHit : cmd::kPreviousHit);
      take(at, "hit step: painted", label);
      QTest::qWait(100);
    };
    for (int r = 0; r < n; ++r) {
      step("horizontal F3 / Alt+F3: painted");
      from = CTiming::Marks().size();
      vertical->trigger();
      take(from, "reading mode: painted", "switch to vertical: painted");
      QTest::qWait(100);
      step("vertical F3 / Alt+F3: painted");
      from = CTiming::Marks().size();
      vertical->trigger();
      take(from, "reading mode: painted", "switch to horizontal: painted");
      QTest::qWait(100);
    }
  } else {
    std::fprintf(stderr,
                 "no result page with two hits among the first ten: reading modes not measured "
                 "(try --keyword 月)\n");
  }
  std::printf("| Step (ms from the user's action) | Median ms | Runs |\n|---|---|---|\n");
  for (const std::string& name : order) {
    std::printf("| %s | %.1f | %zu |\n", name.c_str(), Median(steps[name]), steps[name].size());
  }
  book.ExitInstance();
  return 0;
}
