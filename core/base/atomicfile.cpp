#include "core/base/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include "core/base/stale_temps.h"
#include "core/base/sysreason.h"

namespace {
std::atomic<int> gInjectedFailures{0};

std::atomic<bool> gUnnamedTemps{true};

std::atomic<int> gFolderSyncFailure{0};

std::mutex gHookMutex;
std::function<void()> gCloserThreadStartHook;

bool TakeInjectedFailure() {
  int n = gInjectedFailures.load();
  while (n > 0) {
    if (gInjectedFailures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

void RunCloserThreadStartHook() {
  std::function<void()> hook;
  {
    const std::lock_guard lock(gHookMutex);
    hook = gCloserThreadStartHook;
  }
  if (hook) hook();
}

// An unnamed file gets its name through its entry under /proc, as nothing
// else lets a program without special rights link it.
bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

// The most symbolic links followed in a row, as many as the system follows.
constexpr int kMaxLinks = 40;

// Syncs the folder `folderFd` (or, without it, the whole file system that
// holds the file `fileFd`). Gives 0 or the system's error; a file system
// that cannot sync a folder (EINVAL) is taken as it is.
int SyncFolder(int folderFd, int fileFd) {
  int err = gFolderSyncFailure.exchange(0);
  if (err == 0) {
    while ((folderFd >= 0 ? ::fsync(folderFd) : ::syncfs(fileFd)) != 0) {
      if (errno != EINTR) {
        err = errno;
        break;
      }
    }
  }
  return err == EINVAL ? 0 : err;
}

// Small writes are gathered into blocks of this size; larger ones go to the
// file as they are.
constexpr qint64 kBufferBytes = 64 * 1024;
// The most one write() call is asked to take.
constexpr qint64 kMaxChunk = qint64(1) << 30;

// Replacing a large file frees its blocks, which takes the file system tens
// of milliseconds for a few hundred megabytes. Holding the old file open
// across the rename moves that work to the moment it is closed, which a
// background thread does, so the caller does not wait for it. Only a regular
// file is held, and opening it never waits: a name that has become a named
// pipe or a device meanwhile is not opened at all, and O_NONBLOCK keeps the
// open from waiting for a writer or a lease.
class TReplacedFileHold {
 public:
  explicit TReplacedFileHold(const QByteArray& target) {
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0 || !Worth(st)) return;
    const int fd = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    if (::fstat(fd, &st) == 0 && Worth(st)) {
      fFd = fd;
    } else {
      ::close(fd);
    }
  }
  ~TReplacedFileHold() {
    if (fFd < 0) return;
    const int fd = fFd;
    try {
      RunCloserThreadStartHook();
      std::thread([fd] { ::close(fd); }).detach();
    } catch (...) {
      // No thread to be had, for whatever reason: the caller waits for the
      // close, and nothing else changes.
      ::close(fd);
    }
  }
  TReplacedFileHold(const TReplacedFileHold&) = delete;
  TReplacedFileHold& operator=(const TReplacedFileHold&) = delete;

 private:
  static bool Worth(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_size >= kWorthHolding; }

  static constexpr off_t kWorthHolding = 16 * 1024 * 1024;
  int fFd = -1;
};

}  // namespace

QString FolderNotSyncedReason(int systemError) {
  return QStringLiteral("Новый файл записан, но папка не сохранена на диске, и после сбоя питания может "
                        "вернуться прежний файл: %1")
      .arg(SystemReasonText(systemError));
}

void InjectFolderSyncFailure(int systemError) { gFolderSyncFailure = systemError; }

void InjectAtomicWriteFailures(int count) { gInjectedFailures = count < 0 ? 0 : count; }

void UseUnnamedTempFiles(bool allowed) { gUnnamedTemps = allowed; }

void SetCloserThreadStartHook(std::function<void()> hook) {
  const std::lock_guard lock(gHookMutex);
  gCloserThreadStartHook = std::move(hook);
}

QString NotRegularFileReason() {
  return QStringLiteral("Это не обычный файл, а именованный канал, устройство или сокет");
}

QString AtomicWriteTarget(const QString& path) {
  // Links are followed the way the system follows them: a link's text is
  // taken from the folder that really holds the link, the folder being
  // resolved by the system first, so that a ".." in a link behind a link to
  // a folder leads where the system goes, not where the text would. Only the
  // last name is followed by hand, so that a link to a file not yet there
  // still gives the place the file is to be written.
  QByteArray current = QFile::encodeName(path);
  for (int links = 0; links <= kMaxLinks; ++links) {
    const qsizetype slash = current.lastIndexOf('/');
    const QByteArray name = current.mid(slash + 1);
    if (name.isEmpty() || name == "." || name == "..") return QFile::decodeName(current);
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : current.left(slash);
    char* real = ::realpath(folder.constData(), nullptr);
    // A folder that is not there (or not to be looked into) makes the write
    // fail with the system's reason, whatever name it is given.
    if (!real) return QFile::decodeName(current);
    QByteArray resolved(real);
    std::free(real);
    if (!resolved.endsWith('/')) resolved += '/';
    resolved += name;
    struct stat st {};
    if (::lstat(resolved.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return QFile::decodeName(resolved);
    QByteArray text(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlink(resolved.constData(), text.data(), size_t(text.size()));
    if (n <= 0 || n >= text.size()) {
      current = resolved;  // changed meanwhile: looked at again
      continue;
    }
    text.truncate(n);
    current = text.startsWith('/') ? text : resolved.left(resolved.lastIndexOf('/') + 1) + text;
  }
  // Too many links: the name as given, which the system then refuses with
  // its own reason.
  return path;
}

TAtomicFile::TAtomicFile(const QString& path) : fPath(path) {}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Fail(int systemError) { return Fail(SystemReasonText(systemError)); }

bool TAtomicFile::Fail(const QString& reason) {
  fFailed = true;
  fError = reason;
  return false;
}

bool TAtomicFile::Open() {
  Discard();
  fFailed = false;
  fError.clear();
  const QFileInfo info(AtomicWriteTarget(fPath));
  if (info.fileName().isEmpty()) return Fail(ENOENT);
  fTarget = QFile::encodeName(info.filePath());
  struct stat st {};
  const bool exists = ::stat(fTarget.constData(), &st) == 0;
  if (exists) {
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    // Renaming over a named pipe or a device would take it away from whatever
    // uses it, and opening one may wait for ever.
    if (!S_ISREG(st.st_mode)) return Fail(NotRegularFileReason());
    if (::access(fTarget.constData(), W_OK) != 0) return Fail(errno);
  } else if (errno != ENOENT) {
    return Fail(errno);
  }

  // A replaced file's permissions go to the new one; until they are set the
  // copy is the owner's only.
  const mode_t mode = exists ? 0600 : 0666;
  fFolder = QFile::encodeName(info.path()) + '/';
  fTargetName = info.fileName();
  // Where the system allows, the copy starts without a name, so a write cut
  // short by a crash leaves nothing behind; it gets its name just before the
  // rename. Elsewhere it is named from the start. Either way it is locked
  // before it has a name with content under it: an unnamed file first gets the
  // lock, and a named one is empty until then, and an empty file is nobody's
  // leftover. Where the file system has no locks, the remover cannot lock
  // either and leaves the copy alone.
  if (gUnnamedTemps && ProcFdUsable()) fFd = ::open(fFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fFd < 0) {
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && fFd < 0 && (err == EEXIST || err == EINTR); ++attempt) {
      fTemp = fFolder + QFile::encodeName(NewTempName(fTargetName));
      fFd = ::open(fTemp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fFd < 0) err = errno;
    }
    if (fFd < 0) {
      fTemp.clear();
      return Fail(err);
    }
  }
  while (::flock(fFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  // Should this fail, the copy stays its owner's only, which loses nothing.
  if (exists) ::fchmod(fFd, st.st_mode & 0777);
  fBuffer.reserve(size_t(kBufferBytes));
  if (TakeInjectedFailure()) Fail(ENOSPC);
  return true;
}

bool TAtomicFile::NameTemp() {
  if (!fTemp.isEmpty()) return true;
  const QByteArray self = "/proc/self/fd/" + QByteArray::number(fFd);
  int err = EEXIST;
  for (int attempt = 0; attempt < 16 && (err == EEXIST || err == EINTR); ++attempt) {
    const QByteArray name = fFolder + QFile::encodeName(NewTempName(fTargetName));
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
      fTemp = name;
      return true;
    }
    err = errno;
  }
  return Fail(err);
}

bool TAtomicFile::WriteAll(const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fFd, data, size_t(std::min(size, kMaxChunk)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    if (n == 0) return Fail(ENOSPC);
    data += n;
    size -= n;
  }
  return true;
}

bool TAtomicFile::Flush() {
  if (fBuffer.empty()) return true;
  const bool ok = WriteAll(fBuffer.data(), qint64(fBuffer.size()));
  fBuffer.clear();
  return ok;
}

bool TAtomicFile::Write(const char* data, qint64 size) {
  if (fFd < 0 || fFailed || size < 0) return false;
  if (qint64(fBuffer.size()) + size > kBufferBytes) {
    if (!Flush()) return false;
    if (size >= kBufferBytes) return WriteAll(data, size);
  }
  fBuffer.insert(fBuffer.end(), data, data + size);
  return true;
}

bool TAtomicFile::Commit() {
  if (fFd < 0) return false;
  if (fFailed || !Flush()) {
    Discard();
    return false;
  }
  // The bytes are on the disk before the name is replaced, so a crash of the
  // system leaves the old file or the whole new one. A file system that
  // cannot sync (EINVAL) is taken as it is.
  int synced;
  while ((synced = ::fdatasync(fFd)) != 0 && errno == EINTR) {
  }
  if (synced != 0 && errno != EINVAL) {
    const int err = errno;
    Discard();
    return Fail(err);
  }
  if (!NameTemp()) {
    Discard();
    return false;
  }
  // The folder is opened before anything is replaced, so that a failure to
  // open it loses nothing. A folder that may be written but not read cannot
  // be opened to sync; the whole file system is synced instead.
  const int folderFd = ::open(fFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 && errno != EACCES) {
    const int err = errno;
    Discard();
    return Fail(err);
  }
  int err = 0;
  {
    const TReplacedFileHold replaced(fTarget);
    if (::rename(fTemp.constData(), fTarget.constData()) != 0) err = errno;
  }
  if (err != 0) {
    if (folderFd >= 0) ::close(folderFd);
    Discard();
    return Fail(err);
  }
  // The new name is on the disk before the save is told done: without that a
  // crash of the system may bring back the old file after the user was told
  // it was saved.
  err = SyncFolder(folderFd, fFd);
  if (folderFd >= 0) ::close(folderFd);
  // The lock goes with the descriptor, only now that the temporary name is
  // gone: a remover that gets the lock finds the name no longer there.
  ::close(fFd);
  fFd = -1;
  fTemp.clear();
  fBuffer.clear();
  if (err != 0) return Fail(FolderNotSyncedReason(err));
  return true;
}

void TAtomicFile::Discard() {
  fBuffer.clear();
  if (fFd < 0) return;
  // Removed before the lock goes with the descriptor.
  if (!fTemp.isEmpty()) ::unlink(fTemp.constData());
  ::close(fFd);
  fFd = -1;
  fTemp.clear();
}

bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  TAtomicFile f(path);
  const bool ok = f.Open() && f.Write(bytes) && f.Commit();
  if (!ok && error) *error = f.ErrorString();
  return ok;
}
