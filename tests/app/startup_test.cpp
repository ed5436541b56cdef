// Runs the built program itself: a data folder that cannot be made must end it
// with a non-zero status and the message naming that folder, before any window.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/app/program_run.h"

namespace {

TEST(ProgramStartUp, UnmakeableDataFolderEndsTheProgramWithAnError) {
  QTemporaryDir tmp;
  const QString blocker = tmp.filePath("blocker");
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Row {
    const char* name;
    QString common, user;
    QString failed;
  };
  const Row rows[] = {
      {"user folder", tmp.filePath("common1"), blocker + "/user", blocker + "/user/"},
      {"common folder", blocker + "/common", tmp.filePath("user2"), blocker + "/common/"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const apptest::TRun run =
        apptest::RunProgramToEnd(apptest::ProgramEnv(r.common, r.user, tmp.filePath("projects")));
    ASSERT_TRUE(run.finished) << run.err.toStdString();
    EXPECT_TRUE(run.normalExit);
    EXPECT_NE(run.exitCode, 0);

    const QString& err = run.err;
    const QString message =
        "Ошибка: Невозможно создать папку \"" + r.failed + "\".\nПрограмма не может быть запущена.";
    EXPECT_TRUE(err.contains(message)) << err.toStdString();
    EXPECT_EQ(err.count("Невозможно создать папку"), 1) << err.toStdString();
  }
}

}  // namespace
