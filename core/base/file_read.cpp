#include "core/base/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/base/missing_name.h"
#include "core/base/sysreason.h"

namespace {
std::mutex gHookMutex;
std::atomic<bool> gHookSet{false};
std::function<void(const QString&)> gBeforeOpenHook;

void RunBeforeOpenHook(const QString& fileName) {
  if (!gHookSet.load()) return;
  std::function<void(const QString&)> hook;
  {
    const std::lock_guard lock(gHookMutex);
    hook = gBeforeOpenHook;
  }
  if (hook) hook(fileName);
}
}  // namespace

int64_t ReadFileAt(int fd, void* dst, int64_t count, int64_t pos) {
  char* out = static_cast<char*>(dst);
  int64_t done = 0;
  while (done < count) {
    // No single read asks for more than a gigabyte.
    const ssize_t got =
        ::pread(fd, out + done, static_cast<size_t>(std::min<int64_t>(count - done, int64_t(1) << 30)), pos + done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += got;
  }
  return done;
}

void SetBeforeReadOpenHook(std::function<void(const QString& fileName)> hook) {
  const std::lock_guard lock(gHookMutex);
  gBeforeOpenHook = std::move(hook);
  gHookSet = bool(gBeforeOpenHook);
}

TReadFile::~TReadFile() { Close(); }

void TReadFile::Close() {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
  fSize = 0;
}

bool TReadFile::Fail(int systemError) {
  Close();
  fSystemError = systemError;
  fError = SystemReasonText(systemError);
  return false;
}

bool TReadFile::Open(const QString& fileName) {
  Close();
  fError.clear();
  fSystemError = 0;
  if (fileName.isEmpty()) return Fail(ENOENT);
  RunBeforeOpenHook(fileName);
  // O_NONBLOCK: a named pipe without a writer opens at once instead of
  // waiting for one; it is refused just below, before anything reads it.
  // A file system in user space may say for a moment that a file another
  // program has just replaced is not there: the open is tried again while
  // the name is not really gone (core/base/missing_name.h).
  const QByteArray name = QFile::encodeName(fileName);
  TNameLook look(name);
  int fd = -1;
  int error = 0;
  for (int replaced = 0; fd < 0; ++replaced) {
    fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) break;
    error = errno;
    if (error == EINTR) continue;
    if ((error != ENOENT && error != ESTALE) || replaced == 32) break;
    struct stat there {};
    if (const int missing = look.Stat(&there); missing != 0) {
      error = missing;
      break;
    }
  }
  if (fd < 0) {
    // A socket cannot be opened at all (ENXIO): it is told for what it is.
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      fError = NotRegularFileReason();
      return false;
    }
    return Fail(error);
  }
  fFd = fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Fail(errno);
  if (S_ISDIR(st.st_mode)) return Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    Close();
    fError = NotRegularFileReason();
    return false;
  }
  // Reads of a regular file never wait anyway; the flag goes so that the
  // descriptor behaves as any other wherever it is handed on.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Fail(errno);
  fSize = st.st_size;
  return true;
}

int TReadFile::Release() {
  const int fd = fFd;
  fFd = -1;
  fSize = 0;
  return fd;
}

bool TReadFile::ReadHead(int64_t count, QByteArray& bytes) {
  if (fFd < 0) return false;
  const int64_t have = std::min<int64_t>(bytes.size(), count);
  bytes.resize(static_cast<qsizetype>(count));
  const int64_t got = ReadFileAt(fFd, bytes.data() + have, count - have, have);
  if (got == count - have) return true;
  fSystemError = got < 0 ? errno : 0;
  fError = got < 0 ? SystemReasonText(fSystemError) : QStringLiteral("Файл стал короче, пока его читали");
  bytes.clear();
  return false;
}

bool TReadFile::ReadAll(QByteArray& bytes) {
  if (fFd < 0) return false;
  QByteArray out(static_cast<qsizetype>(fSize), Qt::Uninitialized);
  const int64_t got = ReadFileAt(fFd, out.data(), fSize, 0);
  if (got < 0) {
    fSystemError = errno;
    fError = SystemReasonText(fSystemError);
    return false;
  }
  if (got != fSize) {
    fSystemError = 0;
    fError = QStringLiteral("Файл стал короче, пока его читали");
    return false;
  }
  bytes = std::move(out);
  return true;
}
