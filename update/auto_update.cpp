#include "update/auto_update.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/base/inifile.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "update/download.h"
#include "update/mega_logger.h"
#include "update/update_window.h"

namespace {
const double kDefaultPeriod = 1.0;
const QString kDefaultLogFileName = QStringLiteral("update.log");
}  // namespace

bool AutoUpdateEnabled = false;
double AutoUpdatePeriod = kDefaultPeriod;
QString UpdateURL;
QDateTime LastCheckTime;
QString LastDownloadedVersion;
QString LastCheckedVersion;
QString LastInstallerURL;
QString LastInstallerCommandLine;
bool NeedDownloadInstaller = false;
bool NeedRunInstaller = false;
QString LogFileName = kDefaultLogFileName;
QString LastInstallerSHA256;
QString FailedInstallerURL;
QString FailedInstallerSHA256;
QString LastRefusalNotice;
QString UpdateNotes;

TAppVersion CurrentAppVersion;
QString UpdateInstallFolder;
std::shared_ptr<TMegaLogger> AutoUpdateLogger;
TfrmAutoUpdate* frmAutoUpdate = nullptr;
TAutoUpdateLimits AutoUpdateLimits;

namespace {

const QString kSection = QStringLiteral("AutoUpdate");
const QString kCaptionUpdates = QStringLiteral("Обновления");

TUpdateCloseHooks gCloseHooks;
// Objects given up by FormClose, freed from the event loop.
std::vector<std::unique_ptr<TfrmAutoUpdate>> gClosed;

void ResetSettings() {
  AutoUpdateEnabled = false;
  AutoUpdatePeriod = kDefaultPeriod;
  UpdateURL.clear();
  LastCheckTime = QDateTime();
  LastDownloadedVersion.clear();
  LastCheckedVersion.clear();
  LastInstallerURL.clear();
  LastInstallerCommandLine.clear();
  NeedDownloadInstaller = false;
  NeedRunInstaller = false;
  LogFileName = kDefaultLogFileName;
  LastInstallerSHA256.clear();
  FailedInstallerURL.clear();
  FailedInstallerSHA256.clear();
  LastRefusalNotice.clear();
  UpdateNotes.clear();
}

// Every character a message box may end a line at: CR and LF, the breaks of
// the Unicode line rules (vertical tab, form feed, next line, the line and
// paragraph separators) and the frame marks Qt's text documents break at.
// Text from outside is cut by these, so what is cut is what is shown.
bool IsLineBreak(QChar c) {
  switch (c.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x0085:
    case 0x2028:
    case 0x2029:
    case 0xFDD0:
    case 0xFDD1: return true;
    default: return false;
  }
}

// Splits at every line break; CR LF is one.
QStringList SplitAtLineBreaks(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!IsLineBreak(text[i])) continue;
    lines.append(text.mid(start, i - start));
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  lines.append(text.mid(start));
  return lines;
}

// An address as a message shows it: on one line, each line break in it
// %-encoded as an address bar shows it.
QString ShownAddress(const QString& url) {
  QString out;
  for (QChar c : url) {
    if (IsLineBreak(c))
      out += QString::fromLatin1(QUrl::toPercentEncoding(QString(c)));
    else
      out += c;
  }
  return out;
}

// A notice as kept in one ini line.
QString NoticeKey(const QString& text) {
  QString s = text;
  s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  s.replace(u'\r', u' ');
  s.replace(u'\n', u' ');
  return s.simplified();
}

// The system's figure of the free space for a folder; -1 when unknown.
qint64 InstallFolderFreeSpace(const QString& folder) {
  const QStorageInfo storage(folder);
  if (!storage.isValid()) return -1;
  return storage.bytesAvailable();
}

