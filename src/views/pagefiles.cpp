#include "views/pagefiles.h"

#include "resources/artwork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const char* const kPageNames[] = {"windows.html", "windows1.html", "windows2.html"};
constexpr char kPagesFolder[] = "pages";
constexpr char kOwnBackGif[] = ":/art/Back.gif";
constexpr qint64 kMaxBackGifSize = 1024 * 1024;
}  // namespace

CPageFiles::CPageFiles(const QString& backGifSource)
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/morvane-reader-XXXXXX")) {
  InitArtworkResources();
  if (!dir_->isValid()) return;
  // QTemporaryDir creates the folder for its owner only; make sure of it.
  QFile::setPermissions(dir_->path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QDir(dir_->path()).mkdir(kPagesFolder);
  const QString back = dir_->path() + "/Back.gif";
  // Only a regular file of a picture's size is copied (a symbolic link counts
  // by what it points to): a FIFO would stall start-up, a huge file would
  // fill the temporary folder.
  const QFileInfo source(backGifSource);
  const bool usable =
      !backGifSource.isEmpty() && source.isFile() && source.size() <= kMaxBackGifSize;
  if (!usable || !QFile::copy(backGifSource, back)) {
    QFile::remove(back);
    QFile::copy(kOwnBackGif, back);
  }
}

CPageFiles::~CPageFiles() { Remove(); }

bool CPageFiles::IsValid() const { return dir_ && dir_->isValid(); }

QString CPageFiles::Folder() const { return IsValid() ? dir_->path() : QString(); }

QString CPageFiles::Path(PageFile which) const {
  if (!IsValid()) return QString();
  return dir_->path() + "/" + kPagesFolder + "/" + kPageNames[which];
}

bool CPageFiles::Write(PageFile which, const std::string& bytes) const {
  if (!IsValid()) return false;
  QFile file(Path(which));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const qint64 written = file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();
  return written == static_cast<qint64>(bytes.size()) && file.error() == QFileDevice::NoError;
}

void CPageFiles::Remove() {
  if (dir_) {
    dir_->remove();
    dir_.reset();
  }
}
