#pragma once
// Writing a file never destroys the previous good one: the data goes to a
// temporary file in the same folder, which replaces the target only after every
// byte was written and flushed. Any failure leaves the old file byte for byte.

#include <QByteArray>
#include <QSaveFile>
#include <QString>

class TAtomicFile {
 public:
  explicit TAtomicFile(const QString& path);
  ~TAtomicFile();  // cancels an uncommitted write
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  bool Open();
  bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
  bool Write(const char* data, qint64 size);
  // Flushes and renames over the target. False when anything failed on the way.
  bool Commit();
  QString ErrorString() const { return fError; }

 private:
  QSaveFile fFile;
  QString fError;
  bool fFailed = false;
  bool fOpen = false;
};

// The whole of `bytes` into `path`, atomically. False (with a reason) on failure.
bool SaveFileAtomic(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// For tests: the next `count` atomic writes fail as on a full disk (after part of
// the data was written to the temporary file).
void InjectAtomicWriteFailures(int count);
