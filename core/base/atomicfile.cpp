#include "core/base/atomicfile.h"

#include <atomic>
#include <cerrno>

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
