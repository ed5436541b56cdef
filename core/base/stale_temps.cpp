#include "core/base/stale_temps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// Removes `name` in the folder `dirFd` when it is a leftover: a regular file
// whose lock nobody holds (a write in progress holds it from just after the
// file's creation until it was renamed or removed), whose head is ours or
// which is empty (a write killed before its first bytes), and whose name
// still refers to the file that was locked (a write that finished a moment
// ago renamed it away before letting the lock go). A write whose copy is
// taken before it could lock it notices and makes another.
bool RemoveIfStale(int dirFd, const char* name, const std::function<bool(const QByteArray& head)>& isOurs) {
  const TFd fd(::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return false;
  struct stat locked {};
  if (::fstat(fd.Get(), &locked) != 0 || !S_ISREG(locked.st_mode)) return false;
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;  // a live write, or no locks here
  const QByteArray head = ReadHead(fd.Get());
  if (!head.isEmpty() && !isOurs(head)) return false;
  struct stat named {};
  if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) return false;
  // Removed while the lock is held, so no write can have taken the file over.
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
  for (const QByteArray& name : candidates) {
    if (RemoveIfStale(::dirfd(dir), name.constData(), isOurs)) ++removed;
  }
  ::closedir(dir);
  return removed;
}
