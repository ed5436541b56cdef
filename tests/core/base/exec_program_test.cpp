// Starting another program and learning why the system would not run it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>

#include "core/base/exec_program.h"
#include "tests/support/test_env.h"

namespace {

TEST(ExecProgram, RunsAProgramOrTellsTheSystemsReason) {
  QTemporaryDir dir;
  // Owner-only read and write, with execute added only when asked; the refusal cases rely on these
  // bits.
  const auto file = [&](const char* name, const QByteArray& bytes, bool executable) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(albumora::test::WriteFileBytes(path, bytes));
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable) p |= QFileDevice::ExeOwner;
    EXPECT_TRUE(QFile::setPermissions(path, p));
    return path;
  };
  const QString folder = dir.filePath("folder");
  ASSERT_TRUE(QDir().mkpath(folder));
  // The script exits 3 only if its first argument arrives whole, space included, and it runs in
  // dir; any other outcome fails its test with a different status.
  const struct {
    const char* what;
    QString program;
    int refusal;   // the system's error number, 0 when it ran
    int exitCode;  // its status
  } cases[] = {
      {"a script", file("ok.sh", "#!/bin/sh\n[ \"$1\" = 'с пробелом' ] && [ \"$(pwd -P)\" = \"$(cd \"$2\" && pwd -P)\" ] && exit 3\n", true), 0,
       3},
      {"missing", dir.filePath("none"), ENOENT, 127},
      {"no execute permission", file("noexec.sh", "#!/bin/sh\nexit 0\n", false), EACCES, 127},
      {"not a program", file("garbage", "\x7f" "ELF\x02\x01 not a program", true), ENOEXEC, 127},
      {"a folder", folder, EACCES, 127},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess process;
    TExecRefusal refusal;
    // ExecProgram returns true in every case here; a refused start still ends as a normal exit
    // with code 127, the system's error number left in refusal and 0 when the program ran.
    ASSERT_TRUE(ExecProgram(process, c.program, dir.path(), {QStringLiteral("с пробелом"), dir.path()}, refusal));
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(refusal.Error(), c.refusal);
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode);
  }
}

}  // namespace