// The settings the worker carries and may change, each beside its field of
// TUpdateState: handed to the worker at a check's start and taken back from it
// field by field. The address of the version file is only handed over: the
// worker never changes it.
const std::pair<QString TUpdateState::*, QString*> kSharedTexts[] = {
    {&TUpdateState::LastInstallerURL, &LastInstallerURL},
    {&TUpdateState::LastInstallerCommandLine, &LastInstallerCommandLine},
    {&TUpdateState::LastInstallerSHA256, &LastInstallerSHA256},
    {&TUpdateState::LastCheckedVersion, &LastCheckedVersion},
    {&TUpdateState::LastDownloadedVersion, &LastDownloadedVersion},
    {&TUpdateState::UpdateNotes, &UpdateNotes},
    {&TUpdateState::FailedInstallerURL, &FailedInstallerURL},
    {&TUpdateState::FailedInstallerSHA256, &FailedInstallerSHA256},
};
const std::pair<bool TUpdateState::*, bool*> kSharedFlags[] = {
    {&TUpdateState::NeedDownloadInstaller, &NeedDownloadInstaller},
    {&TUpdateState::NeedRunInstaller, &NeedRunInstaller},
};

TUpdateState CurrentState() {
  TUpdateState s;
  s.UpdateURL = UpdateURL;
  for (const auto& [field, setting] : kSharedTexts) s.*field = *setting;
  for (const auto& [field, setting] : kSharedFlags) s.*field = *setting;
  return s;
}

// A pending installer that must not run is forgotten and deleted, and why
// is logged.
void DropPendingInstaller(const QString& why) {
  UpdateLog(why);
  QFile::remove(JoinPath(UpdateInstallFolder, InstallerFileName));
  NeedRunInstaller = false;
  SaveUpdateSettings();
}

}  // namespace

// ---- Settings ----

QString UpdateIniFileName() {
  if (UserAppDir.isEmpty()) return QString();
  return JoinPath(UserAppDir, QStringLiteral("update.ini"));
}

QString FormatStoredDateTime(const QDateTime& t) {
  if (!t.isValid()) return QStringLiteral("0");
  return t.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QDateTime ParseStoredDateTime(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      "^\\s*(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:[.,](\\d{1,3}))?)?)?\\s*$"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return {};
  int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(4).toInt();
  int year, month, day;
  if (m.captured(1).size() == 4) {
    year = a;
    month = b;
    day = c;
  } else {
    if (m.captured(4).size() != 4) return {};
    day = a;
    month = b;
    year = c;
  }
  const QDate date(year, month, day);
  int ms = 0;
  if (m.hasCaptured(8)) {
    QString z = m.captured(8);
    while (z.size() < 3) z += u'0';
    ms = z.toInt();
  }
  const QTime time = m.hasCaptured(5) ? QTime(m.captured(5).toInt(), m.captured(6).toInt(),
                                              m.hasCaptured(7) ? m.captured(7).toInt() : 0, ms)
                                      : QTime(0, 0);
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time);
}

bool CheckPeriodPassed(const QDateTime& last, const QDateTime& now, double periodDays) {
  if (!last.isValid()) return true;
  const qint64 ms = last.msecsTo(now);
  // A time in the future (a clock put back) must not stop checks for good.
  if (ms < 0) return true;
  return !(double(ms) / 86400000.0 < periodDays);
}

bool SaveUpdateSettings() {
  const QString fileName = UpdateIniFileName();
  if (fileName.isEmpty()) return false;
  TIniFile ini(fileName);
  ini.WriteBool(kSection, QStringLiteral("Enabled"), AutoUpdateEnabled);
  ini.WriteFloat(kSection, QStringLiteral("Period"), AutoUpdatePeriod);
  ini.WriteString(kSection, QStringLiteral("URL"), UpdateURL);
  ini.WriteString(kSection, QStringLiteral("LastCheckTime"), FormatStoredDateTime(LastCheckTime));
  ini.WriteString(kSection, QStringLiteral("LastDownloadedVersion"), LastDownloadedVersion);
  ini.WriteString(kSection, QStringLiteral("LastCheckedVersion"), LastCheckedVersion);
  ini.WriteString(kSection, QStringLiteral("LastInstallerURL"), LastInstallerURL);
  ini.WriteString(kSection, QStringLiteral("LastInstallerCommandLine"), LastInstallerCommandLine);
  ini.WriteBool(kSection, QStringLiteral("NeedDownloadInstaller"), NeedDownloadInstaller);
  ini.WriteBool(kSection, QStringLiteral("NeedRunInstaller"), NeedRunInstaller);
  ini.WriteString(kSection, QStringLiteral("LogFileName"), LogFileName);
  ini.WriteString(kSection, QStringLiteral("LastInstallerSHA256"), LastInstallerSHA256);
  ini.WriteString(kSection, QStringLiteral("FailedInstallerURL"), FailedInstallerURL);
  ini.WriteString(kSection, QStringLiteral("FailedInstallerSHA256"), FailedInstallerSHA256);
  ini.WriteString(kSection, QStringLiteral("LastRefusalNotice"), NoticeKey(LastRefusalNotice));
  if (ini.UpdateFile()) return true;
  UpdateLog(QStringLiteral("Ошибка записи настроек обновления: %1").arg(fileName));
  return false;
}

