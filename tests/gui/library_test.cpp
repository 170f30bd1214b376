// A library of collections in the reader: the catalog shows each member as a
// top-level branch, a search covers every member (one list, one summary,
// library order), a member's branch is a range, 結果内検索 and 分布 keep
// each member's pages apart, hit pages, history, bookmarks, the window
// title and the export name the member.
#include <filesystem>
#include <memory>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/book.h"
#include "app/mainfrm.h"
#include "collection/library.h"
#include "controls/keywordfield.h"
#include "controls/sortlistctrl.h"
#include "guifixture.h"
#include "support/tempdir.h"
#include "views/bookmarks.h"
#include "views/distributionview.h"
#include "views/leftform.h"
#include "views/readerstate.h"

namespace fs = std::filesystem;

class LibraryTest : public QObject {
  Q_OBJECT

 private:
  CMainFrame* Frame() const { return app_->MainFrame(); }
  CLeftForm* Form() const { return Frame()->m_leftForm; }
  CReaderState& State() const { return Form()->State(); }
  CSortListCtrl* List() const { return Form()->ResultList(); }
  QWidget* Control(int id) const { return Form()->Control(id); }
  QString Summary() const {
    return static_cast<QLabel*>(Control(1030))->text().section(QLatin1Char('\n'), 0, 0);
  }

  void Search(const QString& keyword) {
    Form()->Tabs()->setCurrentIndex(1);
    Form()->KeywordField()->setText(keyword);
    static_cast<QRadioButton*>(Control(1019))->setChecked(true);
    QTest::mouseClick(static_cast<QPushButton*>(Control(1011)), Qt::LeftButton);
  }

  std::unique_ptr<TempDir> library_;
  std::unique_ptr<CBookApp> app_;

 private slots:
  void initTestCase() {
    // Two members built from the same fixture: the second's pages are the
    // first's, so every count doubles and only the member tells them apart.
    library_ = std::make_unique<TempDir>();
    for (const char* folder : {"shi", "shu"}) {
      GuiCollection member;
      QVERIFY(member.Build());
      fs::copy(fs::path(member.Folder().toStdU16String()), library_->path() / folder,
               fs::copy_options::recursive);
    }
    QFile file(QString::fromStdU16String((library_->path() / kLibraryFileName).u16string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(LibraryText({{"shi", "甲編"}, {"shu", "乙編"}}).c_str());
  }

  void init() {
    ClearSettings();
    TakeMessages();
    app_ = std::make_unique<CBookApp>();
    QVERIFY(app_->InitInstance(
        {"morvane", "--data", QString::fromStdU16String(library_->path().u16string()),
         "--no-splash"}));
    QVERIFY(State().IsLibrary());
  }

  void cleanup() {
    if (app_) app_->ExitInstance();
    app_.reset();
    QVERIFY(TakeMessages().isEmpty());
  }

  void theCatalogShowsEachMemberAsATopLevelBranch() {
    QTreeWidget* tree = Form()->Tree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("甲編"));
    QCOMPARE(tree->topLevelItem(1)->text(0), QStringLiteral("乙編"));
    QCOMPARE(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("經部"));
    // A volume of the second member opens that member's page.
    QTreeWidgetItem* volume = tree->topLevelItem(1)->child(0)->child(1)->child(0);
    tree->setCurrentItem(volume);
    QCOMPARE(State().Member(), 1);
    QCOMPARE(State().CurrentRecord(), 6);
    QVERIFY(Frame()->windowTitle().contains(QStringLiteral("乙編")));
  }

  void aSearchCoversEveryMemberInLibraryOrder() {
    Search(QStringLiteral("詩經"));
    // 8 pages in each member.
    QCOMPARE(List()->RowCount(), 16);
    QVERIFY2(Summary().contains(QStringLiteral("16")), qPrintable(Summary()));
    QCOMPARE(List()->ItemGroup(0), 0);
    QCOMPARE(List()->ItemGroup(15), 1);
    QCOMPARE(List()->ItemData(8), List()->ItemData(0));

    // A hit page of the second member: its member becomes the one read.
    List()->setCurrentItem(List()->topLevelItem(8));
    QTRY_COMPARE(State().ShowsResultPage(), true);
    QCOMPARE(State().Member(), 1);
    QVERIFY(State().HitsOnPage() > 0);
    QVERIFY(Frame()->windowTitle().contains(QStringLiteral("乙編")));

    // A volume of the first member, then back: the hit page of the second.
    QTreeWidgetItem* volume = Form()->Tree()->topLevelItem(0)->child(0)->child(0)->child(0);
    Form()->Tree()->setCurrentItem(volume);
    QCOMPARE(State().Member(), 0);
    QVERIFY(!State().ShowsResultPage());
    State().GoBack();
    QCOMPARE(State().Member(), 1);
    QVERIFY(State().ShowsResultPage());

    // The export names each row's member.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.tsv"));
    QCOMPARE(Form()->SaveSearchResults(path), QString());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    QVERIFY2(text.contains(QStringLiteral("collection\tcategory")), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("\n甲編\t")), 8);
    QCOMPARE(text.count(QStringLiteral("\n乙編\t")), 8);
  }

