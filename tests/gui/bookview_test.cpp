// The reading view on its own: the location before any page, the copy limit
// of 600 double-byte bytes, select all, the right-click menu and the Ctrl hint.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDateTime>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWheelEvent>

#include <sys/stat.h>

#include "guifixture.h"
#include "views/bookview.h"
#include "views/pagefiles.h"

namespace {

constexpr int kTimeout = 20000;

// The application's message filter as the program installs it.
class ViewFilter : public QObject {
 public:
  explicit ViewFilter(CBookView* view) : view_(view) {}
  bool eventFilter(QObject* target, QEvent* event) override {
    return view_->PreTranslateMessage(target, event);
  }

 private:
  CBookView* view_;
};

QString Repeat(const QString& piece, int times) {
  QString text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

}  // namespace

class BookViewTest : public QObject {
  Q_OBJECT

 private:
  // Shows a page whose whole text is body and selects all of it.
  void ShowAndSelect(const QString& body) {
    const QString path = dir_.filePath("page.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        ("<html><head><meta charset=\"utf-8\"></head><body>" + body + "</body></html>").toUtf8());
    file.close();
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    view_->Navigate2(path);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    view_->SelectAllText();
    QTRY_COMPARE_WITH_TIMEOUT(view_->selectedText(), body, kTimeout);
  }

  // The value of expression, evaluated by our own script world.
  QVariant Evaluate(const QString& expression) {
    QVariant value;
    bool done = false;
    view_->page()->runJavaScript(expression, QWebEngineScript::ApplicationWorld,
                                 [&](const QVariant& result) {
                                   value = result;
                                   done = true;
                                 });
    if (!QTest::qWaitFor([&] { return done; }, kTimeout)) return QStringLiteral("no answer");
    return value;
  }

  QTemporaryDir dir_;
  CBookView* view_ = nullptr;
  std::unique_ptr<ViewFilter> filter_;

 private slots:
  void init() {
    view_ = new CBookView;
    view_->resize(800, 600);
    view_->show();
    view_->OnInitialUpdate();
    filter_ = std::make_unique<ViewFilter>(view_);
    qApp->installEventFilter(filter_.get());
    TakeMessages();
  }

  void cleanup() {
    qApp->removeEventFilter(filter_.get());
    filter_.reset();
    delete view_;
    view_ = nullptr;
  }

  void blankBeforeAnyPage() {
    QCOMPARE(view_->GetLocationURL(), QStringLiteral("about:blank"));
    QVERIFY(!view_->ShowsPage());
    // A right click shows no menu and never reaches the page.
    QTest::mouseClick(view_, Qt::RightButton, {}, QPoint(50, 50));
    QVERIFY(!view_->ContextMenu()->isVisible());
  }

