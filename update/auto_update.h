#pragma once
// The updater: checks a configured version file in the background, asks the
// user about a newer version, downloads its installer into the user data
// folder's "install/" folder and starts it at the next program start (or from
// the menu command), after the program's normal close question. Every step is
// written to the update log.
//
// The rest of the program calls InitAutoUpdate at start (after the data
// folders are known), StartAutoUpdate at the end of the main window's start-up
// and from "Проверка обновлений", and FinalizeAutoUpdate at the end. The
// settings dialog edits AutoUpdateEnabled and AutoUpdatePeriod and then calls
// SaveUpdateSettings. All of this runs on the GUI thread.

#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

#include "update/app_version.h"

class QWidget;
class TMegaLogger;
class TfrmAutoUpdate;

// ---- Settings, kept in "update.ini" (section "AutoUpdate", keys as named) ----

extern bool AutoUpdateEnabled;            // Enabled: automatic checking (off by default)
extern double AutoUpdatePeriod;           // Period: least days between checks (0, 1, 7, 30 offered)
extern QString UpdateURL;                 // URL: the version file; no built-in address
extern QDateTime LastCheckTime;           // LastCheckTime: when a newer version was last offered
extern QString LastDownloadedVersion;     // LastDownloadedVersion: "4.6.0" of the downloaded installer
extern QString LastCheckedVersion;        // LastCheckedVersion: the newer version last found
extern QString LastInstallerURL;          // LastInstallerURL
extern QString LastInstallerCommandLine;  // LastInstallerCommandLine: the installer's parameters
extern bool NeedDownloadInstaller;        // NeedDownloadInstaller: the user agreed; download due
extern bool NeedRunInstaller;             // NeedRunInstaller: an installer is due to run
extern QString LogFileName;               // LogFileName: the log's name in the user data folder
extern QString LastInstallerSHA256;       // LastInstallerSHA256: the installer's checksum
// FailedInstallerURL, FailedInstallerSHA256: the installer refused at its
// download (checksum or size), not fetched again until the version file changes.
extern QString FailedInstallerURL;
extern QString FailedInstallerSHA256;
// LastRefusalNotice: the last reason told to the user why nothing is
// downloaded; an automatic check does not tell the same reason twice.
extern QString LastRefusalNotice;

// The release notes of the last version file (not stored).
extern QString UpdateNotes;

// ---- State of the run ----

// The running program's version (AppVersion "4-05 " gives 4.5.0).
extern TAppVersion CurrentAppVersion;
// UserAppDir + "install/": the version file, partial downloads, the installer.
// Empty while there is no user data folder: then nothing is checked,
// downloaded or run.
extern QString UpdateInstallFolder;
// The downloaded installer: an executable file in UpdateInstallFolder.
inline const QString InstallerFileName = QStringLiteral("setup");
// The update log; null before InitAutoUpdate and after FinalizeAutoUpdate.
extern std::shared_ptr<TMegaLogger> AutoUpdateLogger;
// The one updater object while a check runs; null otherwise.
extern TfrmAutoUpdate* frmAutoUpdate;

// Limits of the network, the disk and the end of the program (tests shorten
// them).
struct TAutoUpdateLimits {
  int ConnectMs = 30000;  // connection and TLS handshake
  int ReadMs = 60000;     // longest silence of the server during a transfer
  // Lowest average speed over a period: a server that trickles is left.
  qint64 LowSpeedBytesPerSec = 1024;
  int LowSpeedPeriodMs = 60000;
  int InfoTotalMs = 2 * 60 * 1000;           // the version file's whole transfer
  int InstallerTotalMs = 3 * 60 * 60 * 1000;  // the installer's (a broken one resumes later)
  qint64 MaxInstallerSize = qint64(1) << 30;  // 1 GiB
  // Kept free on the disk of the user data folder.
  qint64 FreeSpaceReserve = qint64(64) << 20;
  // The free space of the install folder's disk; null: the system's figure.
  std::function<qint64(const QString& folder)> FreeSpace;
  // A PEM file of the certificates to trust instead of the system's.
  QString CaBundle;
  int JoinMs = 5000;  // longest wait for the worker at program end
};
extern TAutoUpdateLimits AutoUpdateLimits;

// How the updater ends the program for a pending installer. The main window
// installs both; without them a pending installer is never started.
struct TUpdateCloseHooks {
  // The program's normal close question (the save question for an edited
  // project). False keeps the program running.
  std::function<bool()> QueryClose;
  // Ends the program after QueryClose agreed.
  std::function<void()> EndProgram;
};
void SetUpdateCloseHooks(const TUpdateCloseHooks& hooks);

// ---- Entry points ----

// Program start: the current version, the install folder, the settings and
// the log (UserAppDir must be set).
void InitAutoUpdate();
// Program end: stops a running check (its transfer aborted, its partial file
// removed, the worker joined with a bounded wait), then writes "update.ini"
// and releases the log; nothing is checked or run after it.
void FinalizeAutoUpdate();
// With runPendingInstaller and an installer due: RunInstaller. Otherwise, with
// automatic checking on and no check running: a check when the period has
// passed. `forced` is the user's command: it is told when no address is set
// or a check runs already, and it hears a refusal again. Message boxes go
// through the UI services, which own their parent; `owner` changes nothing.
void StartAutoUpdate(bool runPendingInstaller, QWidget* owner, bool forced = false);
// Starts the pending installer after the close question and ends the
// program. An installer that is missing, not newer than this program or does
// not match its checksum is dropped and deleted (and logged) instead; one
// that cannot be started is deleted and the user told. On a refused close it
// stays pending.
void RunInstaller();
// What a check leaves behind and nothing needs any more: partial downloads
// when no download is due, the installer when none is due to run.
void RemoveUpdateLeftovers();
// Release notes as the question shows them: at most `maxLines` lines of at
// most `maxChars` characters, a cut marked with "…"; each line followed by
// "\r\n", then one more "\r\n" (empty for no notes). A line ends at CR, LF,
// CR LF and every other break a message box honours (vertical tab, form feed,
// U+0085, U+2028, U+2029), each shown as an ordinary line break.
QString LimitReleaseNotes(const QString& notes, int maxLines = 15, int maxChars = 120);

// "update.ini" in the user data folder (empty without one).
QString UpdateIniFileName();
// Writes every setting; false (and logged) when the file cannot be written.
bool SaveUpdateSettings();
// Reads every setting, each key defaulting to the present value (the
// installer's address, parameters and checksum to empty).
void LoadUpdateSettings();
// Appends a line to the update log (nothing without one).
void UpdateLog(const QString& text);

// ---- Helpers ----

// The stored date-time form ("dd.MM.yyyy hh:mm:ss", local time).
QString FormatStoredDateTime(const QDateTime& t);
// Reads a stored date-time: day.month.year (also with "/" or "-"), or
// year-month-day, each optionally followed by h:mm[:ss[.zzz]]. Invalid when
// unreadable.
QDateTime ParseStoredDateTime(const QString& text);
// True when at least `periodDays` have passed from `last` to `now`; never
// checked (invalid) and a time in the future count as passed.
bool CheckPeriodPassed(const QDateTime& last, const QDateTime& now, double periodDays);