void LoadUpdateSettings() {
  const QString fileName = UpdateIniFileName();
  if (fileName.isEmpty()) return;
  const TIniFile ini(fileName);
  AutoUpdateEnabled = ini.ReadBool(kSection, QStringLiteral("Enabled"), AutoUpdateEnabled);
  AutoUpdatePeriod = ini.ReadFloat(kSection, QStringLiteral("Period"), AutoUpdatePeriod);
  UpdateURL = ini.ReadString(kSection, QStringLiteral("URL"), UpdateURL);
  if (ini.ValueExists(kSection, QStringLiteral("LastCheckTime")))
    LastCheckTime = ParseStoredDateTime(ini.ReadString(kSection, QStringLiteral("LastCheckTime"), QString()));
  LastDownloadedVersion = ini.ReadString(kSection, QStringLiteral("LastDownloadedVersion"), LastDownloadedVersion);
  LastCheckedVersion = ini.ReadString(kSection, QStringLiteral("LastCheckedVersion"), LastCheckedVersion);
  LastInstallerURL = ini.ReadString(kSection, QStringLiteral("LastInstallerURL"), QString());
  LastInstallerCommandLine = ini.ReadString(kSection, QStringLiteral("LastInstallerCommandLine"), QString());
  NeedDownloadInstaller = ini.ReadBool(kSection, QStringLiteral("NeedDownloadInstaller"), NeedDownloadInstaller);
  NeedRunInstaller = ini.ReadBool(kSection, QStringLiteral("NeedRunInstaller"), NeedRunInstaller);
  // The log stays in the user data folder whatever the file says.
  const QString log = SafeBareName(ini.ReadString(kSection, QStringLiteral("LogFileName"), LogFileName));
  LogFileName = log.isEmpty() ? kDefaultLogFileName : log;
  const QString sum = ini.ReadString(kSection, QStringLiteral("LastInstallerSHA256"), QString());
  LastInstallerSHA256 = IsSha256Text(sum) ? sum.toLower() : QString();
  FailedInstallerURL = ini.ReadString(kSection, QStringLiteral("FailedInstallerURL"), QString());
  const QString failedSum = ini.ReadString(kSection, QStringLiteral("FailedInstallerSHA256"), QString());
  FailedInstallerSHA256 = IsSha256Text(failedSum) ? failedSum.toLower() : QString();
  LastRefusalNotice = ini.ReadString(kSection, QStringLiteral("LastRefusalNotice"), QString());
}

void UpdateLog(const QString& text) {
  if (AutoUpdateLogger) AutoUpdateLogger->LogAddString(text);
}

void SetUpdateCloseHooks(const TUpdateCloseHooks& hooks) { gCloseHooks = hooks; }

// ---- Start and end ----

void InitAutoUpdate() {
  ResetSettings();
  CurrentAppVersion.ParseStr(AppVersion.trimmed());
  UpdateInstallFolder =
      UserAppDir.isEmpty() ? QString() : IncludeTrailingSlash(UserAppDir) + QStringLiteral("install/");
  LoadUpdateSettings();
  AutoUpdateLogger = std::make_shared<TMegaLogger>();
  AutoUpdateLogger->SetFileName(UserAppDir.isEmpty() ? QString() : JoinPath(UserAppDir, LogFileName));
  RemoveUpdateLeftovers();
}

