// Runs the built program with its data folders in temporary places: without
// templates and frames it must end after exactly one message with a non-zero
// status; with them it must start and keep running without any message.
#include <gtest/gtest.h>

#include <QDir>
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

}  // namespace
