/*
 * Checks that the converter can be started and launches it with the layer file and the target
 * file. It then waits in a nested event loop behind an application-modal busy window and sorts the
 * result into one message. The target's stamp is taken before the start and compared after a clean
 * exit, so an old file left untouched is not taken as the result. The outcomes are checked in a
 * fixed order: cancelled, not started, abnormal exit, nonzero exit code, no file, then unchanged
 * file.
 */
#include "mainwindow/tabs/print/converter_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/base/sysreason.h"
#include "core/psd/layered_temp.h"

QString DefaultPsdConverterPath() { return QCoreApplication::applicationDirPath() + u'/' + kPsdConverterName; }

namespace {
// What identifies one version of a file: a converter that replaced or
// rewrote the destination changes it, an old file left alone keeps it.
struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  timespec Modified{};
  timespec Changed{};
  off_t Size = 0;

  // A path that cannot be stat'ed gives Exists = false with every other field zero.
  static TFileStamp Of(const QString& path) {
    TFileStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.Exists = true;
    s.Device = st.st_dev;
    s.Inode = st.st_ino;
    s.Modified = st.st_mtim;
    s.Changed = st.st_ctim;
    s.Size = st.st_size;
    return s;
  }
  // Any difference in device, inode, size, or modification or status-change time (to the
  // nanosecond) counts as a new version.
  bool SameAs(const TFileStamp& o) const {
    return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
           Modified.tv_sec == o.Modified.tv_sec && Modified.tv_nsec == o.Modified.tv_nsec &&
           Changed.tv_sec == o.Changed.tv_sec && Changed.tv_nsec == o.Changed.tv_nsec;
  }
};

QString NotStarted(const QString& program, const QString& reason) {
  return MsgConverterNotStarted.arg(program) + u'\r' + reason;
}

}  // namespace

QString ConverterStartProblem(const QString& program) {
  const QByteArray path = QFile::encodeName(QFileInfo(program).absoluteFilePath());
  struct stat st {};
  if (::stat(path.constData(), &st) != 0) {
    // errno is saved before any later call can change it; ENOENT and ENOTDIR mean the program is
    // not there, and any other error means it cannot be started.
    const int err = errno;
    if (err == ENOENT || err == ENOTDIR) return MsgConverterMissing.arg(program);
    return NotStarted(program, SystemReasonText(err));
  }
  if (S_ISDIR(st.st_mode)) return NotStarted(program, SystemReasonText(EISDIR));
  // access() tests execute permission for the real user and group ids of the process.
  if (::access(path.constData(), X_OK) != 0) return NotStarted(program, SystemReasonText(errno));
  return QString();
}

TConverterOutcome RunPsdConverter(QWidget* owner, const QString& program, const QString& layerFile,
                                  const QString& psdFile) {
  TConverterOutcome out;
  out.Message = ConverterStartProblem(program);
  if (!out.Message.isEmpty()) return out;
  const QFileInfo exe(program);
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  // Standard output is discarded; standard error is kept separate so it can be added to a failure
  // message.
  process.setStandardOutputFile(QProcess::nullDevice());
  // Taken before the start, so that anything the converter writes changes the stamp.
  const TFileStamp before = TFileStamp::Of(psdFile);

  QProgressDialog wait(owner);
  wait.setObjectName(QStringLiteral("ConverterWait"));
  wait.setWindowTitle(QStringLiteral("Экспорт в PSD формат"));
  wait.setLabelText(QStringLiteral("Идет преобразование в PSD формат ..."));
  wait.setCancelButton(new QPushButton(QStringLiteral("Отмена"), &wait));
  // A 0..0 range makes the bar a busy indicator. A minimum duration of 0 shows the window at once,
  // and with auto-reset and auto-close off it stays until it is hidden below.
  wait.setRange(0, 0);
  wait.setMinimumDuration(0);
  wait.setAutoReset(false);
  wait.setAutoClose(false);
  wait.setWindowModality(Qt::ApplicationModal);

  QEventLoop loop;
  bool cancelled = false;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  // Only a failed start or a crash ends the wait here; other errors leave the loop running until
  // finished arrives.
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart || e == QProcess::Crashed) loop.quit();
  });
  QObject::connect(&wait, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    // The kill ends the process, and its finished signal then ends the loop.
    process.kill();
  });

  TExecRefusal refusal;
  // The loop is entered only when ExecProgram reports a start; otherwise refusal carries the
  // error.
  if (ExecProgram(process, exe.absoluteFilePath(), exe.absolutePath(), {layerFile, psdFile}, refusal)) {
    wait.show();
    loop.exec();
  }
  // If the loop ended on an error signal while the process was still running, this blocks until it
  // has ended.
  if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
  wait.hide();

  // A cancel outranks every other result and leaves Message empty.
  if (cancelled) {
    out.Cancelled = true;
    return out;
  }
  const int refused = refusal.Error();
  if (refused != 0 || process.error() == QProcess::FailedToStart) {
    out.Message = NotStarted(program, SystemReasonText(refused));
    return out;
  }
  const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
  // The converter's own text from standard error, when it wrote any, goes on a line of its own.
  if (process.exitStatus() != QProcess::NormalExit) {
    out.Message = MsgConverterCrashed.arg(program);
    if (!said.isEmpty()) out.Message += u'\r' + said;
    return out;
  }
  if (process.exitCode() != 0) {
    out.Message = MsgConverterFailed.arg(process.exitCode());
    if (!said.isEmpty()) out.Message += u'\r' + said;
    return out;
  }
  if (!QFileInfo(psdFile).isFile()) {
    out.Message = MsgConverterNoResult.arg(psdFile);
    return out;
  }
  // Success is a file this run wrote, not one left from before.
  if (before.Exists && TFileStamp::Of(psdFile).SameAs(before)) {
    out.Message = MsgConverterLeftOldFile.arg(psdFile);
    return out;
  }
  out.Ok = true;
  return out;
}
