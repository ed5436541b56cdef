// Runs the built program with its data folders in temporary places: without
// templates and frames it must end after exactly one message with a non-zero
// status; with them it must start and keep running without any message.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/mainwindow/catalogue_fixtures.h"

namespace {

QProcessEnvironment ProgramEnv(const QTemporaryDir& tmp) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ALBUMORA_COMMON_DIR", tmp.filePath("common"));
  env.insert("ALBUMORA_USER_DIR", tmp.filePath("user"));
  env.insert("ALBUMORA_PROJECTS_DIR", tmp.filePath("projects"));
  env.insert("ALBUMORA_NONINTERACTIVE", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  return env;
}

TEST(ProgramStartUp, EmptyAdditionsFoldersEndTheProgramAfterOneMessage) {
  QTemporaryDir tmp;
  QDir().mkpath(tmp.filePath("common/Additions"));
  QProcess program;
  program.setProcessEnvironment(ProgramEnv(tmp));
  program.start(QStringLiteral(ALBUMORA_APP_PATH), {});
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  const bool finished = program.waitForFinished(120000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(program.exitCode(), 0);
  const QString err = QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(err.count("Ошибка загрузки рамок и шаблонов!\nПрограмма будет закрыта."), 1) << err.toStdString();
  EXPECT_EQ(err.count("Ошибка:"), 1) << err.toStdString();
}

TEST(ProgramStartUp, WithTemplatesAndFramesTheProgramStartsAndRuns) {
  QTemporaryDir tmp;
  const QString additions = tmp.filePath("common/Additions");
  QDir().mkpath(additions);
  catfix::WriteMaket(additions, "default.alm", "Один ряд");
  catfix::WriteFrame(additions, "default.alf", "Простая");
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
