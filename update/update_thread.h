#pragma once
// The updater's worker: reads the version file, lets the GUI ask the user,
// downloads the installer. It works on its own copy of the update state; the
// GUI thread takes the copy over inside a notification, while the worker
// waits, so the two never touch the same data at the same time.

#include <QString>
#include <functional>

#include "update/app_version.h"
#include "update/download.h"
#include "update/mega_thread.h"

// The update settings the worker reads and writes.
struct TUpdateState {
  QString UpdateURL;
  QString LastInstallerURL;
  QString LastInstallerCommandLine;
  QString LastInstallerSHA256;
  QString LastCheckedVersion;
  QString LastDownloadedVersion;
  QString UpdateNotes;
  // The installer (address and checksum) whose download was refused as not
  // matching its checksum or too large; not fetched again until the version
  // file names another.
  QString FailedInstallerURL;
  QString FailedInstallerSHA256;
  bool NeedDownloadInstaller = false;
  bool NeedRunInstaller = false;
  // Not stored: for the user, why an update is refused (unRefused) and why
  // a download failed (unDownloadFailed; empty when only the log can tell).
  QString RefusalText;
  QString FailureText;
};

// The worker's notifications.
enum TUpdateNotify : int {
  unEnd = 0,                // the worker ends (always last)
  unNoUpdate = 1,           // no newer version
  unAskDownload = 2,        // a newer version was found: ask the user
  unDownloaded = 3,         // the installer is downloaded
  unSaveSettings = 100,     // the state changed: save it
  unInfoFailed = -1,        // the version file could not be fetched
  unDownloadFailed = -2,    // the installer could not be downloaded
  unRefused = -3,           // nothing may be downloaded: RefusalText tells why
};

// Whether a version file may be fetched from `url`: https (certificates
// checked), or plain http to this computer only.
bool IsTrustedUpdateUrl(const QString& url);

// The version file is small; anything bigger is not one.
inline constexpr qint64 MaxVersionFileSize = 64 * 1024;

class TAutoUpdateThread : public TMegaThread {
  Q_OBJECT
 public:
  struct TConfig {
    TAppVersion CurrentVersion;
    QString InstallFolder;  // ends with "/"
    QString InstallerFileName;
    int ConnectTimeoutMs = -1;
    int ReadTimeoutMs = -1;
    qint64 LowSpeedLimit = 0;  // bytes per second over LowSpeedTimeMs
    int LowSpeedTimeMs = 0;
    int InfoTotalMs = -1;       // the version file's whole transfer
    int InstallerTotalMs = -1;  // the installer's whole transfer
    qint64 MaxInstallerSize = -1;
    // The bytes that may be written into the install folder (null: not checked).
    std::function<qint64()> FreeSpace;
    QString CaBundle;  // certificates to trust instead of the system's
    // Asked on the GUI thread: is a modal window open?
    std::function<bool()> ModalQuery;
  };

  TAutoUpdateThread(const TConfig& config, const TUpdateState& state);

  // The worker's copy. Read or written by the GUI thread only inside a
  // notification handler.
  TUpdateState State;

  // Fetches `options.Url` into `options.FileName` with the worker's time
  // limits and stop flag; the outcome goes to `result` and the log.
  bool DownloadFile(TDownloadOptions options, TDownloadResult& result);
  // The version file, fetched into the install folder and read back whole.
  bool DownloadUpdateInfo(QByteArray& bytes);
  // The installer of State into the install folder, checked against its
  // size limit, the free space and its checksum.
  bool DownloadInstaller(TDownloadResult& result);
  // Waits, asking every 100 ms, until no modal window is open or the worker
  // is told to stop; always pauses at least once.
  void WaitModalFormsClosed();

 protected:
  void run() override;
  void Execute();

 private:
  // Lets the GUI tell the user why nothing is downloaded.
  void Refuse(const QString& logText, const QString& userText);
  // A download no longer wanted is no longer due.
  void DropDueDownload();

  TConfig fConfig;
};
