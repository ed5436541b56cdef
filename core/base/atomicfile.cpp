#include "core/base/atomicfile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {
std::atomic<int> gInjectedFailures{0};

bool TakeInjectedFailure() {
  int n = gInjectedFailures.load();
  while (n > 0) {
    if (gInjectedFailures.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// The reason of a failed write: what the file says, or, when it only knows
// that something failed (a write that stopped short of its size), the
// system's error of that write.
QString FailureReason(const QFileDevice& file, int systemError) {
  QString reason = file.errorString();
  const bool vague = reason.isEmpty() || reason == QLatin1String("Unknown error");
  if (vague && systemError != 0) reason = QString::fromLocal8Bit(std::strerror(systemError));
  return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
}
}  // namespace

void InjectAtomicWriteFailures(int count) { gInjectedFailures = count < 0 ? 0 : count; }

TAtomicFile::TAtomicFile(const QString& path) : fFile(path) {}

TAtomicFile::~TAtomicFile() {
  if (fOpen) fFile.cancelWriting();
}

bool TAtomicFile::Open() {
  fFailed = false;
  fError.clear();
  fOpen = fFile.open(QIODevice::WriteOnly);
  if (!fOpen) {
    fFailed = true;
    fError = fFile.errorString();
  } else if (TakeInjectedFailure()) {
    fFailed = true;
    fError = QStringLiteral("No space left on device");
  }
  return fOpen;
}

bool TAtomicFile::Write(const char* data, qint64 size) {
  if (!fOpen || fFailed) return false;
  errno = 0;
  if (fFile.write(data, size) != size) {
    const int err = errno;
    fFailed = true;
    fError = FailureReason(fFile, err);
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
  errno = 0;
  if (!fFile.commit()) {
    const int err = errno;
    fError = FailureReason(fFile, err);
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
