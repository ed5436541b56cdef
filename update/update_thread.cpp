#include "update/update_thread.h"

#include <QDir>
#include <QFile>

#include "core/base/paths.h"
#include "update/download.h"
#include "update/version_file.h"

namespace {
// Ends the worker's run with its final notification, whatever happened.
class TFinalNotify {
 public:
  explicit TFinalNotify(std::function<void()> f) : fF(std::move(f)) {}
  ~TFinalNotify() {
    try {
      fF();
    } catch (...) {
    }
  }
  TFinalNotify(const TFinalNotify&) = delete;
  TFinalNotify& operator=(const TFinalNotify&) = delete;

 private:
  std::function<void()> fF;
};
}  // namespace

TAutoUpdateThread::TAutoUpdateThread(const TConfig& config, const TUpdateState& state)
    : State(state), fConfig(config) {}

void TAutoUpdateThread::run() {
  TFinalNotify last([this] { Notify(unEnd); });
  try {
    Execute();
  } catch (const std::exception& e) {
    Log(QStringLiteral("Ошибка проверки обновления: %1").arg(QString::fromUtf8(e.what())));
  } catch (...) {
    Log(QStringLiteral("Ошибка проверки обновления"));
  }
}

void TAutoUpdateThread::Execute() {
  TAppVersion v;
  if (!State.NeedDownloadInstaller) {
    QByteArray bytes;
    if (!DownloadUpdateInfo(bytes)) {
      Log(QStringLiteral("Ошибка загрузки информационного файла обновлений (%1)").arg(State.UpdateURL));
      WaitModalFormsClosed();
      Notify(unInfoFailed);
      return;
    }
    TVersionFile info;
    switch (ParseVersionFile(bytes, info)) {
      case TVersionFileStatus::Empty:
        Log(QStringLiteral("Информационный файл пуст"));
        return;
      case TVersionFileStatus::BadVersion:
        Log(QStringLiteral("Ошибка в информационном файле: не удалось получить новую версию"));
        return;
      case TVersionFileStatus::Ok:
        break;
    }
    v = info.Version;
    State.LastInstallerURL = info.InstallerURL;
    State.LastInstallerSHA256 = info.InstallerSHA256;
    State.LastInstallerCommandLine = info.CommandLine;
    State.UpdateNotes = info.Notes;
    Notify(unSaveSettings);
    if (State.LastInstallerURL.isEmpty()) return;
    Log(QStringLiteral("Обнаружена версия: %1").arg(v.VersionStr()));
    if (v.NewerThan(fConfig.CurrentVersion)) {
      State.LastCheckedVersion = v.VersionStr();
      Log(QStringLiteral("Требуется обновление"));
      WaitModalFormsClosed();
      Notify(unAskDownload);
      if (Terminated()) {
        Log(QStringLiteral("Пользователь отказался от загрузки обновления"));
        return;
      }
      State.NeedDownloadInstaller = true;
      State.NeedRunInstaller = false;
      Notify(unSaveSettings);
    } else {
      WaitModalFormsClosed();
      Notify(unNoUpdate);
      Log(QStringLiteral("Обновление не требуется"));
    }
  } else {
    // A download agreed to in an earlier run: its version is the one offered then.
    ParseStoredVersion(State.LastCheckedVersion, v);
  }

  if (State.NeedDownloadInstaller) {
    Log(QStringLiteral("Адрес загрузки новой версии: %1").arg(State.LastInstallerURL));
    if (DownloadInstaller()) {
      State.LastDownloadedVersion = v.VersionStr();
      Log(QStringLiteral("Загрузка обновления успешна"));
      State.NeedDownloadInstaller = false;
      State.NeedRunInstaller = true;
      Notify(unSaveSettings);
      WaitModalFormsClosed();
      Notify(unDownloaded);
      if (Terminated()) Log(QStringLiteral("Пользователь отказался от установки обновления"));
    } else {
      Log(QStringLiteral("Загрузка обновления неудачна"));
      WaitModalFormsClosed();
      Notify(unDownloadFailed);
    }
  }
}

bool TAutoUpdateThread::DownloadFile(const QString& url, const QString& fileName, bool resumable, qint64 maxSize,
                                     const QString& sha256) {
  if (url.isEmpty() || fileName.isEmpty()) return false;
  TDownloadOptions o;
  o.Url = url;
  o.FileName = fileName;
  o.Resumable = resumable;
  o.MaxSize = maxSize;
  o.Sha256 = sha256;
  o.ConnectTimeoutMs = fConfig.ConnectTimeoutMs;
  o.ReadTimeoutMs = fConfig.ReadTimeoutMs;
  o.StopFlag = StopFlag();
  const TDownloadResult r = DownloadToFile(o);
  if (r.ResumedFrom > 0) Log(QStringLiteral("Продолжение загрузки с байта %1").arg(r.ResumedFrom));
  if (!r.Ok && !r.Error.isEmpty()) Log(r.Error);
  return r.Ok;
}

bool TAutoUpdateThread::DownloadUpdateInfo(QByteArray& bytes) {
  bytes.clear();
  try {
    if (fConfig.InstallFolder.isEmpty() || !QDir().mkpath(fConfig.InstallFolder)) return false;
    const QString fileName = JoinPath(fConfig.InstallFolder, QStringLiteral("update.txt"));
    if (!DownloadFile(State.UpdateURL, fileName, false, MaxVersionFileSize, QString())) return false;
    return ReadFileToString(fileName, bytes, MaxVersionFileSize);
  } catch (...) {
    bytes.clear();
    return false;
  }
}

bool TAutoUpdateThread::DownloadInstaller() {
  if (fConfig.InstallFolder.isEmpty() || !QDir().mkpath(fConfig.InstallFolder)) return false;
  const QString fileName = JoinPath(fConfig.InstallFolder, fConfig.InstallerFileName);
  // An installer of an earlier download is superseded; it must not stay
  // behind, ready to run, when this download fails.
  QFile::remove(fileName);
  bool ok = DownloadFile(State.LastInstallerURL, fileName, true, -1, State.LastInstallerSHA256);
  if (ok) {
    // Only the owner may run (or change) it.
    ok = QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ok) {
      Log(QStringLiteral("Невозможно сделать файл исполняемым: %1").arg(fileName));
      QFile::remove(fileName);
    }
  }
  Log((ok ? QStringLiteral("Новая версия успешно загружена: %1") : QStringLiteral("Ошибка загрузки новой версии: %1"))
          .arg(State.LastInstallerURL));
  return ok;
}

void TAutoUpdateThread::WaitModalFormsClosed() {
  for (;;) {
    bool modal = false;
    if (fConfig.ModalQuery) {
      if (!RunOnGuiThread([&] { modal = fConfig.ModalQuery(); })) return;
    }
    SleepUnlessTerminated(100);
    if (!modal || Terminated()) return;
  }
}
