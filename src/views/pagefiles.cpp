#include "views/pagefiles.h"

#include "collection/manifest.h"
#include "resources/artwork.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {
const char* const kPageNames[] = {"windows.html", "windows1.html", "windows2.html"};
constexpr char kPagesFolder[] = "pages";
constexpr char kOwnBackGif[] = ":/art/Back.gif";
constexpr qint64 kMaxBackGifSize = 1024 * 1024;
constexpr char kFolderPattern[] = "morvane-reader-";
constexpr char kLockName[] = "owner.lock";
constexpr qint64 kUnlockedAge = 24 * 60 * 60;  // seconds: a folder of an older version

QString LockPath(const QString& folder) { return folder + "/" + kLockName; }
}  // namespace

CPageFiles::CPageFiles(const QString& backGifSource)
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + kFolderPattern + "XXXXXX")) {
  InitArtworkResources();
  if (!dir_->isValid()) return;
  // Held while this program runs; the next start removes the folder of a
  // run that ended without removing it.
  lock_ = std::make_unique<QLockFile>(LockPath(dir_->path()));
  lock_->setStaleLockTime(0);  // stale only when its process is gone
  lock_->tryLock(0);
  RemoveLeftovers(QDir::tempPath(), dir_->path());
  // QTemporaryDir creates the folder for its owner only; make sure of it.
  QFile::setPermissions(dir_->path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QDir(dir_->path()).mkdir(kPagesFolder);
  const QString back = dir_->path() + "/" + QString::fromLatin1(kBackgroundFileName);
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

int CPageFiles::RemoveLeftovers(const QString& tempFolder, const QString& keep) {
  int removed = 0;
  const QFileInfoList folders =
      QDir(tempFolder).entryInfoList({QString::fromLatin1(kFolderPattern) + "*"},
                                     QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const QFileInfo& folder : folders) {
    if (folder.isSymLink() || folder.absoluteFilePath() == QFileInfo(keep).absoluteFilePath()) {
      continue;
    }
#ifndef _WIN32
    if (folder.ownerId() != ::getuid()) continue;
#endif
    const QString path = folder.absoluteFilePath();
    bool leftover = false;
    if (QFileInfo::exists(LockPath(path))) {
      QLockFile lock(LockPath(path));
      lock.setStaleLockTime(0);
      // Taking the lock succeeds only when no running process holds it.
      leftover = lock.tryLock(0);
      if (leftover) lock.unlock();
    } else {
      leftover = folder.lastModified().secsTo(QDateTime::currentDateTime()) > kUnlockedAge;
    }
    if (leftover && QDir(path).removeRecursively()) ++removed;
  }
  return removed;
}

void CPageFiles::Remove() {
  if (lock_) {
    lock_->unlock();
    lock_.reset();
  }
  if (dir_) {
    dir_->remove();
    dir_.reset();
  }
}