  void copyLimit_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("browserFormats");  // the browser's HTML stays too
    const QString han = QStringLiteral("漢");
    QTest::newRow("250 Chinese characters stay") << Repeat(han, 250) << Repeat(han, 250) << true;
    QTest::newRow("300 Chinese characters stay") << Repeat(han, 300) << Repeat(han, 300) << true;
    QTest::newRow("400 Chinese characters become 300")
        << Repeat(han, 400) << Repeat(han, 300) << false;
    QTest::newRow("700 letters become 600") << Repeat("a", 700) << Repeat("a", 600) << false;
    QTest::newRow("an odd byte never splits a character")
        << "a" + Repeat(han, 400) << "a" + Repeat(han, 299) << false;
  }

  void copyLimit() {
    QFETCH(QString, selection);
    QFETCH(QString, clipboard);
    QFETCH(bool, browserFormats);
    QGuiApplication::clipboard()->clear();
    ShowAndSelect(selection);
    view_->CopySelection();
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), clipboard, kTimeout);
    QCOMPARE(QGuiApplication::clipboard()->mimeData()->hasHtml(), browserFormats);
  }

  void contextMenuOnceAPageIsShown() {
    ShowAndSelect(QStringLiteral("本文"));
    QVERIFY(view_->ShowsPage());
    QWidget* page = view_->focusProxy() ? view_->focusProxy() : view_;
    QTest::mouseClick(page, Qt::RightButton, {}, QPoint(10, 10));
    QMenu* menu = view_->ContextMenu();
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[0]->text(), QStringLiteral("コピー(300字以内に制限しています。)"));
    QCOMPARE(items[1]->text(), QStringLiteral("すべて選択。"));
    QVERIFY(items[0]->isEnabled() && items[1]->isEnabled());
    menu->hide();
  }

  void printsWithoutADialog() {
    ShowAndSelect(QStringLiteral("本文"));
    QPrinter& printer = view_->Printer();
    const QString pdf = dir_.filePath("page.pdf");
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QSignalSpy finished(view_, &QWebEngineView::printFinished);
    view_->PrintPage();
    QVERIFY(view_->IsPrinting());
    QVERIFY(!view_->ExecPrint(printer));  // one job at a time
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kTimeout);
    QVERIFY(finished.first().first().toBool());
    QVERIFY(!view_->IsPrinting());
    QVERIFY(QFileInfo(pdf).size() > 0);
  }

  void savesThePageAsPdfAndReportsAFailure() {
    ShowAndSelect(QStringLiteral("本文"));
    QSignalSpy saved(view_, &CBookView::pdfSaved);
    const QString pdf = dir_.filePath("saved.pdf");
    view_->SavePdf(pdf);
    QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kTimeout);
    QCOMPARE(saved.first().at(0).toString(), pdf);
    QVERIFY(saved.first().at(1).toBool());
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    saved.clear();
    view_->SavePdf(dir_.filePath("no/such/folder/x.pdf"));
    QTRY_VERIFY_WITH_TIMEOUT(!saved.isEmpty(), kTimeout);
    QVERIFY(!saved.first().at(1).toBool());
    // The name offered is the page's title made safe for a file name.
    QCOMPARE(view_->SuggestedPdfName().right(4), QStringLiteral(".pdf"));
    QVERIFY(!view_->SuggestedPdfName().contains(QLatin1Char('/')));
  }

  // A '#' in a folder name is part of the path, not an anchor.
  void RegressionHashInFolderName() {
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("a#b")));
    const QString path = dir_.filePath(QStringLiteral("a#b/page.html"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<html><body>folder</body></html>");
    file.close();
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    view_->Navigate2(path);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    QVERIFY(loaded.first().first().toBool());
    QCOMPARE(view_->url().toLocalFile(), path);
    QVERIFY(!view_->url().hasFragment());
    view_->Navigate2(path + QStringLiteral("#0001"));
    QTRY_COMPARE_WITH_TIMEOUT(view_->url().fragment(), QStringLiteral("0001"), kTimeout);
    QCOMPARE(view_->url().toLocalFile(), path);
  }

  // Back.gif is copied only from a regular file of at most 1 MB; a FIFO (or a
  // link to one) or a huge file gives the built-in picture, and start-up does
  // not wait.
  void RegressionBackGifOnlyFromASmallRegularFile() {
    const QString fifo = dir_.filePath("fifo.gif");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const QString link = dir_.filePath("link.gif");
    QVERIFY(QFile::link(fifo, link));
    const QString huge = dir_.filePath("huge.gif");
    QFile big(huge);
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(2 * 1024 * 1024));
    big.close();
    const QString small = dir_.filePath("small.gif");
    QFile picture(small);
    QVERIFY(picture.open(QIODevice::WriteOnly));
    picture.write("GIF89a-own");
    picture.close();
    QFile own(":/art/Back.gif");
    QVERIFY(own.open(QIODevice::ReadOnly));
    const QByteArray builtIn = own.readAll();
    for (const QString& source : {fifo, link, huge}) {
      CPageFiles pages(source);
      QFile back(pages.Folder() + "/Back.gif");
      QVERIFY(back.open(QIODevice::ReadOnly));
      QCOMPARE(back.readAll(), builtIn);
    }
    CPageFiles pages(small);
    QFile back(pages.Folder() + "/Back.gif");
    QVERIFY(back.open(QIODevice::ReadOnly));
    QCOMPARE(back.readAll(), QByteArray("GIF89a-own"));
  }

  // Issue 23, item 14: the page folder of a run that crashed stayed in the
  // temporary folder for good; the next start removes it, and only it.
  void RegressionLeftoverPageFoldersAreRemoved() {
    QDir temp(dir_.path());
    for (const char* name : {"morvane-reader-dead", "morvane-reader-live", "morvane-reader-old",
                             "morvane-reader-new", "morvane-reader-kept", "other"}) {
      QVERIFY(temp.mkpath(QString::fromLatin1(name) + "/pages"));
    }
    // A lock whose process is gone, one this process holds.
    QFile dead(dir_.filePath("morvane-reader-dead/owner.lock"));
    QVERIFY(dead.open(QIODevice::WriteOnly));
    dead.write("999999999\nmorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    dead.close();
    QLockFile live(dir_.filePath("morvane-reader-live/owner.lock"));
    QVERIFY(live.tryLock(0));
    // Without a lock (an older version): only when older than a day.
    const std::filesystem::path old = dir_.filePath("morvane-reader-old").toStdString();
    std::filesystem::last_write_time(
        old, std::filesystem::last_write_time(old) - std::chrono::hours(48));
    QCOMPARE(CPageFiles::RemoveLeftovers(dir_.path(), dir_.filePath("morvane-reader-kept")), 2);
    QVERIFY(!temp.exists("morvane-reader-dead"));
    QVERIFY(!temp.exists("morvane-reader-old"));
    for (const char* name :
         {"morvane-reader-live", "morvane-reader-new", "morvane-reader-kept", "other"}) {
      QVERIFY2(temp.exists(QString::fromLatin1(name)), name);
    }
    // A running program's own folder holds its lock.
    CPageFiles pages(QString{});
    QVERIFY(QFileInfo::exists(pages.Folder() + "/owner.lock"));
    CPageFiles::RemoveLeftovers(QFileInfo(pages.Folder()).absolutePath(), QString());
    QVERIFY(QFileInfo::exists(pages.Folder() + "/pages"));
  }

  // A stored page comes from whoever made the collection: none of its
  // scripts runs (inline, handler or timer), it cannot show or read a local
  // file outside its folders (frame, refresh, script), yet its picture in the
  // folder above still shows and our own scripts work.
  void RegressionPageScriptsDoNotRunNorReadLocalFiles() {
    QTemporaryDir elsewhere;
    const QString secret = elsewhere.filePath("secret.txt");
    QFile secretFile(secret);
    QVERIFY(secretFile.open(QIODevice::WriteOnly));
    secretFile.write("secret");
    secretFile.close();
    const QString secretUrl = QUrl::fromLocalFile(secret).toString();
    QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("pages")));
    QFile::remove(dir_.filePath("Back.gif"));
    QVERIFY(QFile::copy(":/art/Back.gif", dir_.filePath("Back.gif")));
    const QString page = dir_.filePath("pages/page.html");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        QStringLiteral("<html><head><meta charset=\"utf-8\"><title>stored</title>"
                       "<meta http-equiv=\"refresh\" content=\"0; url=%1\"></head><body>"
                       "<p id=\"text\">本文</p><img id=\"back\" src=\"../Back.gif\">"
                       "<iframe id=\"frame\" src=\"%1\"></iframe>"
                       "<script>document.title = 'script ran';"
                       "var request = new XMLHttpRequest(); request.open('GET', '%1', false);"
                       "request.send(); document.getElementById('text').textContent = "
                       "request.responseText;</script>"
                       "<img src=\"missing.png\" onerror=\"document.title = 'handler ran'\">"
                       "<script>setTimeout(function () { document.title = 'timer ran'; }, 0);"
                       "</script></body></html>")
            .arg(secretUrl)
            .toUtf8());
    file.close();
    QSignalSpy loaded(view_, &QWebEngineView::loadFinished);
    view_->Navigate2(page);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), kTimeout);
    QTest::qWait(500);  // time for a timer, a late handler or the refresh

    QCOMPARE(view_->url().toLocalFile(), page);
    QCOMPARE(Evaluate("document.title").toString(), QStringLiteral("stored"));
    QCOMPARE(Evaluate("document.getElementById('text').textContent").toString(),
             QStringLiteral("本文"));
    QTRY_VERIFY_WITH_TIMEOUT(Evaluate("document.getElementById('back').naturalWidth > 0").toBool(),
                             kTimeout);
    QVERIFY(!Evaluate("(function () { try { var d = document.getElementById('frame')"
                      ".contentDocument; return d ? d.body.textContent : ''; }"
                      " catch (e) { return ''; } })()")
                 .toString()
                 .contains("secret"));
    // Nothing rendered in the view came from the secret file either.
    view_->SelectAllText();
    QTRY_VERIFY_WITH_TIMEOUT(view_->selectedText().contains(QStringLiteral("本文")), kTimeout);
    QVERIFY(!view_->selectedText().contains("secret"));
    QVERIFY(!view_->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(!view_->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
  }

  void copyKeysCopyThroughTheLimitAndAreConsumed() {
    // Ctrl alone and with the text-size keys goes on to the frame's commands.
    for (int key : {Qt::Key_Control, Qt::Key_Plus, Qt::Key_Minus, Qt::Key_0}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
      QVERIFY2(!view_->PreTranslateMessage(view_, &press), qPrintable(QString::number(key)));
    }
    // Issue 23, item 10: Ctrl+C copies as the menu's コピー does, cut at the
    // limit with a note, and no message box stands in the way.
    const QString han = QString(QChar(0x5B78));
    QSignalSpy cut(view_, &CBookView::copyCut);
    ShowAndSelect(han.repeated(400));
    for (int key : {Qt::Key_C, Qt::Key_Insert}) {
      QGuiApplication::clipboard()->clear();
      QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
      QVERIFY2(view_->PreTranslateMessage(view_, &press), qPrintable(QString::number(key)));
      QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text(), han.repeated(300), kTimeout);
    }
    QCOMPARE(cut.size(), 2);
    QCOMPARE(cut.first(), (QList<QVariant>{400, 300}));
    QVERIFY(CBookView::CopyCutText(400, 300).contains(QStringLiteral("300")));
    QVERIFY(TakeMessages().isEmpty());
    // Without Ctrl the letters are plain keys.
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier);
    QVERIFY(!view_->PreTranslateMessage(view_, &plain));
    QVERIFY(TakeMessages().isEmpty());
  }

  void textSizeStepsAndCtrlWheelAreTheView() {
    view_->ZoomReset();
    QCOMPARE(view_->TextZoom(), 1.0);
    QSignalSpy changes(view_, &CBookView::textZoomChanged);
    view_->ZoomIn();
    QCOMPARE(view_->TextZoom(), 1.1);
    QCOMPARE(view_->zoomFactor(), 1.1);
    view_->ZoomOut();
    view_->ZoomOut();
    QCOMPARE(view_->TextZoom(), 0.9);
    QCOMPARE(changes.count(), 3);
    // Ctrl+wheel steps the size and never reaches the page; a plain wheel does.
    QWheelEvent up(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QVERIFY(view_->PreTranslateMessage(view_, &up));
    QCOMPARE(view_->TextZoom(), 1.0);
    QWheelEvent plain(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(!view_->PreTranslateMessage(view_, &plain));
    QCOMPARE(view_->TextZoom(), 1.0);
    // Out-of-range and broken values stay within the ladder.
    view_->SetTextZoom(100.0);
    QCOMPARE(view_->TextZoom(), 3.0);
    view_->SetTextZoom(std::nan(""));
    QCOMPARE(view_->TextZoom(), 1.0);
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  BookViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "bookview_test.moc"
