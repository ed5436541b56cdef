// Runs the built program with its data folders in temporary places: without
// templates and frames it must end after exactly one message with a non-zero
// status; with them it must start and keep running without any message; with
// a named pipe as its settings file it says so once and runs on.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/app/program_run.h"

namespace {

using apptest::ProgramEnv;

TEST(ProgramStartUp, EmptyAdditionsFoldersEndTheProgramAfterOneMessage) {
  QTemporaryDir tmp;
  QDir().mkpath(tmp.filePath("common/Additions"));
  const apptest::TRun run = apptest::RunProgramToEnd(ProgramEnv(tmp));
  ASSERT_TRUE(run.finished) << run.err.toStdString();
  EXPECT_TRUE(run.normalExit);
  EXPECT_NE(run.exitCode, 0);
  const QString& err = run.err;
  EXPECT_EQ(err.count("Ошибка загрузки рамок и шаблонов!\nПрограмма будет закрыта."), 1) << err.toStdString();
  EXPECT_EQ(err.count("Ошибка:"), 1) << err.toStdString();
}

TEST(ProgramStartUp, WithTemplatesAndFramesTheProgramStartsAndRuns) {
  QTemporaryDir tmp;
  apptest::WriteStartingAdditions(tmp);
  QProcess program;
  program.setProcessEnvironment(ProgramEnv(tmp));
  program.start(QStringLiteral(ALBUMORA_APP_PATH), {});
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  // Still running after its start-up: the message loop is entered.
  EXPECT_FALSE(program.waitForFinished(8000)) << QString::fromUtf8(program.readAllStandardError()).toStdString();
  program.kill();
  program.waitForFinished(30000);
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_FALSE(err.contains("Ошибка")) << err.toStdString();
}

// A named pipe as the settings file: the program neither waits on it at start
// nor writes over it, and says once, with the reason, that the settings were
// not read and will not be saved.
TEST(ProgramStartUp, ASettingsFileThatIsANamedPipeIsNamedOnceAndLeftInPlace) {
  QTemporaryDir tmp;
  apptest::WriteStartingAdditions(tmp);
  QDir().mkpath(tmp.filePath("user"));
  const QString ini = tmp.filePath("user/" + QFileInfo(QStringLiteral(ALBUMORA_APP_PATH)).fileName() + ".ini");
  ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0644), 0);
  QProcess program;
  program.setProcessEnvironment(ProgramEnv(tmp));
  program.start(QStringLiteral(ALBUMORA_APP_PATH), {});
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  const QString message = "Внимание: Настройки не прочитаны из файла \"" + ini + "\":\n";
  QString err;
  QElapsedTimer timer;
  timer.start();
  while (!err.contains(message) && program.state() == QProcess::Running && timer.elapsed() < 15000) {
    program.waitForReadyRead(500);
    err += QString::fromUtf8(program.readAllStandardError());
  }
  // Still running a while later, with nothing more said.
  EXPECT_FALSE(program.waitForFinished(2000)) << err.toStdString();
  program.kill();
  program.waitForFinished(30000);
  err += QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(err.count(message), 1) << err.toStdString();
  EXPECT_EQ(err.count("Внимание:") + err.count("Ошибка:"), 1) << err.toStdString();
  EXPECT_TRUE(err.contains("Настройки этого сеанса не будут сохранены.")) << err.toStdString();
  struct stat st {};
  ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
