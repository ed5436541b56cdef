/*
 * Runs one update check on the worker thread. run wraps Execute so that unEnd is always the last
 * notification and exceptions reach only the log. Execute checks the version file's address,
 * fetches and parses the file, and copies its installer fields into State and saves them. It then
 * chooses between no update, a refusal, an installer rejected before, asking the user, and
 * downloading, and tells the GUI each outcome after WaitModalFormsClosed. DownloadUpdateInfo and
 * DownloadInstaller build the options, and DownloadFile adds the shared limits and the stop flag.
 */
#include "update/update_thread.h"

#include <QDir>
#include <QFile>

#include "core/base/paths.h"
#include "update/download.h"
#include "update/mega_inet.h"
#include "update/version_file.h"

namespace {
// Ends the worker's run with its final notification, whatever happened.
class TFinalNotify {
 public:
  explicit TFinalNotify(std::function<void()> f) : fF(std::move(f)) {}
  // Runs during unwinding too; anything thrown is swallowed, since a throwing destructor would end
  // the program.
  ~TFinalNotify() {
    try {
      fF();
    } catch (...) {
    }
  }
  // A copy would run the final call twice.
  TFinalNotify(const TFinalNotify&) = delete;
  TFinalNotify& operator=(const TFinalNotify&) = delete;

 private:
  std::function<void()> fF;
};
// A size for the user: whole megabytes from one megabyte on, else bytes.
QString SizeText(qint64 bytes) {
  const qint64 mb = 1024 * 1024;
  // Integer division truncates: 1572864 bytes show as "1 МБ", while 1048575 stays in bytes.
  if (bytes >= mb) return QStringLiteral("%1 МБ").arg(bytes / mb);
  return QStringLiteral("%1 байт").arg(bytes);
}
}  // namespace

bool IsTrustedUpdateUrl(const QString& url) {
  const QString u = url.trimmed();
  // Any https host passes; plain http needs a loopback host, and every other scheme is refused.
  if (u.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) return true;
  return u.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) && IsLoopbackUrl(u);
}

TAutoUpdateThread::TAutoUpdateThread(const TConfig& config, const TUpdateState& state)
    : State(state), fConfig(config) {}

