#pragma once
// Helpers shared by the tests: private data folders and paths of test data.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace albumora::test {

// Sets an environment variable (UTF-8), or with nullopt removes it, for the
// lifetime of the object; then puts back what was there before.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::optional<QString>& value);
  ~TScopedEnv();
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* fName;
  bool fHad;
  QByteArray fOld;
};

// Points the program's three data folders (common, user, projects) at fresh
// temporary folders for the lifetime of the object, so no test touches a real home.
class TTempDataDirs {
 public:
  TTempDataDirs();
  ~TTempDataDirs();
  TTempDataDirs(const TTempDataDirs&) = delete;
  TTempDataDirs& operator=(const TTempDataDirs&) = delete;

  QString Root() const { return fRoot.path(); }
  QString Common() const;
  QString User() const;
  QString Projects() const;

 private:
  QTemporaryDir fRoot;
  TScopedEnv fCommonVar, fUserVar, fProjectsVar;
};

// Absolute path of a file in tests/data.
QString TestDataPath(const QString& name);

// The whole content of a file; empty when it cannot be read.
QByteArray ReadFileBytes(const QString& path);
// Writes `bytes` as the whole content of a file; false when it cannot be
// written.
bool WriteFileBytes(const QString& path, const QByteArray& bytes);

// What a second, independent reader (ImageMagick, poppler-utils) said.
struct TToolRun {
  bool ok = false;  // found, ended within a minute, exit status 0
  QByteArray out;
  QString err;
};
// Runs a program found on PATH with `args`; not ok when it is not installed.
TToolRun RunTool(const QString& tool, const QStringList& args);

// A named pipe at `path` that nobody writes to, for readers that must refuse
// it at once. A reader still waiting on it after `patience` milliseconds is
// let go, again and again until the object ends, by a writer that opens it and
// closes it at once: a test of a reader that waits then fails instead of
// hanging. The pipe goes with the object, so that nothing after it (a
// fixture's tear-down reading the same file) can wait on it with nobody left
// to let it go.
class TIdleFifo {
 public:
  explicit TIdleFifo(const QString& path, int patience = 3000);
  ~TIdleFifo();
  TIdleFifo(const TIdleFifo&) = delete;
  TIdleFifo& operator=(const TIdleFifo&) = delete;

  bool Made() const { return fMade; }

 private:
  QByteArray fPath;
  bool fMade = false;
  std::atomic<bool> fStop{false};
  std::thread fReleaser;
};

// While it lives, the calling thread meets files and folders as their
// permission bits say even when it runs as root: the capabilities that
// override them leave its effective set (and come back after).
class TPermissionsApply {
 public:
  TPermissionsApply();
  ~TPermissionsApply();
  TPermissionsApply(const TPermissionsApply&) = delete;
  TPermissionsApply& operator=(const TPermissionsApply&) = delete;

 private:
  uint32_t fSaved[2][3] = {};  // the capability sets as the system gave them
  bool fLowered = false;
};

}  // namespace albumora::test
