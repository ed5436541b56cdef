#pragma once
// One file fetched over http(s) into place: the data goes to "<target>.part",
// which replaces the target only when every byte was written, flushed, closed
// and (when a SHA-256 is known) checked. Anything else deletes it, except that
// a resumable download keeps the data of a transfer that broke off, with a
// note of the address and the server's validator in "<target>.part.info", and
// asks for the rest the next time.

#include <QString>
#include <atomic>

struct TDownloadOptions {
  QString Url;
  QString FileName;
  bool Resumable = false;
  qint64 MaxSize = -1;    // the largest response body accepted; -1 for no limit
  QString Sha256;         // 64 hex digits; empty: not checked
  int ConnectTimeoutMs = -1;
  int ReadTimeoutMs = -1;
  const std::atomic<bool>* StopFlag = nullptr;
};

struct TDownloadResult {
  bool Ok = false;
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