void TAutoUpdateThread::run() {
  // Declared before the try, so unEnd goes out after the catch handlers have logged.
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
  // (Without any address the fetch below fails, and only the log tells.)
  if (!State.UpdateURL.trimmed().isEmpty() && !IsTrustedUpdateUrl(State.UpdateURL)) {
    Refuse(QStringLiteral("Адрес информационного файла обновлений не защищен (нужен https): %1").arg(State.UpdateURL),
           QStringLiteral("Обновления не проверяются: адрес файла обновлений не защищен.\r\n%1\r\n\r\n"
                          "Нужен адрес, который начинается с https://.")
               .arg(State.UpdateURL));
    return;
  }
  QByteArray bytes;
  // A missing or empty address also ends here, because DownloadFile refuses an empty Url.
  if (!DownloadUpdateInfo(bytes)) {
    Log(QStringLiteral("Ошибка загрузки информационного файла обновлений (%1)").arg(State.UpdateURL));
    WaitModalFormsClosed();
    Notify(unInfoFailed);
    return;
  }
  TVersionFile info;
  // An empty or unreadable file ends the check with only a log line and State untouched; unEnd
  // still follows.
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
  // Also a download agreed to earlier follows what the version file says now:
  // a corrected file reaches the user, a withdrawn one stops the download.
  const TAppVersion v = info.Version;
  // Stored and saved before any decision, so even "no update" keeps what the file now says.
  State.LastInstallerURL = info.InstallerURL;
  State.LastInstallerSHA256 = info.InstallerSHA256;
  State.LastInstallerCommandLine = info.CommandLine;
  State.UpdateNotes = info.Notes;
  Notify(unSaveSettings);
  if (State.LastInstallerURL.isEmpty()) {
    DropDueDownload();
    return;
  }
  Log(QStringLiteral("Обнаружена версия: %1").arg(v.VersionStr()));
  if (!v.NewerThan(fConfig.CurrentVersion)) {
    DropDueDownload();
    WaitModalFormsClosed();
    Notify(unNoUpdate);
    Log(QStringLiteral("Обновление не требуется"));
    return;
  }
  // The checksum is what makes the installer trustworthy whatever way it
  // comes; without one nothing is downloaded.
  if (State.LastInstallerSHA256.isEmpty()) {
    DropDueDownload();
    Refuse(QStringLiteral("В информационном файле нет контрольной суммы SHA-256 инсталлятора; обновление не загружается"),
           QStringLiteral("Найдена новая версия %1, но она не будет загружена: в файле обновлений нет контрольной "
                          "суммы инсталлятора (SHA-256), и его подлинность проверить нельзя.")
               .arg(v.VersionStr()));
    return;
  }
  // Both must match, so a new checksum for the same address is fetched again.
  if (State.LastInstallerURL == State.FailedInstallerURL && State.LastInstallerSHA256 == State.FailedInstallerSHA256) {
    DropDueDownload();
    Log(QStringLiteral("Инсталлятор %1 уже был отвергнут при загрузке; он не загружается снова, пока не изменится "
                       "информационный файл")
            .arg(State.LastInstallerURL));
    return;
  }
  // The file now names another installer, so the earlier rejection no longer applies.
  State.FailedInstallerURL.clear();
  State.FailedInstallerSHA256.clear();
  // A different version than the one agreed to is asked about again.
  if (State.NeedDownloadInstaller && State.LastCheckedVersion == v.VersionStr()) {
    // The user agreed to this version at an earlier check: it goes on unasked.
  } else {
    State.LastCheckedVersion = v.VersionStr();
    Log(QStringLiteral("Требуется обновление"));
    WaitModalFormsClosed();
    // The handler refuses by calling Terminate; Notify has waited for it, so the flag is already
    // set here.
    Notify(unAskDownload);
    if (Terminated()) {
      Log(QStringLiteral("Пользователь отказался от загрузки обновления"));
      DropDueDownload();
      return;
    }
    State.NeedDownloadInstaller = true;
    // A new installer replaces the one that may be waiting to run.
    State.NeedRunInstaller = false;
    Notify(unSaveSettings);
  }

  Log(QStringLiteral("Адрес загрузки новой версии: %1").arg(State.LastInstallerURL));
  TDownloadResult result;
  if (DownloadInstaller(result)) {
    State.LastDownloadedVersion = v.VersionStr();
    Log(QStringLiteral("Загрузка обновления успешна"));
    State.NeedDownloadInstaller = false;
    State.NeedRunInstaller = true;
    // Saved before unDownloaded, so the GUI sees the installer marked ready to run.
    Notify(unSaveSettings);
    WaitModalFormsClosed();
    Notify(unDownloaded);
    // A refusal now only logs; the installer stays, marked to run.
    if (Terminated()) Log(QStringLiteral("Пользователь отказался от установки обновления"));
    return;
  }
  // Cleared so that an earlier failure's text is not shown; failures not listed below leave it
  // empty.
  State.FailureText.clear();
  switch (result.Failure) {
    case TDownloadFailure::Checksum:
    case TDownloadFailure::TooLarge:
      // The same file would fail the same way: it waits for another version file.
      State.FailedInstallerURL = State.LastInstallerURL;
      State.FailedInstallerSHA256 = State.LastInstallerSHA256;
      State.NeedDownloadInstaller = false;
      State.FailureText =
          result.Failure == TDownloadFailure::Checksum
              ? QStringLiteral("Загруженный файл не совпадает с контрольной суммой из файла обновлений и удален. "
                               "Он не будет загружаться снова, пока не изменится файл обновлений.")
              : QStringLiteral("Инсталлятор больше допустимого размера (%1) и не загружен. "
                               "Он не будет загружаться снова, пока не изменится файл обновлений.")
                    .arg(SizeText(fConfig.MaxInstallerSize));
      break;
    // NeedDownloadInstaller stays set, so the next check resumes the download.
    case TDownloadFailure::NoSpace:
      State.FailureText = QStringLiteral("Недостаточно места на диске в папке %1. Освободите место: загрузка "
                                         "повторится при следующей проверке обновлений.")
                              .arg(fConfig.InstallFolder);
      break;
    // Network, time-out and local failures keep the download due and retry it at the next check.
    default:
      break;
  }
  Notify(unSaveSettings);
  Log(QStringLiteral("Загрузка обновления неудачна"));
  WaitModalFormsClosed();
  Notify(unDownloadFailed);
}