void RemoveUpdateLeftovers() {
  // Never under a running check: its worker may be writing here.
  if (UpdateInstallFolder.isEmpty() || frmAutoUpdate) return;
  const QString installer = JoinPath(UpdateInstallFolder, InstallerFileName);
  if (!NeedDownloadInstaller) RemovePartialDownload(installer);
  if (!NeedRunInstaller && QFile::exists(installer)) {
    if (QFile::remove(installer))
      UpdateLog(QStringLiteral("Удален инсталлятор, который больше не нужен: %1").arg(installer));
  }
}

QString LimitReleaseNotes(const QString& notes, int maxLines, int maxChars) {
  // Every break a message box honours ends a line here, so that no line of
  // the cut shows as many.
  QStringList lines = SplitAtLineBreaks(notes);
  while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.isEmpty()) return QString();
  const QString ellipsis = QStringLiteral("…");
  QString out;
  for (qsizetype i = 0; i < lines.size() && i < maxLines; ++i) {
    QString line = lines[i];
    if (line.size() > maxChars) {
      // Cut at a word's end where one is near.
      QString cut = line.left(maxChars - 1);
      const qsizetype space = cut.lastIndexOf(u' ');
      if (space > maxChars / 2) cut.truncate(space);
      line = cut.trimmed() + ellipsis;
    }
    out += line + QStringLiteral("\r\n");
  }
  if (lines.size() > maxLines) out += ellipsis + QStringLiteral("\r\n");
  return out + QStringLiteral("\r\n");
}

void FinalizeAutoUpdate() {
  // The worker goes first, so that nothing changes the settings while they
  // are written and nothing writes to the log after it is released.
  delete frmAutoUpdate;
  frmAutoUpdate = nullptr;
  ReapClosedUpdateWindows();
  if (!UpdateInstallFolder.isEmpty()) SaveUpdateSettings();
  UpdateInstallFolder.clear();
  AutoUpdateLogger.reset();
}

void StartAutoUpdate(bool runPendingInstaller, QWidget*, bool forced) {
  if (UpdateInstallFolder.isEmpty()) return;
  if (runPendingInstaller && NeedRunInstaller) {
    RunInstaller();
    return;
  }
  if (forced && UpdateURL.trimmed().isEmpty()) {
    ShowInfo(QStringLiteral("Адрес для проверки обновлений не задан.\r\n\r\nУкажите адрес файла обновлений "
                            "(https://...) в параметре URL раздела [AutoUpdate] файла %1.")
                 .arg(UpdateIniFileName()),
             kCaptionUpdates);
    return;
  }
  if (frmAutoUpdate) {
    if (forced)
      ShowInfo(QStringLiteral("Проверка обновлений уже выполняется. Дождитесь ее окончания."), kCaptionUpdates);
    return;
  }
  if (!AutoUpdateEnabled) return;
  frmAutoUpdate = new TfrmAutoUpdate(forced);
  frmAutoUpdate->DoTimelyCheck();
}

