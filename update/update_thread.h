#pragma once
// The updater's worker: reads the version file, lets the GUI ask the user,
// downloads the installer. It works on its own copy of the update state; the
// GUI thread takes the copy over inside a notification, while the worker
// waits, so the two never touch the same data at the same time.

#include <QString>
#include <functional>

#include "update/app_version.h"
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
  bool NeedDownloadInstaller = false;
  bool NeedRunInstaller = false;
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
};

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
    // Asked on the GUI thread: is a modal window open?
    std::function<bool()> ModalQuery;
  };

  TAutoUpdateThread(const TConfig& config, const TUpdateState& state);

  // The worker's copy. Read or written by the GUI thread only inside a
  // notification handler.
  TUpdateState State;

  bool DownloadFile(const QString& url, const QString& fileName, bool resumable, qint64 maxSize,
                    const QString& sha256);
  // The version file, fetched into the install folder and read back whole.
  bool DownloadUpdateInfo(QByteArray& bytes);
  bool DownloadInstaller();
  // Waits, asking every 100 ms, until no modal window is open or the worker
  // is told to stop; always pauses at least once.
  void WaitModalFormsClosed();

 protected:
  void run() override;
  void Execute();

 private:
  TConfig fConfig;
};
