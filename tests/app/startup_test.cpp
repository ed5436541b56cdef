// Runs the built program itself: a data folder that cannot be made must end it
// with a non-zero status and the message naming that folder, before any window.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ALBUMORA_COMMON_DIR", r.common);
    env.insert("ALBUMORA_USER_DIR", r.user);
    env.insert("ALBUMORA_PROJECTS_DIR", tmp.filePath("projects"));
    env.insert("ALBUMORA_NONINTERACTIVE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    QProcess program;
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(ALBUMORA_APP_PATH), {});
    ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
    const bool finished = program.waitForFinished(120000);
    if (!finished) program.kill();
    ASSERT_TRUE(finished) << "the program did not end (a window or box is waiting)";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(program.exitCode(), 0);

    const QString err = QString::fromUtf8(program.readAllStandardError());
    const QString message =
        "Ошибка: Невозможно создать папку \"" + r.failed + "\".\nПрограмма не может быть запущена.";
    EXPECT_TRUE(err.contains(message)) << err.toStdString();
    EXPECT_EQ(err.count("Невозможно создать папку"), 1) << err.toStdString();
  }
}

}  // namespace
