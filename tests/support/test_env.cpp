/*
 * Test helpers that change the process's surroundings and put them back: environment variables,
 * temporary data directories named through those variables, the capabilities that bypass file
 * permissions, and a named pipe released after a wait. File reading, file writing and running an
 * installed tool report failure through their return values.
 */
#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace albumora::test {

// Records whether the variable was set and its old value before changing it, so the destructor can
// unset it again rather than leave it empty.
TScopedEnv::TScopedEnv(const char* name, const std::optional<QString>& value)
    : fName(name), fHad(qEnvironmentVariableIsSet(name)), fOld(qgetenv(name)) {
  if (value)
    qputenv(name, value->toUtf8());
  else
    qunsetenv(name);
}

TScopedEnv::~TScopedEnv() {
  if (fHad)
    qputenv(fName, fOld);
  else
    qunsetenv(fName);
}

// Common(), User() and Projects() read fRoot's path here, so fRoot must be constructed before
// these members.
TTempDataDirs::TTempDataDirs()
    : fCommonVar("ALBUMORA_COMMON_DIR", Common()),
      fUserVar("ALBUMORA_USER_DIR", User()),
      fProjectsVar("ALBUMORA_PROJECTS_DIR", Projects()) {}

TTempDataDirs::~TTempDataDirs() = default;

QString TTempDataDirs::Common() const { return fRoot.path() + "/common"; }
QString TTempDataDirs::User() const { return fRoot.path() + "/user"; }
QString TTempDataDirs::Projects() const { return fRoot.path() + "/projects"; }

QString TestDataPath(const QString& name) {
  return QDir(QStringLiteral(ALBUMORA_TEST_DATA_DIR)).filePath(name);
}

QByteArray ReadFileBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TToolRun RunTool(const QString& tool, const QStringList& args) {
  TToolRun r;
  const QString exe = QStandardPaths::findExecutable(tool);
  if (exe.isEmpty()) {
    r.err = tool + QStringLiteral(" is not installed");
    return r;
  }
  QProcess p;
  p.start(exe, args);
  // On a timeout the tool is killed and waited for again before returning, and ok stays false.
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
    r.err = QStringLiteral("timed out");
    return r;
  }
  r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  r.out = p.readAllStandardOutput();
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

TIdleFifo::TIdleFifo(const QString& path, int patience) : fPath(QFile::encodeName(path)) {
  fMade = ::mkfifo(fPath.constData(), 0644) == 0;
  if (!fMade) return;
  // After `patience` milliseconds the thread opens the pipe for writing every 20 ms and closes it
  // at once. A reader waiting on the pipe is then let go and sees its end.
  fReleaser = std::thread([this, patience] {
    const auto start = std::chrono::steady_clock::now();
    while (!fStop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(patience)) continue;
      // Opens only while a reader has the pipe open.
      const int fd = ::open(fPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  });
}

TIdleFifo::~TIdleFifo() {
  // The thread is stopped and joined before the pipe is removed, so it never opens the path after
  // that.
  fStop = true;
  if (fReleaser.joinable()) fReleaser.join();
  // Only a pipe, never what a test may have put in its place.
  struct stat st {};
  if (fMade && ::lstat(fPath.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) ::unlink(fPath.constData());
}

TPermissionsApply::TPermissionsApply() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  if (::syscall(SYS_capget, &header, saved) != 0) return;
  for (int i = 0; i < 2; ++i) {
    fSaved[i][0] = saved[i].effective;
    fSaved[i][1] = saved[i].permitted;
    fSaved[i][2] = saved[i].inheritable;
  }
  __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
  // Drops only the two permission-bypass capabilities from the effective set, both in the first
  // word, so file permission checks apply even when the tests run as root. The permitted set is
  // untouched, which lets the destructor raise them again.
  lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  fLowered = ::syscall(SYS_capset, &header, lowered) == 0;
}

TPermissionsApply::~TPermissionsApply() {
  if (!fLowered) return;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved[2]{};
  for (int i = 0; i < 2; ++i) saved[i] = {fSaved[i][0], fSaved[i][1], fSaved[i][2]};
  ::syscall(SYS_capset, &header, saved);
}

}  // namespace albumora::test
