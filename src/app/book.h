// CBookApp: the application object. Parses the command line
// ("--data DIR": read the collection from DIR instead of the program folder;
// "--no-splash": no start-up splash), selects the settings store, creates
// the main frame and shows it maximized; at exit destroys the frame (pane
// sizes written, page files removed) and starts the companion program
// "end.exe" from the program folder when it exists. Its message filter asks
// the splash first, then the frame.
#pragma once

#include <memory>

#include <QObject>
#include <QString>
#include <QStringList>

class CMainFrame;

class CBookApp : public QObject {
  Q_OBJECT

 public:
  CBookApp();
  ~CBookApp() override;

  // The start-up sequence; false ends the program.
  bool InitInstance(const QStringList& arguments);
  // Destroys the frame and starts the companion program.
  void ExitInstance();

  CMainFrame* MainFrame() const { return frame_.get(); }
  const QString& ProgramFolder() const { return programFolder_; }
  const QString& DataFolder() const { return dataFolder_; }

  // The about command: the about box, modal.
  void OnAppAbout();

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  QString programFolder_;
  QString dataFolder_;
  std::unique_ptr<CMainFrame> frame_;
};
