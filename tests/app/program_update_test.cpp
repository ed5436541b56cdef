// The built program with an installer left pending by an earlier run: it
// starts the installer at start-up and ends by itself, with status 0.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "core/base/inifile.h"
#include "core/base/textcodec.h"
#include "tests/app/program_run.h"

namespace {

TEST(ProgramUpdate, APendingInstallerRunsAtStartAndTheProgramEnds) {
  QTemporaryDir tmp;
  apptest::WriteStartingAdditions(tmp);
  const QString install = tmp.filePath("user/install");
  QDir().mkpath(install);
  const QString marker = tmp.filePath("marker.txt");
  // The script writes its arguments one per line and then its working folder to "$1.tmp", then
  // renames that file to "$1", so the marker appears only once it is complete. With the command
  // line set below, $1 is the marker path.
  const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$1.tmp\"\npwd >> \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n";
  {
    QFile f(install + "/setup");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(script);
    f.close();
    // The installer is started as a program, so it needs the owner's execute bit.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  {
    TIniFile ini(tmp.filePath("user/update.ini"));
    ini.WriteBool("AutoUpdate", "NeedRunInstaller", true);
    ini.WriteString("AutoUpdate", "LastDownloadedVersion", "4.6.0");
    ini.WriteString("AutoUpdate", "LastInstallerCommandLine", "\"" + marker + "\"");
    // The hash of the exact script bytes written above, recorded beside the pending installer.
    ini.WriteString("AutoUpdate", "LastInstallerSHA256",
                    QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()));
    // The pending-installer settings must be on disk before the program starts.
    ASSERT_TRUE(ini.UpdateFile());
  }
  const apptest::TRun run = apptest::RunProgramToEnd(apptest::ProgramEnv(tmp));
  ASSERT_TRUE(run.finished) << run.err.toStdString();
  EXPECT_TRUE(run.normalExit);
  EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
  // The installer may still be running when the program ends, so the marker is awaited for up to
  // 500 × 20 ms = 10 s.
  for (int i = 0; i < 500 && !QFile::exists(marker); ++i) QThread::msleep(20);
  QFile m(marker);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  const QStringList lines = SplitLines(QString::fromUtf8(m.readAll()));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], marker);
  // The installer ran in the install folder. Canonical paths let a symlinked temporary folder
  // compare equal.
  EXPECT_EQ(QDir(lines[1]).canonicalPath(), QDir(install).canonicalPath());
  // Cleared on disk, so it is not started again.
  EXPECT_FALSE(TIniFile(tmp.filePath("user/update.ini")).ReadBool("AutoUpdate", "NeedRunInstaller", true));
  QFile log(tmp.filePath("user/update.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(text.contains("  Инсталлятор запущен успешно\r\n"));
  EXPECT_TRUE(text.contains("  Завершение работы программы\r\n"));
}

}  // namespace
