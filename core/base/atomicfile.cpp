#include "core/base/atomicfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

#include "core/base/file_access.h"
#include "core/base/missing_name.h"
#include "core/base/stale_temps.h"
#include "core/base/sysreason.h"

namespace {
std::atomic<int> gInjectedFailures{0};

std::atomic<bool> gUnnamedTemps{true};

std::atomic<int> gFolderSyncFailure{0};

std::mutex gHookMutex;
std::function<void()> gCloserThreadStartHook;
std::function<void()> gNamedTempCreatedHook;

bool TakeInjectedFailure() {
  int n = gInjectedFailures.load();
  while (n > 0) {
    if (gInjectedFailures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

void RunHook(const std::function<void()>& set) {
  std::function<void()> hook;
  {
    const std::lock_guard lock(gHookMutex);
    hook = set;
  }
  if (hook) hook();
}

void RunCloserThreadStartHook() { RunHook(gCloserThreadStartHook); }

void RunNamedTempCreatedHook() { RunHook(gNamedTempCreatedHook); }

// An unnamed file gets its name through its entry under /proc, as nothing
// else lets a program without special rights link it.
bool ProcFdUsable() {
  static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
  return usable;
}

void Lock(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// Whether the file `fd` is still there under `name`, not taken away.
bool StillNamed(int fd, const QByteArray& name) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(name.constData(), &named) == 0 &&
         named.st_dev == held.st_dev && named.st_ino == held.st_ino;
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

// Whether a failure to read or set the extended attribute `name` leaves
// everyone the access they had: the trusted and security names need rights
// an ordinary user has not, and the system labels a new file itself.
bool Dispensable(const QByteArray& name, int err) {
  const bool privileged = name.startsWith("trusted.") || name.startsWith("security.");
  return privileged && (err == EPERM || err == EACCES || err == ENOTSUP || err == EOPNOTSUPP);
}

// One extended attribute, read by `get` (getxattr's arguments less the file):
// 0 or the system's error.
template <typename Get>
int ReadXattr(const Get& get, const char* name, QByteArray* value) {
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = get(name, nullptr, 0);
    if (size < 0) return errno;
    value->resize(size);
    const ssize_t n = size == 0 ? 0 : get(name, value->data(), size_t(size));
    if (n >= 0) {
      value->truncate(n);
      return 0;
    }
    if (errno != ERANGE || attempt == 8) return errno;  // ERANGE: it grew meanwhile
  }
}

// Every extended attribute of the open file `fd`, the access list included:
// read through the descriptor, or, for one opened only as a place (O_PATH),
// by the name `place` (its entry under /proc, so that what is read is the
// file opened, whatever has become of its name meanwhile). Gives 0 or the
// system's error; a file system without extended attributes has none.
int ReadXattrs(int fd, const QByteArray& place, std::vector<std::pair<QByteArray, QByteArray>>* out) {
  out->clear();
  const bool byName = !place.isEmpty();
  const auto list = [&](char* buffer, size_t size) {
    return byName ? ::listxattr(place.constData(), buffer, size) : ::flistxattr(fd, buffer, size);
  };
  const auto get = [&](const char* name, void* buffer, size_t size) {
    return byName ? ::getxattr(place.constData(), name, buffer, size) : ::fgetxattr(fd, name, buffer, size);
  };
  QByteArray names;
  for (int attempt = 0;; ++attempt) {
    const ssize_t size = list(nullptr, 0);
    if (size < 0) return errno == ENOTSUP || errno == EOPNOTSUPP ? 0 : errno;
    names.resize(size);
    const ssize_t n = size == 0 ? 0 : list(names.data(), size_t(size));
    if (n >= 0) {
      names.truncate(n);
      break;
    }
    if (errno != ERANGE || attempt == 8) return errno;  // ERANGE: a name was added meanwhile
  }
  for (const QByteArray& name : names.split('\0')) {
    if (name.isEmpty()) continue;
    QByteArray value;
    const int err = ReadXattr(get, name.constData(), &value);
    if (err == ENODATA || (err != 0 && Dispensable(name, err))) continue;  // ENODATA: removed meanwhile
    if (err != 0) return err;
    out->emplace_back(name, value);
  }
  return 0;
}

// Whether an error of a file looked at by name says that the name led to
// another file by the time it was used: another program replaced or removed
// it meanwhile (a file system in user space may also tell ESTALE).
bool Replaced(int err) { return err == ENOENT || err == ESTALE; }

// Whether the file system of the open file `fd` takes access lists: asked by
// setting the one its mode stands for, which changes nothing. (Asking for
// its list tells nothing: a file system in user space that keeps none says
// there is none.)
bool TakesAccessLists(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return true;
  const QByteArray acl = EncodeAcl(AclOfMode(st.st_mode));
  return ::fsetxattr(fd, kAccessAclName, acl.constData(), size_t(acl.size()), 0) == 0 ||
         (errno != ENOTSUP && errno != EOPNOTSUPP);
}

// Whether new files in `folder` get an access list of its own; where that
// cannot be told, taken as so.
bool HasDefaultAcl(const QByteArray& folder) {
  if (::getxattr(folder.constData(), "system.posix_acl_default", nullptr, 0) >= 0) return true;
  return errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP;
}

}  // namespace

QString AttributesNotKeptReason(int systemError) {
  return QStringLiteral("Права доступа или атрибуты прежнего файла не переносятся на новый: %1")
      .arg(SystemReasonText(systemError));
}

namespace {

// The end of every reason that refuses a save over what the new file could
// not keep: the old file is there as it was, and the work can go elsewhere.
QString WorkKeptNote() {
  return QStringLiteral("Прежний файл оставлен как был; работу можно сохранить через \"Сохранить как\".");
}

QString OctalMode(mode_t mode) { return QStringLiteral("%1").arg(uint(mode & 07777), 4, 8, QLatin1Char('0')); }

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

void SetNamedTempCreatedHook(std::function<void()> hook) {
  const std::lock_guard lock(gHookMutex);
  gNamedTempCreatedHook = std::move(hook);
}

QString AccessWouldChangeReason(const TAccessChange& change, bool listRefused) {
  QStringList who;
  if (!change.gain.isEmpty()) who << QStringLiteral("получили бы права: ") + change.gain.join(QStringLiteral(", "));
  if (!change.lose.isEmpty()) who << QStringLiteral("потеряли бы права: ") + change.lose.join(QStringLiteral(", "));
  const QString what = listRefused
                           ? QStringLiteral("Новому файлу нельзя дать список доступа, без которого права доступа "
                                            "к файлу изменились бы (%1). %2")
                           : QStringLiteral("Права доступа к файлу не остались бы прежними у нового владельца и "
                                            "группы (%1). %2");
  return what.arg(who.join(QStringLiteral("; ")), WorkKeptNote());
}

QString ModeNotKeptReason(mode_t wanted, mode_t got) {
  return QStringLiteral("Файловая система не даёт новому файлу права доступа прежнего (%1 вместо %2). %3")
      .arg(OctalMode(got), OctalMode(wanted), WorkKeptNote());
}

QString SetgidNotKeptReason(gid_t gid) {
  return QStringLiteral("Новому файлу нельзя сохранить бит setgid прежнего: сохраняющий не входит в %1. %2")
      .arg(GroupLabel(gid).replace(QStringLiteral("группа"), QStringLiteral("группу")), WorkKeptNote());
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

TAtomicFile::TAtomicFile(const QString& path, std::function<bool(const QByteArray& head)> isOurs)
    : fPath(path), fIsOurs(std::move(isOurs)) {}

TAtomicFile::~TAtomicFile() { Discard(); }

bool TAtomicFile::Fail(int systemError) { return Fail(SystemReasonText(systemError)); }

bool TAtomicFile::Fail(const QString& reason) {
  fFailed = true;
  fError = reason;
  return false;
}

namespace {

std::function<void()> gOldFileOpenedHook;  // guarded by gHookMutex

// Whether the writer, as the file system takes him (setfsuid), may write the
// open file `fd`, which the name `name` led to: 0 or the system's error. The
// file opened is asked, not whatever its name leads to by now. A system that
// cannot ask a descriptor (before Linux 5.8) is asked through the file's
// entry under /proc, or, without /proc, by the name, which must then still
// lead to the file opened (ENOENT: it does not, the file is looked at again).
int WriteAccess(int fd, const QByteArray& name) {
  if (::faccessat(fd, "", W_OK, AT_EACCESS | AT_EMPTY_PATH) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  if (ProcFdUsable()) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::faccessat(AT_FDCWD, self.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  }
  const int err = ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
  struct stat held {}, named {};
  if (::fstat(fd, &held) != 0) return errno;
  if (::stat(name.constData(), &named) != 0) return errno;
  return named.st_dev == held.st_dev && named.st_ino == held.st_ino ? err : ENOENT;
}

}  // namespace

void SetOldFileOpenedHook(std::function<void()> hook) {
  const std::lock_guard lock(gHookMutex);
  gOldFileOpenedHook = std::move(hook);
}

bool TAtomicFile::LookAtOldFile() {
  // The file is opened and everything is read from it, not from its name:
  // another program may replace it at any moment, and what the name leads to
  // a moment later may be gone or another file. Should that happen, it is
  // looked at again. A file that may be written but not read is opened as a
  // place only, and its attributes read through its entry under /proc.
  fReplaces = false;
  fOldAcl.clear();
  fOldXattrs.clear();
  // A file system in user space may tell a name gone for a moment while
  // another program renames over it: each look waits its turn there
  // (core/base/missing_name.h), and a file taken for new would lose what the
  // old one had, so the name must be really gone.
  TNameLook look(fTarget);
  int err = ENOENT;
  for (int attempt = 0; attempt < 64 && Replaced(err); ++attempt) {
    struct stat st {};
    if (const int missing = look.Stat(&st); missing != 0) {
      if (missing != ENOENT) return Fail(missing);
      return true;  // a new file
    }
    if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
    // Renaming over a named pipe or a device would take it away from whatever
    // uses it, and opening one may wait for ever.
    if (!S_ISREG(st.st_mode)) return Fail(NotRegularFileReason());
    bool placeOnly = false;
    int fd = ::open(fTarget.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && !Replaced(errno)) {
      placeOnly = true;
      fd = ::open(fTarget.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
      err = errno == ELOOP ? ENOENT : errno;  // ELOOP: a link in its place now
      continue;
    }
    RunHook(gOldFileOpenedHook);
    std::vector<std::pair<QByteArray, QByteArray>> xattrs;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if (!S_ISREG(st.st_mode)) {
      err = ENOENT;  // changed meanwhile: looked at again
    } else {
      // Without /proc, a file opened as a place only is read by its name.
      err = ReadXattrs(fd, placeOnly ? (ProcFdUsable() ? "/proc/self/fd/" + QByteArray::number(fd) : fTarget)
                                     : QByteArray(), &xattrs);
    }
    // The writer, as the file system takes him, must be let write the file
    // he replaces: the one opened, whatever the name leads to by now.
    if (err == 0 && (err = WriteAccess(fd, fTarget)) != 0 && !Replaced(err)) {
      ::close(fd);
      return Fail(err);
    }
    ::close(fd);
    if (err == 0) {
      fReplaces = true;
      fOldOwner = st.st_uid;
      fOldGroup = st.st_gid;
      fOldMode = st.st_mode & 07777;
      for (auto& [name, value] : xattrs) {
        if (name == kAccessAclName) {
          fOldAcl = value;
        } else {
          fOldXattrs.emplace_back(std::move(name), std::move(value));
        }
      }
    }
  }
  if (err != 0) return Fail(AttributesNotKeptReason(err));
  return true;
}

bool TAtomicFile::Open() {
  Discard();
  fFailed = false;
  fError.clear();
  const QFileInfo info(AtomicWriteTarget(fPath));
  if (info.fileName().isEmpty()) return Fail(ENOENT);
  fTarget = QFile::encodeName(info.filePath());
  if (!LookAtOldFile()) return false;
  // Leftovers of killed writes go before this one needs room on the disk.
  if (fIsOurs) RemoveStaleTemps(info.filePath(), fIsOurs);
  fFolder = QFile::encodeName(info.path()) + '/';
  fTargetName = info.fileName();

  // A copy that is to replace a file is made readable and writable by its
  // writer alone, and gets its owner, group, list and mode before its first
  // byte: whoever opened it while it was open to more people would read all
  // that is written to it afterwards, whatever its rights are by then. A
  // file system that keeps the mode a file is made with, whatever it is
  // told later, gets a copy made with the file's mode, where that opens it
  // to nobody the new file is not open to.
  mode_t mode = fReplaces ? S_IRUSR | S_IWUSR : 0666;
  bool remade = false;  // once: a mode the system changes at creation (the umask) is no better a second time
  for (int attempt = 0;; ++attempt) {
    if (!MakeCopy(mode)) return false;
    if (!fReplaces) break;
    const TGiven given = GiveAttributes(!remade);
    if (given == TGiven::Failed) {
      Discard();
      return false;
    }
    if (given == TGiven::OnlyAtCreation) {
      Discard();
      mode = (fNewMode & 02777) | S_IRUSR | S_IWUSR;
      remade = true;
      continue;
    }
    // Taken away as a leftover while it was private: made again.
    if (fTemp.isEmpty() || StillNamed(fFd, fTemp)) break;
    Discard();
    if (attempt == 16) return Fail(EEXIST);
  }
  ReleaseFolder();
  fBuffer.reserve(size_t(kBufferBytes));
  if (TakeInjectedFailure()) Fail(ENOSPC);
  return true;
}

bool TAtomicFile::MakeCopy(mode_t mode) {
  // Where the system allows, the copy starts without a name, so a write cut
  // short by a crash leaves nothing behind, and nobody else can open it; it
  // gets its name just before the rename, already locked. Elsewhere it is
  // named from the start and locked just after. A copy left empty by a write
  // killed in between is a leftover like any other, which the remover takes
  // only while no write of that folder holds the folder's lock (so never
  // before a live write has locked its copy and given it its rights); a
  // write that could not take that lock finds its copy gone and makes
  // another. Where the file system has no locks, the remover cannot lock
  // either and leaves the copy alone.
  if (gUnnamedTemps && ProcFdUsable()) {
    fFd = ::open(fFolder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    if (fFd >= 0) Lock(fFd);
  }
  if (fFd < 0) {
    HoldFolder();
    int err = EEXIST;
    for (int attempt = 0; attempt < 16 && fFd < 0 && (err == EEXIST || err == EINTR); ++attempt) {
      fTemp = fFolder + QFile::encodeName(NewTempName(fTargetName));
      fFd = ::open(fTemp.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fFd < 0) {
        err = errno;
        continue;
      }
      RunNamedTempCreatedHook();
      Lock(fFd);
      if (!StillNamed(fFd, fTemp)) {
        ::close(fFd);
        fFd = -1;
        err = EEXIST;
      }
    }
    if (fFd < 0) {
      fTemp.clear();
      ReleaseFolder();
      return Fail(err);
    }
  }
  struct stat made {};
  if (::fstat(fFd, &made) != 0) {
    const int err = errno;
    Discard();
    return Fail(err);
  }
  fMadeOwner = made.st_uid;
  fMadeGroup = made.st_gid;
  return true;
}

void TAtomicFile::HoldFolder() {
  // Shared with every other write of the folder; a remover waits for none of
  // them and takes it alone only for a moment, so a short wait is enough.
  // A folder the writer may not read cannot be locked: the copy is then
  // checked again once it has its rights.
  if (fFolderFd < 0) fFolderFd = ::open(fFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fFolderFd < 0) return;
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (::flock(fFolderFd, LOCK_SH | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    ::usleep(1000);
  }
  ReleaseFolder();
}

void TAtomicFile::ReleaseFolder() {
  if (fFolderFd < 0) return;
  ::close(fFolderFd);  // the lock goes with it
  fFolderFd = -1;
}

TAtomicFile::TGiven TAtomicFile::Refuse(int systemError) {
  Fail(systemError);
  return TGiven::Failed;
}

TAtomicFile::TGiven TAtomicFile::Refuse(const QString& reason) {
  Fail(reason);
  return TGiven::Failed;
}

std::vector<gid_t> TAtomicFile::WriterGroups() {
  // (setfsgid with -1 changes nothing and tells whom the file system takes
  // the writer for.)
  std::vector<gid_t> groups{gid_t(::setfsgid(gid_t(-1)))};
  const int n = ::getgroups(0, nullptr);
  if (n > 0) {
    groups.resize(size_t(n) + 1);
    groups.resize(size_t(std::max(0, ::getgroups(n, groups.data() + 1))) + 1);
  }
  return groups;
}

TAtomicFile::TGiven TAtomicFile::GiveAttributes(bool mayRemake) {
  // The owner and the group where the system lets the writer keep them: all
  // of them as root; the group as one of its members.
  struct stat copy {};
  if (::fstat(fFd, &copy) != 0) return Refuse(errno);
  if ((copy.st_uid != fOldOwner || copy.st_gid != fOldGroup) && ::fchown(fFd, fOldOwner, fOldGroup) != 0 &&
      copy.st_gid != fOldGroup) {
    ::fchown(fFd, uid_t(-1), fOldGroup);
  }
  if (::fstat(fFd, &copy) != 0) return Refuse(errno);
  fNewOwner = copy.st_uid;
  fNewGroup = copy.st_gid;
  // With another owner or group, the access list gives everybody what they
  // had (file_access.h), or the write is refused.
  TAccessPlan plan;
  const bool planned =
      PlanAccess(fOldOwner, fOldGroup, fOldMode, fOldAcl, fNewOwner, fNewGroup, WriterGroups(),
                 UserGroupsLookup(), &plan);
  if (!planned) {
    if (fNewOwner != fOldOwner || fNewGroup != fOldGroup) return Refuse(AttributesNotKeptReason(EOPNOTSUPP));
    plan.mode = fOldMode;
    plan.acl = fOldAcl;
  }
  if (!plan.change.None()) {
    // Where the file system takes no list, its plain mode is what would be.
    const bool lists = TakesAccessLists(fFd);
    return Refuse(AccessWouldChangeReason(lists ? plan.change : plan.changeWithoutAcl, !lists));
  }
  fNewMode = plan.mode;
  fNewAcl = plan.acl;
  // The other extended attributes: one that cannot be set fails the write,
  // as somebody would lose what it gave, unless the system keeps it for
  // itself (Dispensable).
  fNewXattrs.clear();
  for (const auto& [name, value] : fOldXattrs) {
    if (::fsetxattr(fFd, name.constData(), value.constData(), size_t(value.size()), 0) == 0) {
      fNewXattrs.emplace_back(name, value);
    } else if (!Dispensable(name, errno)) {
      return Refuse(AttributesNotKeptReason(errno));
    }
  }
  // The access list. Where the file system takes none, the write goes on
  // only when nobody gains or loses without it.
  if (!fNewAcl.isEmpty() &&
      ::fsetxattr(fFd, kAccessAclName, fNewAcl.constData(), size_t(fNewAcl.size()), 0) != 0) {
    const int err = errno;
    if (!planned) return Refuse(AttributesNotKeptReason(err));
    if (!plan.changeWithoutAcl.None()) return Refuse(AccessWouldChangeReason(plan.changeWithoutAcl, true));
    fNewAcl.clear();
    fNewMode = plan.modeWithoutAcl;
  }
  // A list the copy got from its folder, where the new file is to have none,
  // goes; only one that is there is removed, as a file system whose
  // attributes cannot be changed refuses even that.
  if (fNewAcl.isEmpty() && ::fgetxattr(fFd, kAccessAclName, nullptr, 0) >= 0 &&
      ::fremovexattr(fFd, kAccessAclName) != 0 && errno != ENODATA) {
    return Refuse(AttributesNotKeptReason(errno));
  }
  // The whole mode, setgid bit included, last: a change of owner clears it.
  // Until Commit the writer may write the copy, which the old file's mode may
  // not let its owner do.
  const mode_t writable = fNewMode | S_IRUSR | S_IWUSR;
  if (::fstat(fFd, &copy) == 0 && (copy.st_mode & 07777) != writable) ::fchmod(fFd, writable);
  if (::fstat(fFd, &copy) != 0) return Refuse(errno);
  // Permission bits the file system would not change (the setgid bit the
  // system clears for a writer outside the group is told at Commit). A copy
  // made again with them gives nobody more than the new file where it has
  // the owner and group it was made with, no list, and no folder's list
  // came in.
  if ((copy.st_mode & 0777) != (writable & 0777)) {
    const bool sameAsMade = fNewOwner == fMadeOwner && fNewGroup == fMadeGroup && fNewAcl.isEmpty();
    if (mayRemake && sameAsMade && !HasDefaultAcl(fFolder)) return TGiven::OnlyAtCreation;
    return Refuse(ModeNotKeptReason(fNewMode, copy.st_mode & 07777));
  }
  return TGiven::Given;
}

bool TAtomicFile::CheckAttributes() {
  // The mode again: writing may have cleared the setgid bit, and the writer's
  // own rights go back to the old file's. Whatever the file system would not
  // set fails the write, and so does an owner, list or attribute that is not
  // what was set.
  struct stat copy {};
  if (::fstat(fFd, &copy) != 0) return Fail(errno);
  if ((copy.st_mode & 07777) != fNewMode) {
    ::fchmod(fFd, fNewMode);
    if (::fstat(fFd, &copy) != 0) return Fail(errno);
  }
  const mode_t got = copy.st_mode & 07777;
  if (got != fNewMode) {
    if ((fNewMode & ~got) == S_ISGID) return Fail(SetgidNotKeptReason(copy.st_gid));
    return Fail(ModeNotKeptReason(fNewMode, got));
  }
  if (copy.st_uid != fNewOwner || copy.st_gid != fNewGroup) return Fail(AttributesNotKeptReason(EPERM));
  const auto read = [this](const char* name, QByteArray* value) {
    const auto get = [this](const char* n, void* buffer, size_t size) { return ::fgetxattr(fFd, n, buffer, size); };
    return ReadXattr(get, name, value) == 0;
  };
  QByteArray value;
  TAcl wanted, has;
  const bool hasAcl = read(kAccessAclName, &value) && ParseAcl(value, &has);
  if (!fNewAcl.isEmpty()) {
    if (!hasAcl || !ParseAcl(fNewAcl, &wanted) || has != wanted) return Fail(AttributesNotKeptReason(EOPNOTSUPP));
  } else if (hasAcl) {
    // A list that says no more than the mode is no list.
    ParseAcl(EncodeAcl(AclOfMode(got)), &wanted);
    if (has != wanted) return Fail(AttributesNotKeptReason(EOPNOTSUPP));
  }
  for (const auto& [name, set] : fNewXattrs) {
    if (!read(name.constData(), &value) || value != set) return Fail(AttributesNotKeptReason(EOPNOTSUPP));
  }
  return true;
}

QString TAtomicFile::CopyPath() const {
  if (fFd < 0) return QString();
  // An unnamed copy is reached through its entry under /proc.
  return fTemp.isEmpty() ? QStringLiteral("/proc/self/fd/%1").arg(fFd) : QFile::decodeName(fTemp);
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
  // Checked only now that every byte is written: a write by an ordinary
  // user clears the setgid bit.
  if (fReplaces && !CheckAttributes()) {
    Discard();
    return false;
  }
  // The bytes, and the owner, permissions and attributes, are on the disk
  // before the name is replaced, so a crash of the system leaves the old file
  // or the whole new one. A file system that cannot sync (EINVAL) is taken
  // as it is.
  int synced;
  while ((synced = ::fsync(fFd)) != 0 && errno == EINTR) {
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
  // The name may have become something else while the copy was written (a
  // print takes its time): a named pipe, a device or a socket put there
  // meanwhile is not ours to take away.
  struct stat now {};
  if (::lstat(fTarget.constData(), &now) == 0 &&
      (S_ISFIFO(now.st_mode) || S_ISCHR(now.st_mode) || S_ISBLK(now.st_mode) || S_ISSOCK(now.st_mode))) {
    if (folderFd >= 0) ::close(folderFd);
    Discard();
    return Fail(NotRegularFileReason());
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
  ReleaseFolder();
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