void RunInstaller() {
  if (!NeedRunInstaller || UpdateInstallFolder.isEmpty()) return;
  const QString path = JoinPath(UpdateInstallFolder, InstallerFileName);
  if (!QFileInfo(path).isFile()) {
    DropPendingInstaller(QStringLiteral("Инсталлятор не найден: %1").arg(path));
    return;
  }
  TAppVersion pending;
  if (!ParseStoredVersion(LastDownloadedVersion, pending) || !pending.NewerThan(CurrentAppVersion)) {
    DropPendingInstaller(QStringLiteral("Инсталлятор версии \"%1\" не новее текущей версии %2 и не будет запущен")
                             .arg(LastDownloadedVersion, CurrentAppVersion.VersionStr()));
    return;
  }
  // Only an installer that matches a checksum from the version file runs.
  if (LastInstallerSHA256.isEmpty()) {
    DropPendingInstaller(QStringLiteral("Нет контрольной суммы инсталлятора; инсталлятор удален: %1").arg(path));
    return;
  }
  if (FileSha256(path) != LastInstallerSHA256) {
    DropPendingInstaller(QStringLiteral("Контрольная сумма инсталлятора не совпадает; инсталлятор удален: %1").arg(path));
    return;
  }
  // The program ends only through its own close, which asks about an edited
  // project; a refusal keeps the installer for the next time.
  if (!gCloseHooks.QueryClose || !gCloseHooks.EndProgram) {
    UpdateLog(QStringLiteral("Запуск инсталлятора отложен: программу нельзя закрыть"));
    return;
  }
  if (!gCloseHooks.QueryClose()) {
    UpdateLog(QStringLiteral("Запуск инсталлятора отложен: пользователь не закрыл программу"));
    return;
  }
  UpdateLog(QStringLiteral("Запуск инсталлятора"));
  // Cleared first, so that a failing installer is not started again.
  NeedRunInstaller = false;
  if (!SaveUpdateSettings()) {
    NeedRunInstaller = true;
    UpdateLog(QStringLiteral("Инсталлятор не запущен: настройки обновления не записаны"));
    return;
  }
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcess installer;
  installer.setProgram(path);
  installer.setArguments(QProcess::splitCommand(LastInstallerCommandLine));
  installer.setWorkingDirectory(UpdateInstallFolder);
  if (!installer.startDetached()) {
    UpdateLog(QStringLiteral("Ошибка запуска инсталлятора (%1)").arg(int(installer.error())));
    UpdateLog(installer.errorString());
    // It would fail again; what cannot run is not kept.
    QFile::remove(path);
    ShowError(QStringLiteral("Не удалось запустить загруженный инсталлятор обновления:\r\n%1\r\n\r\n"
                             "Файл поврежден или не является программой; он удален.")
                  .arg(path),
              MsgError);
    return;
  }
  UpdateLog(QStringLiteral("Инсталлятор запущен успешно"));
  UpdateLog(QStringLiteral("Завершение работы программы"));
  gCloseHooks.EndProgram();
}

// ---- The controller ----

TfrmAutoUpdate::TfrmAutoUpdate(bool forced) : fForced(forced) {}

TfrmAutoUpdate::~TfrmAutoUpdate() { FormDestroy(); }

void TfrmAutoUpdate::FormDestroy() {
  if (frmAutoUpdate == this) frmAutoUpdate = nullptr;
  if (!fWorker) return;
  fWorker->Detach();
  fWorker->Terminate();
  if (fWorker->wait(QDeadlineTimer(AutoUpdateLimits.JoinMs))) {
    fWorker.reset();
  } else {
    // It cannot be freed while it runs; it holds only its own data and the
    // shared log, so leaving it is safe.
    UpdateLog(QStringLiteral("Поток обновления не завершился за %1 мс").arg(AutoUpdateLimits.JoinMs));
    (void)fWorker.release();
  }
}

void TfrmAutoUpdate::DoTimelyCheck() {
  const bool passed = CheckPeriodPassed(LastCheckTime, QDateTime::currentDateTime(), AutoUpdatePeriod);
  if (!NeedDownloadInstaller && !passed) {
    UpdateLog(QStringLiteral("Проверка обновления не требуется"));
    FormClose();
    return;
  }
  if (NeedDownloadInstaller && !passed) {
    // Offered within the period: ask again instead of resuming unasked.
    NeedDownloadInstaller = false;
    SaveUpdateSettings();
  }
  StartCheck();
}

void TfrmAutoUpdate::StartCheck() {
  UpdateLog(QString(40, u'-'));
  if (NeedDownloadInstaller)
    UpdateLog(QStringLiteral("Требуется закачка обновления (предыдущие скачивания были неудачны)."));
  else
    UpdateLog(QStringLiteral("Проверка обновления. Текущая версия: %1").arg(CurrentAppVersion.VersionStr()));
  TAutoUpdateThread::TConfig config;
  config.CurrentVersion = CurrentAppVersion;
  config.InstallFolder = UpdateInstallFolder;
  config.InstallerFileName = InstallerFileName;
  const TAutoUpdateLimits& limits = AutoUpdateLimits;
  config.ConnectTimeoutMs = limits.ConnectMs;
  config.ReadTimeoutMs = limits.ReadMs;
  config.LowSpeedLimit = limits.LowSpeedBytesPerSec;
  config.LowSpeedTimeMs = limits.LowSpeedPeriodMs;
  config.InfoTotalMs = limits.InfoTotalMs;
  config.InstallerTotalMs = limits.InstallerTotalMs;
  config.MaxInstallerSize = limits.MaxInstallerSize;
  config.CaBundle = limits.CaBundle;
  // Asked on the worker: the figure of the folder's disk less the reserve.
  config.FreeSpace = [folder = UpdateInstallFolder, reserve = limits.FreeSpaceReserve,
                      measure = limits.FreeSpace]() -> qint64 {
    const qint64 free = measure ? measure(folder) : InstallFolderFreeSpace(folder);
    return free < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(0, free - reserve);
  };
  config.ModalQuery = &TfrmAutoUpdate::WMModalQuery;
  fWorker = std::make_unique<TAutoUpdateThread>(config, CurrentState());
  fWorker->Logger = AutoUpdateLogger;
  fWorker->SetOnNotify([this](TMegaThread* sender, int data) { ThreadNotify(sender, data); });
  fWorker->start();
}

