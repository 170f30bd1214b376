// The start-up splash, the about box and the program's artwork.
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QScreen>
#include <QLineEdit>
#include <QMovie>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/aboutdlg.h"
#include "app/splash.h"
#include "guifixture.h"
#include "support/messagebox.h"
#include "resources/artwork.h"

namespace {

// Each test starts from this folder, reset in init(), so the splash animation can be found unless
// a test points elsewhere.
const QString kArtFolder = QStringLiteral(MORVANE_SOURCE_DIR "/src/resources/art");

// The application's first input check, as the program installs it.
class SplashFilter : public QObject {
 public:
  // Installed on the application in initTestCase, so it sees every event before the line edit's
  // own filters; returning true stops the event there.
  bool eventFilter(QObject*, QEvent* event) override { return SplashTakesInput(event); }
};

// Counts key and mouse presses that reach the line edit; returning false lets them go on, so only
// events the splash filter passed are counted.
class KeyCounter : public QObject {
 public:
  int presses = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress) ++presses;
    return false;
  }
};

}  // namespace

class SplashTest : public QObject {
  Q_OBJECT

 private:
  // Parent of the splash and the line edit; it is shown so the edit can receive the simulated
  // input.
  QWidget owner_;
  QLineEdit* edit_ = nullptr;
  SplashFilter filter_;

 private slots:
  void initTestCase() {
    edit_ = new QLineEdit(&owner_);
    owner_.show();
    qApp->installEventFilter(&filter_);
  }

  // Tests change these static settings, so each test begins with the splash allowed and the real
  // art folder.
  void init() {
    CSplashWnd::splashAllowed = true;
    CSplashWnd::movieFolder = kArtFolder;
  }

  // A splash left open by a test would make the next StartSplash keep that window instead of
  // starting a fresh one.
  void cleanup() {
    if (CSplashWnd::activeSplash) CSplashWnd::activeSplash->CloseSplash();
  }

  void noSplashWhenNotAllowed() {
    CSplashWnd::splashAllowed = false;
    StartSplash(&owner_);
    QVERIFY(CSplashWnd::activeSplash == nullptr);
  }

  void noSplashWithoutTheAnimation() {
    QTemporaryDir empty;
    CSplashWnd::movieFolder = empty.path();
    StartSplash(&owner_);
    QVERIFY(CSplashWnd::activeSplash == nullptr);
  }

