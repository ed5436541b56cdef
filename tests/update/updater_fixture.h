#pragma once
// The surroundings of an updater test: private data folders, the updater
// started as the program starts it (with short time-outs), a message recorder
// with scripted answers, recording close hooks, and a local server.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

#include "core/base/atomicfile.h"
#include "core/base/inifile.h"
#include "core/base/textcodec.h"
#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "tests/support/test_env.h"
#include "tests/update/support/http_test_server.h"
#include "tests/update/update_test_util.h"
#include "update/auto_update.h"
#include "update/update_window.h"

namespace updtest {

// An installer for the tests: writes its arguments (one a line) and then its
// working folder into the file named by its second argument.
inline QByteArray MarkerScript() {
  return "#!/bin/sh\n"
         "out=\"$2\"\n"
         "printf '%s\\n' \"$@\" > \"$out.tmp\"\n"
         "pwd >> \"$out.tmp\"\n"
         "mv \"$out.tmp\" \"$out\"\n";
}

inline QString Sha256Of(const QByteArray& b) {
  return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fDirs = std::make_unique<albumora::test::TTempDataDirs>();
    ASSERT_TRUE(InitAppConsts());
    AutoUpdateLimits.ConnectMs = 2000;
    AutoUpdateLimits.ReadMs = 400;
    AutoUpdateLimits.JoinMs = 3000;
    InitAutoUpdate();
    SetUpdateCloseHooks({[this] {
                           ++closeQuestions;
                           return allowClose;
                         },
                         [this] { ++endRequests; }});
    ASSERT_TRUE(server.Listening());
  }

  void TearDown() override {
    FinalizeAutoUpdate();
    SetUpdateCloseHooks({});
    InjectAtomicWriteFailures(0);
    FinalizeAppConsts();
    AutoUpdateLimits = TAutoUpdateLimits();
    fDirs.reset();
  }

  // Automatic checking on, the version file at `path` of the server.
  void Enable(const QString& path, double periodDays = 0) {
    AutoUpdateEnabled = true;
    AutoUpdatePeriod = periodDays;
    UpdateURL = server.Url(path);
  }

  // A version file: version, installer address, third line, parameters, notes.
  static QByteArray VersionFile(const QString& version, const QString& installer, const QString& third = QString(),
                                const QString& params = QStringLiteral("none"), const QStringList& notes = {}) {
    QStringList lines{version, installer, third, params};
    lines += notes;
    return lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
  }

  // StartAutoUpdate as the main window calls it, then the event loop until
  // the check has ended and its worker is joined.
  // `forced`: as the menu command calls it.
  void RunCheck(bool runPendingInstaller = true, bool forced = false) {
    StartAutoUpdate(runPendingInstaller, nullptr, forced);
    ASSERT_TRUE(PumpUntil([] { return frmAutoUpdate == nullptr; }, 20000));
    ReapClosedUpdateWindows();
  }

  // A new start of the program: the settings are written and read back.
  void Restart() {
    FinalizeAutoUpdate();
    InitAutoUpdate();
  }

  QString User() const { return fDirs->User(); }
  QString Root() const { return fDirs->Root(); }
  QString Install() const { return UpdateInstallFolder; }
  QString Installer() const { return Install() + InstallerFileName; }

  QStringList InstallFiles() const {
    return QDir(Install()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  }

  // The texts of the log's lines (without their time prefix).
  QStringList LogTexts() const {
    QFile f(JoinLog());
    QStringList out;
    if (!f.open(QIODevice::ReadOnly)) return out;
    for (const QString& line : SplitLines(QString::fromUtf8(f.readAll()))) {
      const qsizetype at = line.indexOf(QStringLiteral("  "));
      out << (at < 0 ? line : line.mid(at + 2));
    }
    return out;
  }
  QString JoinLog() const { return User() + QStringLiteral("/update.log"); }

  QString Ini(const QString& key) const {
    return TIniFile(UpdateIniFileName()).ReadString(QStringLiteral("AutoUpdate"), key, QStringLiteral("<none>"));
  }

  void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }

  // Waits for the marker file of the test installer and returns its lines.
  QStringList WaitForMarker(const QString& marker, int ms) const {
    PumpUntil([&] { return QFile::exists(marker); }, ms);
    QFile f(marker);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return SplitLines(QString::fromUtf8(f.readAll()));
  }

  TScopedUiRecorder ui;
  httptest::TTestHttpServer server;
  int closeQuestions = 0;
  int endRequests = 0;
  bool allowClose = true;

 private:
  std::unique_ptr<albumora::test::TTempDataDirs> fDirs;
};

}  // namespace updtest