  void aMembersBranchIsARange() {
    QTreeWidget* tree = Form()->Tree();
    tree->setCurrentItem(tree->topLevelItem(1));
    QCOMPARE(State().ScopeMember(), 1);
    Search(QStringLiteral("詩經"));
    QCOMPARE(List()->RowCount(), 8);
    for (int row = 0; row < List()->RowCount(); ++row) QCOMPARE(List()->ItemGroup(row), 1);
    // A book of the first member.
    tree->setCurrentItem(tree->topLevelItem(0)->child(0)->child(1));
    Search(QStringLiteral("卷一"));
    QCOMPARE(List()->RowCount(), 4);
    QCOMPARE(List()->ItemGroup(0), 0);
  }

  void bookmarksKeepTheirMember() {
    QTreeWidgetItem* volume = Form()->Tree()->topLevelItem(1)->child(0)->child(0)->child(1);
    Form()->Tree()->setCurrentItem(volume);
    QCOMPARE(State().Member(), 1);
    QVERIFY(Frame()->AddBookmark());
    // Elsewhere in the first member, then the bookmark: the second again.
    Form()->Tree()->setCurrentItem(Form()->Tree()->topLevelItem(0)->child(0)->child(0)->child(0));
    QCOMPARE(State().Member(), 0);
    Frame()->OpenBookmark(0);
    QCOMPARE(State().Member(), 1);
    QCOMPARE(State().CurrentRecord(), 4);
  }

  void aSearchWithinResultsKeepsEachMembersPages() {
    Search(QStringLiteral("詩經"));
    QCOMPARE(List()->RowCount(), 16);
    // 卷一 of 詩經: five pages in each member; 書經's 卷一 was not listed.
    Form()->KeywordField()->setText(QStringLiteral("卷一"));
    Form()->RunSearchWithin();
    QCOMPARE(List()->RowCount(), 10);
    QCOMPARE(List()->ItemGroup(0), 0);
    QCOMPARE(List()->ItemGroup(9), 1);
    List()->setCurrentItem(List()->topLevelItem(9));
    QTRY_COMPARE(State().ShowsResultPage(), true);
    QCOMPARE(State().Member(), 1);
    QVERIFY(State().HitsOnPage() > 0);
    // Back to the wider result, with its own queries.
    State().GoBack();
    State().GoBack();
    QCOMPARE(static_cast<int>(Form()->Search().results.size()), 16);
  }

  void theDistributionListsEachMembersBranches() {
    Search(QStringLiteral("詩經"));
    Form()->ShowDistribution();
    CDistributionWindow* window = Form()->DistributionWindow();
    QVERIFY(window != nullptr && window->isVisible());
    // Per member: 經部, 詩經, its 卷一 and 卷二.
    QCOMPARE(window->Table()->rowCount(), 8);
    QCOMPARE(window->Chart()->Rows().size(), size_t{2});
    // The second member's bar narrows the list to that member's pages.
    emit window->branchChosen(window->Chart()->Rows()[1].node);
    QCOMPARE(List()->RowCount(), 8);
    for (int row = 0; row < List()->RowCount(); ++row) QCOMPARE(List()->ItemGroup(row), 1);
    QVERIFY(Form()->Search().Widen());
    QCOMPARE(static_cast<int>(Form()->Search().results.size()), 16);
    window->close();
  }

  void savedScopesAreRefusedInALibrary() {
    TakeMessages();
    Form()->OpenScopeDialog();
    QCOMPARE(TakeMessages().size(), 1);
  }
};

int main(int argc, char* argv[]) {
  PrepareGuiTestEnvironment();
  QApplication application(argc, argv);
  LibraryTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "library_test.moc"
