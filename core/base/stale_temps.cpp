#include "core/base/stale_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"

namespace {
constexpr int kRandomChars = 8;
const QString kMarker = QStringLiteral(".~albumora-tmp~");
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kAlphabetSize = int(sizeof(kAlphabet)) - 1;
// The longest file name the file systems we write to take, in bytes.
constexpr qsizetype kNameMaxBytes = 255;

bool RandomChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// The part of the name taken from the target: all of it, or as much as leaves
// room for the marker and the random tail when the name is very long.
QString Stem(const QString& targetName) {
  const qsizetype room = kNameMaxBytes - QFile::encodeName(kMarker).size() - kRandomChars;
  QString stem = targetName;
  while (!stem.isEmpty() && QFile::encodeName(stem).size() > room) {
    stem.chop(stem.size() >= 2 && stem.back().isLowSurrogate() ? 2 : 1);
  }
  return stem;
}

class TFd {
 public:
  explicit TFd(int fd) : fFd(fd) {}
  ~TFd() {
    if (fFd >= 0) ::close(fFd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fFd; }

 private:
  int fFd;
};

QByteArray ReadHead(int fd) {
  QByteArray head(kStaleTempHeadBytes, Qt::Uninitialized);
  head.truncate(qsizetype(std::max<int64_t>(0, ReadFileAt(fd, head.data(), head.size(), 0))));
  return head;
}

// A copy opened to be locked: for reading, or where this user may only
// write it, for writing (without changing it). -1 with the system's error.
int OpenToLock(int dirFd, const char* name) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::openat(dirFd, name, O_RDONLY | flags);
  if (fd >= 0 || (errno != EACCES && errno != EPERM)) return fd;
  return ::openat(dirFd, name, O_WRONLY | flags);
}

bool Refused(int err) { return err == EACCES || err == EPERM; }

// What a look at a copy finds.
enum class TLook {
  Kept,   // a live write's, another's file, or not to be told
  Gone,   // a leftover, removed
  Empty,  // empty, unlocked or not to be opened: a leftover unless a write is making it
};

// Looks at `name` in the folder `dirFd`: a leftover is a regular file whose
// lock nobody holds (a write in progress holds it from just after the
// file's creation until it was renamed or removed), whose head is ours, and
// whose name still refers to the file that was locked (a write that
// finished a moment ago renamed it away before letting the lock go). Such a
// one is removed at once, while the lock is held, so no write can have taken
// it over. An empty one, or one that cannot be opened, is told as such: it
// may be a live write's that has not yet locked it or given it its rights.
TLook Look(int dirFd, const char* name, const std::function<bool(const QByteArray& head)>& isOurs) {
  const TFd held(OpenToLock(dirFd, name));
  if (held.Get() < 0) return Refused(errno) ? TLook::Empty : TLook::Kept;
  struct stat locked {};
  if (::fstat(held.Get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return TLook::Kept;
  if (::flock(held.Get(), LOCK_EX | LOCK_NB) != 0) return TLook::Kept;  // a live write, or no locks here
  if (locked.st_size == 0) return TLook::Empty;
  const QByteArray head = ReadHead(held.Get());
  if (head.isEmpty() || !isOurs(head)) return TLook::Kept;  // not ours, or not to be read
  struct stat named {};
  if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return TLook::Kept;
  if (named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) return TLook::Kept;
  return ::unlinkat(dirFd, name, 0) == 0 ? TLook::Gone : TLook::Kept;
}

// Removes the empty copy `name` in the folder `dirFd` (at `folder`), while
// the remover holds the folder's lock alone: no write of the folder is then
// between making a named copy and locking it and giving it its rights. One
// this user may open must still be unlocked and empty; one he may not
// open, empty and private to its maker, without a list: a write killed
// before it gave its copy its rights (a live write's copy has the file's
// rights, which let whoever may write the file open it).
bool RemoveEmpty(int dirFd, const QByteArray& folder, const char* name) {
  const TFd fd(OpenToLock(dirFd, name));
  if (fd.Get() < 0 && !Refused(errno)) return false;
  struct stat st {};
  if (fd.Get() >= 0) {
    if (::fstat(fd.Get(), &st) != 0 || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  } else {
    if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || (st.st_mode & 077) != 0) return false;
    const QByteArray path = folder + '/' + name;
    if (::lgetxattr(path.constData(), "system.posix_acl_access", nullptr, 0) >= 0 ||
        (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP))
      return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_size != 0) return false;
  struct stat named {};
  if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (named.st_dev != st.st_dev || named.st_ino != st.st_ino) return false;
  return ::unlinkat(dirFd, name, 0) == 0;
}
}  // namespace

QString NewTempName(const QString& targetName) {
  QString name = Stem(targetName) + kMarker;
  auto* random = QRandomGenerator::global();
  for (int i = 0; i < kRandomChars; ++i) name += QLatin1Char(kAlphabet[random->bounded(kAlphabetSize)]);
  return name;
}

bool IsTempName(const QString& name, const QString& targetName) {
  if (targetName.isEmpty()) return false;
  const QString head = Stem(targetName) + kMarker;
  if (name.size() != head.size() + kRandomChars || !name.startsWith(head)) return false;
  for (QChar c : QStringView(name).right(kRandomChars)) {
    if (!RandomChar(c)) return false;
  }
  return true;
}

int RemoveStaleTemps(const QString& target, const std::function<bool(const QByteArray& head)>& isOurs) {
  if (!isOurs) return 0;
  // The copies lie where the writes put them: beside the file a symbolic link
  // leads to.
  const QFileInfo info(AtomicWriteTarget(target));
  const QString targetName = info.fileName();
  if (targetName.isEmpty()) return 0;
  const QByteArray prefix = QFile::encodeName(Stem(targetName) + kMarker);
  DIR* dir = ::opendir(QFile::encodeName(info.absolutePath()).constData());
  if (!dir) return 0;
  // The names are gathered first: removing entries while reading the folder
  // may make the reading skip or repeat some.
  QList<QByteArray> candidates;
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name.startsWith(prefix) && IsTempName(QFile::decodeName(name), targetName)) candidates.append(name);
  }
  int removed = 0;
  QList<QByteArray> empty;
  for (const QByteArray& name : candidates) {
    switch (Look(::dirfd(dir), name.constData(), isOurs)) {
      case TLook::Gone:
        ++removed;
        break;
      case TLook::Empty:
        empty.append(name);
        break;
      case TLook::Kept:
        break;
    }
  }
  // Writes share the folder's lock while they make their copies; taken
  // alone, it tells that none is making one now.
  if (!empty.isEmpty() && ::flock(::dirfd(dir), LOCK_EX | LOCK_NB) == 0) {
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    for (const QByteArray& name : empty) {
      if (RemoveEmpty(::dirfd(dir), folder, name.constData())) ++removed;
    }
    ::flock(::dirfd(dir), LOCK_UN);
  }
  ::closedir(dir);
  return removed;
}
