// Shared pieces of the reader's GUI tests: the test environment (offscreen
// platform, no sandbox for the superuser, a private settings folder, message
// boxes recorded instead of shown) and a small collection on disk: one
// category with two books of volumes, a catalog file and a Back.gif.
#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "support/tempdir.h"

// Call first in main(), before the application object exists.
void PrepareGuiTestEnvironment();

// Empties the program's settings store, so that a test starts as a first run.
void ClearSettings();

// Every message the program showed since the last TakeMessages().
QStringList TakeMessages();
// Installs the recording hook (PrepareGuiTestEnvironment does it too).
void RecordMessages();

// The test collection:
//   record 1  category "經部"              documents 1..12
//   record 2    book "詩經"                documents 1..8
//   record 3      volume "卷一" pages 1..5 documents 1..5
//   record 4      volume "卷二" pages 1..3 documents 6..8
//   record 5    book "書經"                documents 9..12
//   record 6      volume "卷一" pages 7..10 documents 9..12
// Every document's main text names its volume and page ("詩經卷一第3頁").
class GuiCollection {
 public:
  GuiCollection();
  bool Build(bool withCatalog = true);
  QString Folder() const;
  // The stored page of a volume's page, as the store returns it.
  static std::string PageOf(int volume, int page);

 private:
  std::unique_ptr<TempDir> dir_;
};
