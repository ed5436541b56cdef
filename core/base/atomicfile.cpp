#include "core/base/atomicfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "core/base/sysreason.h"

namespace {
std::atomic<int> gInjectedFailures{0};

bool TakeInjectedFailure() {
  int n = gInjectedFailures.load();
  while (n > 0) {
    if (gInjectedFailures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// Replacing a large file frees its blocks, which takes the file system tens
// of milliseconds for a few hundred megabytes. Holding the old file open
// across the rename moves that work to the moment it is closed, which a
// background thread does, so the caller does not wait for it.
class TReplacedFileHold {
 public:
  explicit TReplacedFileHold(const QString& path) {
    fFd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fFd >= 0 && (::fstat(fFd, &st) != 0 || st.st_size < kWorthHolding)) {
      ::close(fFd);
      fFd = -1;
    }
  }
  ~TReplacedFileHold() {
    if (fFd < 0) return;
    const int fd = fFd;
    try {
      std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error&) {
      ::close(fd);
    }
  }
  TReplacedFileHold(const TReplacedFileHold&) = delete;
  TReplacedFileHold& operator=(const TReplacedFileHold&) = delete;

 private:
  static constexpr off_t kWorthHolding = 16 * 1024 * 1024;
  int fFd = -1;
};

}  // namespace

void InjectAtomicWriteFailures(int count) { gInjectedFailures = count < 0 ? 0 : count; }

TAtomicFile::TAtomicFile(const QString& path) : fFile(path) {}

TAtomicFile::~TAtomicFile() {
  if (fOpen) fFile.cancelWriting();
}

bool TAtomicFile::Open() {
  fFailed = false;
  fError.clear();
  errno = 0;
  fOpen = fFile.open(QIODevice::WriteOnly);
  if (!fOpen) {
    const int err = errno;
    fFailed = true;
    fError = FileFailureReason(fFile, err);
  } else if (TakeInjectedFailure()) {
    fFailed = true;
    fError = SystemReasonText(ENOSPC);
  }
  return fOpen;
}

bool TAtomicFile::Write(const char* data, qint64 size) {
  if (!fOpen || fFailed) return false;
  errno = 0;
  if (fFile.write(data, size) != size) {
    const int err = errno;
    fFailed = true;
    fError = FileFailureReason(fFile, err);
    return false;
  }
  return true;
}

bool TAtomicFile::Commit() {
  if (!fOpen) return false;
  if (fFailed) {
    fFile.cancelWriting();
    fOpen = false;
    return false;
  }
  fOpen = false;
  const TReplacedFileHold replaced(fFile.fileName());
  errno = 0;
  if (!fFile.commit()) {
    const int err = errno;
    fError = FileFailureReason(fFile, err);
    return false;
  }
  return true;
}

bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error) {
  TAtomicFile f(path);
  const bool ok = f.Open() && f.Write(bytes) && f.Commit();
  if (!ok && error) *error = f.ErrorString();
  return ok;
}