void TfrmAutoUpdate::AdoptState(const TUpdateState& s) {
  for (const auto& [field, setting] : kSharedTexts) *setting = s.*field;
  for (const auto& [field, setting] : kSharedFlags) *setting = s.*field;
}

void TfrmAutoUpdate::ThreadNotify(TMegaThread* sender, int data) {
  auto* worker = static_cast<TAutoUpdateThread*>(sender);
  switch (data) {
    case unEnd:
      if (fWorker) fWorker->Detach();
      FormClose();
      RemoveUpdateLeftovers();
      break;
    case unAskDownload: {
      AdoptState(worker->State);
      LastCheckTime = QDateTime::currentDateTime();
      SaveUpdateSettings();
      const QString text = QStringLiteral("Обнаружено обновление программного обеспечения.\r\n\r\nТекущая версия: ") +
                           CurrentAppVersion.VersionStr() + QStringLiteral("\r\n") + QStringLiteral("Новая версия: ") +
                           LastCheckedVersion + QStringLiteral("\r\n\r\n") + LimitReleaseNotes(UpdateNotes) +
                           QStringLiteral("Скачать это обновление сейчас?");
      if (Ui().MessageBox(text, kCaptionUpdates, mbYes | mbNo, TMsgIcon::Question, mbNo) != mbYes) worker->Terminate();
      break;
    }
    case unDownloaded:
      Ui().MessageBox(QStringLiteral("Обновление программного обеспечения успешно загружено и готово к установке.\r"
                                     "Новая версия будет установлена при следующем запуске."),
                      kCaptionUpdates, mbOK, TMsgIcon::Question, mbOK);
      break;
    case unSaveSettings:
      AdoptState(worker->State);
      SaveUpdateSettings();
      break;
    case unDownloadFailed: {
      AdoptState(worker->State);
      const QString why = worker->State.FailureText;
      ShowError(QStringLiteral("Ошибка загрузки обновления (%1)").arg(ShownAddress(LastInstallerURL)) +
                    (why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + why),
                MsgError);
      break;
    }
    case unRefused: {
      // Told once; the user's own command hears it again.
      const QString text = worker->State.RefusalText;
      if (fForced || NoticeKey(text) != NoticeKey(LastRefusalNotice)) {
        LastRefusalNotice = text;
        SaveUpdateSettings();
        ShowWarning(text, kCaptionUpdates);
      }
      break;
    }
    default:  // unNoUpdate, unInfoFailed: only the log tells
      break;
  }
}

bool TfrmAutoUpdate::WMModalQuery() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  return QGuiApplication::modalWindow() != nullptr;
}

void TfrmAutoUpdate::FormClose() {
  if (frmAutoUpdate == this) frmAutoUpdate = nullptr;
  for (const auto& c : gClosed)
    if (c.get() == this) return;
  gClosed.emplace_back(this);
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &ReapClosedUpdateWindows, Qt::QueuedConnection);
}

void ReapClosedUpdateWindows() {
  // Moved out first: a destructor may log, and nothing may change the list under it.
  std::vector<std::unique_ptr<TfrmAutoUpdate>> closed;
  closed.swap(gClosed);
  closed.clear();
}
