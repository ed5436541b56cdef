#include "core/base/atomicfile.h"

#include <atomic>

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
  if (fFile.write(data, size) != size) {
    fFailed = true;
    fError = fFile.errorString();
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
  if (!fFile.commit()) {
    fError = fFile.errorString();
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
