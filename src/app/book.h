// CBookApp: the application object. Parses the command line
// ("--data DIR": read the collection from DIR; "--no-splash": no
// start-up splash; "--verbose": Qt's and Chromium's start-up logging),
// loads Qt's Japanese translations, selects the settings store, finds and
// opens the collection once (datafolders.h, openedcollection.h), creates the
// main frame on it and shows it with its
// remembered place (placekeeper.h); at exit keeps the place, destroys the
// frame (pane sizes written, page files removed) and starts the companion
// program "end.exe" from the program folder when it exists. Its message
// filter asks the splash first, then the frame. ファイル → 開く… opens
// another collection folder: the frame is made again on it.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class CMainFrame;
class COpenedCollection;
class QTranslator;
class QWidget;

class CBookApp : public QObject {
  Q_OBJECT

 public:
  CBookApp();
  ~CBookApp() override;

  // Where the collection search looks besides the program's folder: the
  // user's data folder (XDG data home) and the source checkout. Set before
  // InitInstance to search elsewhere than the defaults.
  void SetSearchFolders(const QString& userDataHome, const QString& sourceFolder);

  // The start-up sequence; false ends the program.
  bool InitInstance(const QStringList& arguments);
  // Keeps the place, destroys the frame and starts the companion program.
  void ExitInstance();

  CMainFrame* MainFrame() const { return frame_.get(); }
  const QString& ProgramFolder() const { return programFolder_; }
  // The collection folder in use; empty when none opened.
  const QString& DataFolder() const { return dataFolder_; }
  // Why no collection opened (the folders tried); empty when one did.
  const QString& DataFailure() const { return dataFailure_; }

  // The about command: the about box, modal.
  void OnAppAbout();
  // ファイル → 開く…: asks for a folder and opens it.
  void OnOpenCollection();
  // How 開く… asks for the folder: the folder dialog unless replaced
  // (tests); an empty answer means cancelled.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
  static void SetFolderChooser(FolderChooser chooser);
  // Opens the collection in folder: true when it opens; then it is
  // remembered and the frame is made again on it. Otherwise the reason is
  // shown and the collection in use stays.
  bool OpenCollection(const QString& folder);

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  bool CreateFrame();
  // Keeps the place and destroys the frame now (at exit).
  void CloseFrame();
  // Keeps the place and hands the frame over to be deleted by the event
  // loop: it may be running one of its own commands. The frame takes the
  // collection it shows with it.
  void RetireFrame();

  QString programFolder_;
  QString dataFolder_;
  QString dataFailure_;
  QString userDataHome_;
  QString sourceFolder_;
  std::unique_ptr<QTranslator> translator_;
  // The open collection (closed when none opened) outlives the frame on it.
  std::unique_ptr<COpenedCollection> opened_;
  std::unique_ptr<CMainFrame> frame_;
};
