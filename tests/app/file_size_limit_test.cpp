// A limit on the size of files a process may write (ulimit -f): the program
// and its converter run on past it, and a save or a conversion that meets it
// fails with the system's reason instead of the process being ended.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/process_start.h"
#include "core/psd/layered_temp.h"
#include "tests/app/program_run.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/mainwindow/main_window_env.h"
#include "tests/support/test_env.h"

namespace {

// Starts `process` under a file-size limit of `bytes`, with the signal the
// limit sends at its default: whatever ignores it must be the program itself.
void StartUnderLimit(QProcess& process, const QString& program, const QStringList& args, rlim_t bytes) {
  process.setChildProcessModifier([bytes] {
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  });
  process.start(program, args);
}

// Whether the process `pid` ignores SIGXFSZ, as its status in /proc says.
bool IgnoresFileSizeSignal(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigIgn:")) {
      bool ok = false;
      const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
      return ok && (mask >> (SIGXFSZ - 1) & 1u);
    }
  return false;
}

TEST(ProgramFileSizeLimit, TheProgramRunsOnUnderALimitWithTheSignalIgnored) {
  QTemporaryDir tmp;
  apptest::WriteStartingAdditions(tmp);
  QProcess program;
  program.setProcessEnvironment(apptest::ProgramEnv(tmp));
  // Smaller than any file the program writes.
  StartUnderLimit(program, QStringLiteral(ALBUMORA_APP_PATH), {}, 16);
  ASSERT_TRUE(program.waitForStarted(30000)) << program.errorString().toStdString();
  bool ignored = false;
  for (int i = 0; i < 200 && !ignored && program.state() == QProcess::Running; ++i) {
    ignored = IgnoresFileSizeSignal(program.processId());
    if (!ignored) QThread::msleep(50);
  }
  EXPECT_TRUE(ignored);
  // Still running after its start-up.
  EXPECT_FALSE(program.waitForFinished(5000)) << program.exitStatus() << " "
                                               << QString::fromUtf8(program.readAllStandardError()).toStdString();
  program.kill();
  program.waitForFinished(30000);
}

// The converter writes a PSD file larger than the limit: it ends with its
// status for a file that could not be written and the reason, and leaves the
// layer file for another try.
TEST(ProgramFileSizeLimit, TheConverterPastTheLimitSaysWhyAndKeepsTheLayerFile) {
  QTemporaryDir dir;
  const QString dest = dir.filePath("page.psd");
  const QString temp = LayeredTempPath(dest);
  {
    const auto specs = psdfix::PageLayers();
    TLayeredTempWriter w;
    ASSERT_TRUE(w.Open(temp, 64, 48, 300, int(specs.size())));
    for (const auto& s : specs) ASSERT_TRUE(w.WriteLayer(s.opacity, s.left, s.top, s.visible, s.name, s.pixels));
    ASSERT_TRUE(w.Finish());
  }
  const QByteArray layers = albumora::test::ReadFileBytes(temp);
  QProcess converter;
  StartUnderLimit(converter, QStringLiteral(ALBUMORA_PSD_CONVERTER_PATH), {temp, dest}, 128);
  ASSERT_TRUE(converter.waitForStarted(30000)) << converter.errorString().toStdString();
  ASSERT_TRUE(converter.waitForFinished(120000));
  const QString err = QString::fromUtf8(converter.readAllStandardError());
  ASSERT_EQ(converter.exitStatus(), QProcess::NormalExit) << err.toStdString();
  EXPECT_EQ(converter.exitCode(), 3) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Невозможно записать файл \"%1\"").arg(dest))) << err.toStdString();
  EXPECT_TRUE(err.contains(QStringLiteral("Файл слишком велик"))) << err.toStdString();
  EXPECT_FALSE(QFile::exists(dest));
  EXPECT_EQ(albumora::test::ReadFileBytes(temp), layers);
}

using ProgramSaveUnderLimit = mwtest::MainWindowTest;

// The main window's save of a project larger than the limit, in a process set
// up as the program sets up its own: the process lives on, says the reason
// as for any failed save, keeps the project changed and the old file whole.
TEST_F(ProgramSaveUnderLimit, ASaveLargerThanTheLimitFailsWithTheReason) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const QString file = Projects() + "/class.alw";
  EXPECT_EXIT(
      {
        IgnoreFileSizeSignal();
        TFormMain& f = MakeForm();
        NewProject(file);
        f.aSaveProject->trigger();
        const QByteArray old = albumora::test::ReadFileBytes(file);
        AddPerson(1, "Аня");  // a photo: far more than the limit below
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(old.size() + 1024);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ui->messages.clear();
        f.aSaveProject->trigger();
        const bool kept = !old.isEmpty() && albumora::test::ReadFileBytes(file) == old;
        std::fprintf(stderr, "kept=%d changed=%d messages=%s\n", int(kept), int(CurrentProject->Changed()),
                     MessageTexts().join(u'|').replace(u'\r', u'/').toUtf8().constData());
        std::fflush(stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0),
      "kept=1 changed=1 messages=Невозможно сохранить проект\\. /Файл слишком велик\n");
}

}  // namespace
