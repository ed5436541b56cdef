#pragma once
// One file fetched over http(s) into place: the data goes to "<target>.part",
// which replaces the target only when every byte was written, flushed, closed
// and (when a SHA-256 is known) checked. Anything else deletes it, except that
// a resumable download keeps the data of a transfer that broke off, with a
// note of the address and the server's validator in "<target>.part.info", and
// asks for the rest the next time.

#include <QString>
#include <atomic>
#include <functional>

struct TDownloadOptions {
  QString Url;
  QString FileName;
  bool Resumable = false;
  // The largest file accepted (with a resumed part counted in); -1 for no
  // limit. An announced size over it is refused before anything is written.
  qint64 MaxSize = -1;
  QString Sha256;         // 64 hex digits; empty: not checked
  int ConnectTimeoutMs = -1;
  int ReadTimeoutMs = -1;
  qint64 LowSpeedLimit = 0;  // bytes per second over LowSpeedTimeMs (0: none)
  int LowSpeedTimeMs = 0;
  int TotalTimeoutMs = -1;
  // Plain http only to this computer (see TMegaBase).
  bool ClearTextLoopbackOnly = false;
  // The bytes that may still be written beside the target; asked before the
  // first byte and again every few megabytes. Null: not checked.
  std::function<qint64()> FreeSpace;
  // A PEM file of the certificates to trust instead of the system's.
  QString CaBundle;
  const std::atomic<bool>* StopFlag = nullptr;
};

enum class TDownloadFailure {
  None,
  Transfer,  // the address, the connection or the server failed
  Local,     // the file could not be written or put in place
  TooLarge,  // bigger than MaxSize
  NoSpace,   // bigger than the free space
  Checksum,  // the data does not match Sha256
};

struct TDownloadResult {
  bool Ok = false;
  TDownloadFailure Failure = TDownloadFailure::None;
  // For the log: why it failed (empty when nothing was tried).
  QString Error;
  // The byte the server continued from (0: from the start).
  qint64 ResumedFrom = 0;
};

TDownloadResult DownloadToFile(const TDownloadOptions& options);

// True for exactly 64 hexadecimal digits.
bool IsSha256Text(const QString& text);
// The SHA-256 of a file in lower-case hex; empty when it cannot be read.
QString FileSha256(const QString& fileName);
// Removes "<target>.part" and "<target>.part.info", what a broken resumable
// download keeps.
void RemovePartialDownload(const QString& fileName);