void TAutoUpdateThread::Refuse(const QString& logText, const QString& userText) {
  Log(logText);
  State.RefusalText = userText;
  WaitModalFormsClosed();
  Notify(unRefused);
}

void TAutoUpdateThread::DropDueDownload() {
  // Saves only when the flag actually changes.
  if (!State.NeedDownloadInstaller) return;
  State.NeedDownloadInstaller = false;
  Notify(unSaveSettings);
}

// Options come by value: the worker's limits overwrite the caller's, while the total deadline
// stays the caller's.
bool TAutoUpdateThread::DownloadFile(TDownloadOptions o, TDownloadResult& result) {
  result = TDownloadResult();
  // Without an address or a file name, result stays default-constructed and nothing is logged.
  if (o.Url.isEmpty() || o.FileName.isEmpty()) return false;
  o.ConnectTimeoutMs = fConfig.ConnectTimeoutMs;
  o.ReadTimeoutMs = fConfig.ReadTimeoutMs;
  o.LowSpeedLimit = fConfig.LowSpeedLimit;
  o.LowSpeedTimeMs = fConfig.LowSpeedTimeMs;
  o.CaBundle = fConfig.CaBundle;
  o.StopFlag = StopFlag();
  result = DownloadToFile(o);
  if (result.ResumedFrom > 0) Log(QStringLiteral("Продолжение загрузки с байта %1").arg(result.ResumedFrom));
  if (!result.Ok && !result.Error.isEmpty()) Log(result.Error);
  return result.Ok;
}

bool TAutoUpdateThread::DownloadUpdateInfo(QByteArray& bytes) {
  bytes.clear();
  try {
    // mkpath is also true when the folder already exists.
    if (fConfig.InstallFolder.isEmpty() || !QDir().mkpath(fConfig.InstallFolder)) return false;
    TDownloadOptions o;
    o.Url = State.UpdateURL;
    o.FileName = JoinPath(fConfig.InstallFolder, QStringLiteral("update.txt"));
    o.MaxSize = MaxVersionFileSize;
    o.TotalTimeoutMs = fConfig.InfoTotalMs;
    // The checksum of the installer comes with it: it must not be open to
    // anyone on the way.
    o.ClearTextLoopbackOnly = true;
    TDownloadResult result;
    if (!DownloadFile(o, result)) return false;
    // Read back with the same limit, so a file larger than MaxVersionFileSize fails again here.
    return ReadFileToString(o.FileName, bytes, MaxVersionFileSize);
  } catch (...) {
    bytes.clear();
    return false;
  }
}

bool TAutoUpdateThread::DownloadInstaller(TDownloadResult& result) {
  result = TDownloadResult();
  if (fConfig.InstallFolder.isEmpty() || !QDir().mkpath(fConfig.InstallFolder)) return false;
  const QString fileName = JoinPath(fConfig.InstallFolder, fConfig.InstallerFileName);
  // An installer of an earlier download is superseded; it must not stay
  // behind, ready to run, when this download fails.
  QFile::remove(fileName);
  TDownloadOptions o;
  o.Url = State.LastInstallerURL;
  o.FileName = fileName;
  o.Resumable = true;
  o.MaxSize = fConfig.MaxInstallerSize;
  o.Sha256 = State.LastInstallerSHA256;
  o.TotalTimeoutMs = fConfig.InstallerTotalMs;
  o.FreeSpace = fConfig.FreeSpace;
  bool ok = DownloadFile(o, result);
  if (ok) {
    // Only the owner may run (or change) it.
    ok = QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ok) {
      Log(QStringLiteral("Невозможно сделать файл исполняемым: %1").arg(fileName));
      QFile::remove(fileName);
      result.Ok = false;
      // Reported as Local, so Execute leaves the download due.
      result.Failure = TDownloadFailure::Local;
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
      // A detached GUI ends the wait at once, without sleeping.
      if (!RunOnGuiThread([&] { modal = fConfig.ModalQuery(); })) return;
    }
    // Sleeps before testing, so without a ModalQuery there is one 100 ms pause; Terminate cuts it
    // short.
    SleepUnlessTerminated(100);
    if (!modal || Terminated()) return;
  }
}
