#include "mainwindow/tabs/print/converter_run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>

#include "core/psd/layered_temp.h"

QString DefaultPsdConverterPath() { return QCoreApplication::applicationDirPath() + u'/' + kPsdConverterName; }

TConverterOutcome RunPsdConverter(QWidget* owner, const QString& program, const QString& layerFile,
                                  const QString& psdFile) {
  TConverterOutcome out;
  const QFileInfo exe(program);
  if (!exe.isFile() || !exe.isExecutable()) {
    out.Message = MsgConverterMissing.arg(program);
    return out;
  }
  QProcess process;
  process.setProgram(exe.absoluteFilePath());
  process.setArguments({layerFile, psdFile});
  process.setWorkingDirectory(exe.absolutePath());
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardOutputFile(QProcess::nullDevice());

  QProgressDialog wait(owner);
  wait.setObjectName(QStringLiteral("ConverterWait"));
  wait.setWindowTitle(QStringLiteral("Экспорт в PSD формат"));
  wait.setLabelText(QStringLiteral("Идет преобразование в PSD формат ..."));
  wait.setCancelButton(new QPushButton(QStringLiteral("Отмена"), &wait));
  wait.setRange(0, 0);
  wait.setMinimumDuration(0);
  wait.setAutoReset(false);
  wait.setAutoClose(false);
  wait.setWindowModality(Qt::ApplicationModal);

  QEventLoop loop;
  bool cancelled = false;
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart || e == QProcess::Crashed) loop.quit();
  });
  QObject::connect(&wait, &QProgressDialog::canceled, &loop, [&] {
    cancelled = true;
    process.kill();
  });

  process.start();
  if (process.state() != QProcess::NotRunning) {
    wait.show();
    loop.exec();
  }
  if (process.state() != QProcess::NotRunning) process.waitForFinished(-1);
  wait.hide();

  if (cancelled) {
    out.Cancelled = true;
    return out;
  }
  if (process.error() == QProcess::FailedToStart) {
    out.Message = MsgConverterNotStarted.arg(program);
    return out;
  }
  const QString said = QString::fromUtf8(process.readAllStandardError()).trimmed();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    out.Message = MsgConverterFailed.arg(code);
    if (!said.isEmpty()) out.Message += u'\r' + said;
    return out;
  }
  if (!QFileInfo(psdFile).isFile()) {
    out.Message = MsgConverterNoResult.arg(psdFile);
    return out;
  }
  out.Ok = true;
  return out;
}
