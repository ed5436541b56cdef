// Two copies of the program opening and saving one project at the same time:
// neither takes the other's temporary copy, so no save fails, and the
// project is whole at the end. One names its copies from their start (as on
// file systems without unnamed files), the other only just before the rename.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "core/document/project.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TProjectEnv;

TEST(ConcurrentSave, TwoProcessesSavingOneProjectNeverFail) {
  TProjectEnv env;
  const QString path = env.Projects() + "class.alw";
  {
    TalbProject p(path);
    p.SetName(QStringLiteral("начало"));
    p.PreView.SetSize(8, 6);
    ASSERT_TRUE(p.Save());
  }
  constexpr int kTurns = 1500;
  QProcess a, b;
  for (QProcess* proc : {&a, &b}) proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString turns = QString::number(kTurns);
  a.start(QStringLiteral(ALBUMORA_SAVE_LOOP_PATH), {path, turns, QStringLiteral("first")});
  b.start(QStringLiteral(ALBUMORA_SAVE_LOOP_PATH), {path, turns, QStringLiteral("second"), QStringLiteral("named")});
  for (QProcess* proc : {&a, &b}) {
    ASSERT_TRUE(proc->waitForStarted(10000));
    if (!proc->waitForFinished(120000)) {
      proc->kill();
      proc->waitForFinished();
      ADD_FAILURE() << "a save loop did not end";
      continue;
    }
    // Failed opens, failed saves, the first reason.
    const QString out = QString::fromUtf8(proc->readAllStandardOutput()).trimmed();
    EXPECT_EQ(out.toStdString(), "0 0");
    EXPECT_EQ(proc->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(proc->exitCode(), 0);
  }

  auto p = TalbProject::CreateFromFile(path, nullptr);
  ASSERT_TRUE(p);
  const QString last = QString::number(kTurns - 1);
  EXPECT_TRUE(p->name() == "first " + last || p->name() == "second " + last) << p->name().toStdString();
  // Every save ended, so no temporary copy is left.
  EXPECT_EQ(QDir(env.Projects()).entryList(QDir::Files | QDir::Hidden), QStringList{"class.alw"});
}

}  // namespace
