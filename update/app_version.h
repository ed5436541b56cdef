#pragma once
// Program versions as the updater compares them, and the two small text helpers
// of the version file.

#include <QByteArray>
#include <QString>
#include <cstdint>

struct TAppVersion {
  int32_t Major = 0;
  int32_t Minor = 0;
  int32_t Version = 0;
  int32_t Build = 0;

  void Zero();
  // "Major-Minor" (for example "4-06"): the first two tokens between "-"
  // characters, leading ones skipped, each an integer as StrToInt reads it; any
  // further tokens are ignored. Version and Build become 0. On failure the
  // version is zero and the result false.
  bool ParseStr(const QString& s);
  // True when this version is greater, comparing Major, Minor, Version, Build.
  bool NewerThan(const TAppVersion& v) const;
  // "Major.Minor.Version", the form stored in the update settings.
  QString VersionStr() const;
  bool IsZero() const { return Major == 0 && Minor == 0 && Version == 0 && Build == 0; }
};

// Reads back what VersionStr wrote ("4.6.0"; two or three numbers). False, with
// the version zero, for anything else.
bool ParseStoredVersion(const QString& s, TAppVersion& v);

// Removes the next token from `s` and returns it: delimiters (any character of
// `delimiters`) before it are skipped, the one after it is removed with it.
// An empty result means nothing but delimiters was left.
QString FetchToken(QString& s, const QString& delimiters);

// A whole file as bytes, at most `maxBytes` of it. False (and nothing read)
// when it cannot be read or is bigger than that.
bool ReadFileToString(const QString& fileName, QByteArray& out, qint64 maxBytes);