  void splashPlaysFullScreenAndOnlyOnce() {
    StartSplash(&owner_);
    CSplashWnd* splash = CSplashWnd::activeSplash;
    QVERIFY(splash != nullptr);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->geometry(), QGuiApplication::primaryScreen()->geometry());
    QCOMPARE(splash->Movie()->state(), QMovie::Running);
    // A second start while a splash is active keeps the same window rather than opening another.
    StartSplash(&owner_);
    QCOMPARE(CSplashWnd::activeSplash, splash);
  }

  void firstKeyClosesTheSplashAndIsConsumed() {
    StartSplash(&owner_);
    QVERIFY(CSplashWnd::activeSplash != nullptr);
    KeyCounter counter;
    edit_->installEventFilter(&counter);
    // The first key closes the splash and is swallowed: the counter stays at 0 and the edit stays
    // empty; the second key, B, reaches the edit and counts 1.
    QTest::keyClick(edit_, Qt::Key_A);
    QVERIFY(CSplashWnd::activeSplash == nullptr);
    QCOMPARE(counter.presses, 0);
    QCOMPARE(edit_->text(), QString());
    QTest::keyClick(edit_, Qt::Key_B);
    QCOMPARE(counter.presses, 1);
    edit_->removeEventFilter(&counter);
  }

  void mousePressClosesTheSplashAndIsConsumed() {
    StartSplash(&owner_);
    KeyCounter counter;
    edit_->installEventFilter(&counter);
    QTest::mousePress(edit_, Qt::LeftButton);
    QVERIFY(CSplashWnd::activeSplash == nullptr);
    QCOMPARE(counter.presses, 0);
    edit_->removeEventFilter(&counter);
    // Released after the counter is removed, so the button is not left held for later tests.
    QTest::mouseRelease(edit_, Qt::LeftButton);
  }

  void RegressionSplashClosesByItselfAndNeverCoversAMessage() {
    // Issue 23, item 12: the splash stood 50 seconds and covered the
    // start-up message.
    StartSplash(&owner_);
    QVERIFY(CSplashWnd::activeSplash != nullptr);
    // The timeout is held to at most 5 s, and the wait allows 2 s beyond it for the splash to
    // close by itself.
    QVERIFY(kSplashTimeout <= 5000);
    QTRY_VERIFY_WITH_TIMEOUT(CSplashWnd::activeSplash == nullptr, kSplashTimeout + 2000);
    StartSplash(&owner_);
    QVERIFY(CSplashWnd::activeSplash != nullptr);
    // What the program installs before every message box.
    SetBeforeMessage([] {
      if (CSplashWnd::activeSplash) CSplashWnd::activeSplash->CloseSplash();
    });
    SetMessageHook({});
    // A zero-delay timer runs once the event loop turns, closing the active modal widget so a box
    // opened by ShowMessage does not block the test.
    QTimer::singleShot(0, [] {
      if (QWidget* box = QApplication::activeModalWidget()) box->close();
    });
    ShowMessage(&owner_, QStringLiteral("データ集を開けませんでした。"));
    QVERIFY(CSplashWnd::activeSplash == nullptr);
    SetBeforeMessage({});
    RecordMessages();
  }

  void aboutBoxClosesOnLeftReleaseAndEscape() {
    CAboutDlg about;
    about.show();
    QCOMPARE(about.size(), QSize(500, 350));
    // A left release anywhere inside the 500×350 box accepts it; Escape on the second box rejects
    // it.
    QTest::mouseRelease(&about, Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QVERIFY(!about.isVisible());

    CAboutDlg again;
    again.show();
    QTest::keyClick(&again, Qt::Key_Escape);
    QCOMPARE(again.result(), int(QDialog::Rejected));
    QVERIFY(!again.isVisible());
  }

  // One row for each artwork number, with the pixel size its image must load at.
  void artworkHasItsSizes_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::newRow("tool bar background") << kBitmapToolBarBackground << QSize(600, 47);
    QTest::newRow("normal strip") << kBitmapToolBarNormal << QSize(400, 40);
    QTest::newRow("disabled strip") << kBitmapToolBarDisabled << QSize(400, 40);
    QTest::newRow("hot strip") << kBitmapToolBarHot << QSize(400, 40);
    QTest::newRow("open book") << kBitmapOpenBook << QSize(20, 20);
    QTest::newRow("closed book") << kBitmapClosedBook << QSize(20, 20);
    QTest::newRow("previous page button") << kBitmapPreviousPage << QSize(128, 32);
    QTest::newRow("next page button") << kBitmapNextPage << QSize(128, 32);
    QTest::newRow("about picture") << kBitmapAbout << QSize(500, 350);
    QTest::newRow("cursor") << kCursorSlider << QSize(32, 32);
  }

  void artworkHasItsSizes() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    QCOMPARE(ArtworkImage(number).size(), size);
  }

  void toolBarStripsAre24BitBitmaps() {
    for (int number : {kBitmapToolBarBackground, kBitmapToolBarNormal, kBitmapToolBarDisabled,
                       kBitmapToolBarHot}) {
      const QString path = ArtworkPath(number);
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // Thirty bytes cover the bitmap header: "BM" at offset 0 and the bits-per-pixel field at
      // offset 28, whose low byte alone holds 24.
      const QByteArray header = file.read(30);
      QCOMPARE(header.left(2), QByteArray("BM"));
      QCOMPARE(int(uchar(header[28])), 24);  // bits per pixel
    }
  }

  void animationAndBackGifPlay() {
    QImageReader movie(kArtFolder + "/main.gif");
    QVERIFY(movie.supportsAnimation());
    QVERIFY(movie.imageCount() > 1);
    int frames = 0;
    // Every frame must be 480×300, and the frames read must match the count the reader reported.
    while (movie.canRead()) {
      const QImage frame = movie.read();
      QCOMPARE(frame.size(), QSize(480, 300));
      ++frames;
    }
    QCOMPARE(frames, movie.imageCount());
    // Registers the compiled resources so the ":/art" path below can be read.
    InitArtworkResources();
    QImageReader back(QStringLiteral(":/art/Back.gif"));
    QCOMPARE(back.read().size(), QSize(80, 477));
  }
};

int main(int argc, char* argv[]) {
  // Runs before QApplication is created, so the test environment is in place before the
  // application starts.
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  SplashTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "splash_test.moc"
