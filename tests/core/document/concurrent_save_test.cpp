// Two copies of the program opening and saving one project at the same time:
// neither takes the other's temporary copy, so no save fails, and the
// project is whole at the end. One names its copies from their start (as on
// file systems without unnamed files), the other only just before the rename.
// Also on a bindfs mount, where that is to be had.

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>

#include "core/document/project.h"
#include "tests/core/base/bind_mount.h"
#include "tests/core/document/project_test_env.h"

namespace {

using albumora::test::TBindMount;
using albumora::test::TProjectEnv;

// Two save loops on the project `path` at once, `turns` each: neither fails
// an open or a save, and the project is whole at the end with one of their
// last names, and no copy left in its folder.
void SaveFromTwoProcesses(const QString& path, int turns) {
  {
    TalbProject p(path);
    p.SetName(QStringLiteral("начало"));
    p.PreView.SetSize(8, 6);
    ASSERT_TRUE(p.Save());
  }
  QProcess a, b;
  for (QProcess* proc : {&a, &b}) proc->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  const QString count = QString::number(turns);
  a.start(QStringLiteral(ALBUMORA_SAVE_LOOP_PATH), {path, count, QStringLiteral("first")});
  b.start(QStringLiteral(ALBUMORA_SAVE_LOOP_PATH), {path, count, QStringLiteral("second"), QStringLiteral("named")});
  for (QProcess* proc : {&a, &b}) {
    ASSERT_TRUE(proc->waitForStarted(10000));
    if (!proc->waitForFinished(300000)) {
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
  const QString last = QString::number(turns - 1);
  EXPECT_TRUE(p->name() == "first " + last || p->name() == "second " + last) << p->name().toStdString();
  // Every save ended, so no temporary copy is left.
  const QFileInfo info(path);
  EXPECT_EQ(info.dir().entryList(QDir::Files | QDir::Hidden), QStringList{info.fileName()});
}

TEST(ConcurrentSave, TwoProcessesSavingOneProjectNeverFail) {
  TProjectEnv env;
  SaveFromTwoProcesses(env.Projects() + "class.alw", 1500);
}

// The same on a file system in user space, where a file replaced by the
// other program may be gone for a moment under the name just looked up.
TEST(ConcurrentSave, TwoProcessesSavingOneProjectOnAFuseMountNeverFail) {
  TProjectEnv env;
  const QString mountPoint = env.Root() + "bound";
  const TBindMount mount(env.Projects(), mountPoint, {});
  if (!mount.Mounted()) GTEST_SKIP() << "no bindfs mount here: " << mount.Error().toStdString();
  SaveFromTwoProcesses(mountPoint + "/class.alw", 300);
}

}  // namespace
