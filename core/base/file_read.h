#pragma once
// Reading an outside file. It is opened without ever waiting and only when it
// is a regular file: a named pipe would hold the open (or a read) until some
// other program writes to it, a device may stream for ever. It is then read
// piece by piece with pread and never mapped: a file cut short or failing
// underneath a mapping kills the program with SIGBUS, while a read only comes
// back short or with an error.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Reads `count` bytes at `pos` of the open file `fd` into `dst`, going on
// after interrupted and partial reads. Returns how many bytes were read:
// fewer than `count` when the file ends first, -1 (errno set) when a read
// fails.
int64_t ReadFileAt(int fd, void* dst, int64_t count, int64_t pos);

// A regular file open for reading; closed with the object.
class TReadFile {
 public:
  TReadFile() = default;
  ~TReadFile();
  TReadFile(const TReadFile&) = delete;
  TReadFile& operator=(const TReadFile&) = delete;

  // Opens `fileName` (symbolic links followed). False, with the reason in
  // Russian, when it cannot be opened or is a folder, a named pipe, a device
  // or a socket (NotRegularFileReason, core/base/sysreason.h).
  bool Open(const QString& fileName);
  int Handle() const { return fFd; }
  // The size when it was opened: what a read of the whole file takes.
  int64_t Size() const { return fSize; }
  // Hands the descriptor over to the caller, who closes it.
  int Release();

  // The whole file as large as it was when opened. False, with the reason,
  // when a read fails or the file has become shorter. Memory running out
  // throws std::bad_alloc.
  bool ReadAll(QByteArray& bytes);

  // Makes `bytes` the first `count` bytes of the file, reading only what it
  // does not hold yet (a head read in growing pieces is read once). False,
  // with the reason and `bytes` emptied, when a read fails or the file ends
  // first. Memory running out throws std::bad_alloc.
  bool ReadHead(int64_t count, QByteArray& bytes);

  QString ErrorString() const { return fError; }
  // errno of the failed call; 0 when the file was refused for what it is.
  int SystemError() const { return fSystemError; }

 private:
  bool Fail(int systemError);
  void Close();

  int fFd = -1;
  int64_t fSize = 0;
  QString fError;
  int fSystemError = 0;
};

// For tests: called with the file's name right before TReadFile opens it
// (null: nothing is called), standing for whatever happens to the file
// between a check and the open.
void SetBeforeReadOpenHook(std::function<void(const QString& fileName)> hook);
