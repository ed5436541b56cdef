#pragma once
// The version file ("update.txt") as published next to the installer, line by
// line: the new version as Major-Minor ("4-06"); the installer's address; the
// installer's SHA-256 (64 hex digits; anything else counts as none, and
// without one nothing is downloaded); the installer's parameters, or exactly
// "none"; release notes to the end.

#include <QByteArray>
#include <QString>

#include "update/app_version.h"

struct TVersionFile {
  TAppVersion Version;
  QString InstallerURL;     // empty when the line is missing or blank
  QString InstallerSHA256;  // lower-case; empty when the third line is no checksum
  QString CommandLine;      // empty for "none" or a missing line
  // The fifth line onwards, each followed by "\r\n", then one more "\r\n";
  // empty when there are none.
  QString Notes;
};

enum class TVersionFileStatus {
  Ok,
  Empty,       // no lines at all
  BadVersion,  // the first line is not Major-Minor
};

// The text is decoded as every text file of the program (byte-order mark,
// else UTF-8 when valid, else Windows-1251) and split at CRLF, LF or CR.
TVersionFileStatus ParseVersionFile(const QByteArray& bytes, TVersionFile& out);
