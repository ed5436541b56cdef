// The built program with an installer left pending by an earlier run: it
// starts the installer at start-up and ends by itself, with status 0.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "core/base/inifile.h"
#include "core/base/textcodec.h"
#include "tests/mainwindow/catalogue_fixtures.h"

namespace {

TEST(ProgramUpdate, APendingInstallerRunsAtStartAndTheProgramEnds) {
  QTemporaryDir tmp;
  const QString additions = tmp.filePath("common/Additions");
  QDir().mkpath(additions);
  catfix::WriteMaket(additions, "default.alm", "Один ряд");
  catfix::WriteFrame(additions, "default.alf", "Простая");
  const QString install = tmp.filePath("user/install");
  QDir().mkpath(install);
  const QString marker = tmp.filePath("marker.txt");
  {
    QFile f(install + "/setup");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$1.tmp\"\npwd >> \"$1.tmp\"\nmv \"$1.tmp\" \"$1\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  {
    TIniFile ini(tmp.filePath("user/update.ini"));
    ini.WriteBool("AutoUpdate", "NeedRunInstaller", true);
    ini.WriteString("AutoUpdate", "LastDownloadedVersion", "4.6.0");
    ini.WriteString("AutoUpdate", "LastInstallerCommandLine", "\"" + marker + "\"");
    ASSERT_TRUE(ini.UpdateFile());
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ALBUMORA_COMMON_DIR", tmp.filePath("common"));
  env.insert("ALBUMORA_USER_DIR", tmp.filePath("user"));
  env.insert("ALBUMORA_PROJECTS_DIR", tmp.filePath("projects"));
  env.insert("ALBUMORA_NONINTERACTIVE", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(ALBUMORA_APP_PATH), {});
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  const bool finished = program.waitForFinished(120000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << QString::fromUtf8(program.readAllStandardError()).toStdString();
  for (int i = 0; i < 500 && !QFile::exists(marker); ++i) QThread::msleep(20);
  QFile m(marker);
  ASSERT_TRUE(m.open(QIODevice::ReadOnly));
  const QStringList lines = SplitLines(QString::fromUtf8(m.readAll()));
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], marker);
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
