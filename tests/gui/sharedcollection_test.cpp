// One collection open by many at once: the reader, a second reader and
// morvane-search search it side by side, and a rebuild of the collection
// while they have it open leaves the open readers on the complete old
// collection until they open it again.
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/book.h"
#include "app/mainfrm.h"
#include "app/openedcollection.h"
#include "guifixture.h"
#include "views/leftform.h"
#include "views/searchlogic.h"

namespace {

const QString kBin = QStringLiteral(MORVANE_BIN_DIR);
const QString kFixtures = QStringLiteral(MORVANE_SOURCE_DIR "/tests/fixtures");

// Runs a program to its end; its exit code, -1 when it did not finish.
int Run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr) {
  QProcess process;
  process.start(kBin + "/" + program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) return -1;
  if (output != nullptr) *output = process.readAllStandardOutput();
  if (process.exitCode() != 0) qWarning() << process.readAllStandardError();
  return process.exitCode();
}

// The number of documents morvane-search finds for a keyword.
int ToolDocuments(const QString& folder, const QString& keyword) {
  QByteArray output;
  if (Run(QStringLiteral("morvane-search"), {"--data", folder, "--json", keyword}, &output) != 0) {
    return -1;
  }
  return QJsonDocument::fromJson(output).object().value("documents").toInt(-1);
}

// The number of results a reader's search panel lists for a keyword over
// the whole collection.
int ReaderResults(CLeftForm& form, const QString& keyword) {
  const SearchReport report = form.Search().RunSearch(
      form.Index(), form.Catalog(), kWholeCollectionRange, keyword.toStdU16String());
  if (report.outcome != SearchOutcome::searched) return -1;
  return static_cast<int>(form.Search().results.size());
}

}  // namespace

class SharedCollectionTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString folder_;

  bool Build(const QString& source) {
    return Run(QStringLiteral("morvane-build"), {"collection", "--source", source, "--out", folder_,
                                                 "--variants", kFixtures + "/yitizi.txt"}) == 0;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    folder_ = dir_.filePath(QStringLiteral("collection"));
    QVERIFY(Build(kFixtures + "/pages.jsonl"));
  }

  void readersAndTheToolShareOneCollection() {
    ClearSettings();
    TakeMessages();
    CBookApp app;
    QVERIFY(app.InitInstance({"morvane", "--data", folder_, "--no-splash"}));
    CLeftForm& reader = *app.MainFrame()->m_leftForm;
    COpenedCollection secondCollection;
    QVERIFY(secondCollection.Data().Open(std::filesystem::path(folder_.toStdU16String())));
    CLeftForm second(secondCollection.State());
    second.OnInitialUpdate();
    QCOMPARE(ReaderResults(reader, QStringLiteral("子曰")), 2);
    QCOMPARE(ReaderResults(second, QStringLiteral("子曰")), 2);
    QCOMPARE(ToolDocuments(folder_, QStringLiteral("子曰")), 2);

    // A third page with the phrase, built while both readers hold the
    // collection.
    QFile old(kFixtures + "/pages.jsonl");
    QVERIFY(old.open(QIODevice::ReadOnly));
    const QString source = dir_.filePath(QStringLiteral("more.jsonl"));
    QFile more(source);
    QVERIFY(more.open(QIODevice::WriteOnly));
    more.write(old.readAll());
    more.write(QStringLiteral("{\"category\": \"子\", \"book\": \"孔叢子\", \"volume\": \"論書\", "
                              "\"body\": [{\"p\": [\"子曰：仁者無敵\"]}]}\n")
                   .toUtf8());
    more.close();
    QVERIFY(Build(source));
    QCOMPARE(ToolDocuments(folder_, QStringLiteral("子曰")), 3);

    // The open readers stay on the old collection, index and catalog alike.
    const int records = reader.Catalog().NextRecord();
    QCOMPARE(ReaderResults(reader, QStringLiteral("子曰")), 2);
    QCOMPARE(ReaderResults(second, QStringLiteral("子曰")), 2);
    std::string page;
    QVERIFY(reader.Search().ComposeResultPage(reader.Index(),
                                              reader.Search().results[0].recordIndex, page) > 0);
    QCOMPARE(reader.Catalog().NextRecord(), records);
    // Opening the collection again reads the new one.
    QVERIFY(app.OpenCollection(folder_));
    CLeftForm& reopened = *app.MainFrame()->m_leftForm;
    QCOMPARE(ReaderResults(reopened, QStringLiteral("子曰")), 3);
    QVERIFY(reopened.Catalog().NextRecord() > records);
    QVERIFY(TakeMessages().isEmpty());
    app.ExitInstance();
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  SharedCollectionTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "sharedcollection_test.moc"
