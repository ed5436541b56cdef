/*
 * Holds the program's settings globals and works out at start-up where its data lives.
 * InitAppConsts picks the common data folder from an environment override, or else from the first
 * shipped candidate that exists (failing that, the first that can be made). It then creates the
 * user folder with its Additions subfolder, names the projects folder and loads the recent list.
 * MainIniFileName needs UserAppDir, so the ini-based settings calls below do nothing until
 * InitAppConsts has set it. FinalizeAppConsts writes the recent list back and empties it.
 */
#include "core/settings/appconsts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/base/inifile.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"

// Cleared at the start of InitAppConsts and each set only once resolved, so when the user folder
// fails CommonAppDir is set but UserAppDir and ProjectsDir stay empty.
QString CommonAppDir;
QString UserAppDir;
QString ProjectsDir;

QStringList RecentProjects;
QString LastOpenedPrj;

QString BatchFolderPath;
int dpiScreen = 200;
int dpiPrint = 300;
int resamplerEditor = 0;
int resamplerPrint = 1;
bool DrawSight = true;
bool DrawSlices = true;
bool AutoOpenLastProject = false;
bool OnlyFrameOnRotate = false;
QString DefaultFrameFile = QStringLiteral("default.alf");

// Arial 5 mm italic, black, anti-aliased, no shadow or glow (distances 5, glow
// white), left aligned: the record's own defaults.
const TEFont DefaultEFont = TEFont();

// The order must match PaperSizes entry by entry, since the index is the paper number stored in
// projects and templates.
const std::array<QString, PaperCount> PaperNames = {
    QStringLiteral("A6"),
    QStringLiteral("Фото 10х15"),
    QStringLiteral("Фото 15х20"),
    QStringLiteral("A5"),
    QStringLiteral("Фото 15х23"),
    QStringLiteral("A4"),
    QStringLiteral("Фото 20х30"),
    QStringLiteral("A3"),
    QStringLiteral("A2"),
    QStringLiteral("A1"),
    QStringLiteral("A0"),
};

namespace {
// Shared by LoadRecentProjects and SaveRecentProjects, so both use the same section and key names.
const QString kCommonSection = QStringLiteral("Common");
const QString kLastOpenedKey = QStringLiteral("LastOpenedPrj");
const QString kProjectsSection = QStringLiteral("ProjectsList");

// An environment override, as an absolute folder with its trailing "/"; empty when unset.
QString EnvFolder(const char* name) {
  const QString v = qEnvironmentVariable(name);
  // A value of only spaces counts as unset; a relative value is made absolute against the current
  // folder, e.g. "data" run from /home/u becomes "/home/u/data/".
  if (v.trimmed().isEmpty()) return QString();
  return IncludeTrailingSlash(QFileInfo(v).absoluteFilePath());
}

// The home folder, or the temporary folder when the system reports none usable.
QString HomeFolder() {
  const QString home = QDir::homePath();
  // An empty, root or relative home is refused, so the user data never ends up under
  // "/.local/share".
  if (!home.isEmpty() && home != QDir::rootPath() && QFileInfo(home).isAbsolute()) return home;
  const QString temp = QDir::tempPath();  // empty when TMPDIR names a missing folder
  return temp.isEmpty() ? QStringLiteral("/tmp") : temp;
}

QString UserDataBase() {
  const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is invalid by its own rules and is ignored.
  if (!xdg.isEmpty() && QFileInfo(xdg).isAbsolute()) return xdg;
  // E.g. XDG_DATA_HOME unset and home /home/u gives "/home/u/.local/share".
  return HomeFolder() + QStringLiteral("/.local/share");
}

QString DocumentsBase() {
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isAbsolute()) return docs;
  return HomeFolder() + QStringLiteral("/Documents");
}

bool IsInside(const QString& path, const QString& root) {
  // Canonical paths resolve links and "..", but they are empty for missing paths, so both folders
  // must exist. The trailing slash keeps "/a/build2" from counting as inside "/a/build".
  const QString p = QFileInfo(path).canonicalFilePath();
  const QString r = QFileInfo(root).canonicalFilePath();
  return !p.isEmpty() && !r.isEmpty() && (p == r || p.startsWith(IncludeTrailingSlash(r)));
}

// The places the shipped data may live, most specific first.
QStringList ShippedDataCandidates(const QString& buildDataDir) {
  QStringList out;
  auto add = [&out](const QString& dir) {
    // Cleaning first lets the same folder reached two ways be listed once, e.g.
    // "/opt/app/bin/../share/albumora" becomes "/opt/app/share/albumora/".
    const QString d = IncludeTrailingSlash(QDir::cleanPath(dir));
    if (!out.contains(d)) out << d;
  };
  // Without an application object there is no program folder, so only the system folder is
  // offered.
  if (QCoreApplication::instance()) {
    const QString appDir = QCoreApplication::applicationDirPath();
    if (!appDir.isEmpty()) add(appDir + QStringLiteral("/../share/albumora"));
    // The build tree's data folder (build/share/albumora) serves a program that runs from that tree.
    if (!buildDataDir.isEmpty() && !appDir.isEmpty() &&
        IsInside(appDir, QDir::cleanPath(buildDataDir + QStringLiteral("/../.."))))
      add(buildDataDir);
  }
  add(QStringLiteral("/usr/share/albumora"));
  return out;
}

// Records the folder for the caller and returns false, so a failing step ends in one return
// statement.
bool Fail(QString* failedFolder, const QString& folder) {
  if (failedFolder) *failedFolder = folder;
  return false;
}
}  // namespace

QString FormatMsg(const QString& format, const QString& arg) {
  // Only the first "%s" is replaced: "a %s b %s" with "x" gives "a x b %s". A format without "%s"
  // comes back unchanged.
  const qsizetype at = format.indexOf(QStringLiteral("%s"));
  if (at < 0) return format;
  return format.left(at) + arg + format.mid(at + 2);
}

QString AdditionsFolder(const QString& dataDir) {
  return dataDir.isEmpty() ? QString() : JoinPath(dataDir, AdditionsFolderName);
}

QString AdditionFilePath(const QString& name) {
  // Refusing anything but a bare name keeps the lookup inside the Additions folders.
  if (!IsBareName(name)) return QString();
  // The user's folder comes first, so a user file overrides a shipped file of the same name. An
  // unset folder yields an empty path and is skipped.
  for (const QString& dir : {UserAppDir, CommonAppDir}) {
    const QString folder = AdditionsFolder(dir);
    if (folder.isEmpty()) continue;
    const QString found = FindFileNoCase(folder, name);
    if (!found.isEmpty()) return found;
  }
  return QString();
}

bool FolderExists(const QString& dir) { return !dir.isEmpty() && QFileInfo(dir).isDir(); }

bool MakeFolder(const QString& dir) {
  if (dir.isEmpty()) return false;
  if (FolderExists(dir)) return true;
  // Success is judged by the folder existing afterwards, not by the mkpath result.
  QDir().mkpath(dir);
  return FolderExists(dir);
}

void ListFiles(const QString& folder, QStringList& list, const QString& ext) {
  list << ListFilesByExt(folder, ext);
}

QString MainIniFileName() {
  if (UserAppDir.isEmpty()) return QString();
  QString name;
  if (QCoreApplication::instance()) name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  // E.g. an executable named "albumora" gives UserAppDir + "albumora.ini".
  name = name.isEmpty() ? QStringLiteral("albumora.ini") : ChangeFileExt(name, QStringLiteral(".ini"));
  return JoinPath(UserAppDir, name);
}

void SaveFormPos(const QString& section, const TFormPos& pos, bool savePos, bool saveSize) {
  SaveFormPosTo(MainIniFileName(), section, pos, savePos, saveSize);
}

void LoadFormPos(const QString& section, TFormPos& pos, bool loadPos, bool loadSize) {
  LoadFormPosFrom(MainIniFileName(), section, pos, loadPos, loadSize);
}

void SaveFormPosTo(const QString& file, const QString& section, const TFormPos& pos, bool savePos, bool saveSize) {
  // The ini file is not touched when there is nothing to save.
  if (file.isEmpty() || section.isEmpty() || !(savePos || saveSize)) return;
  TIniFile ini(file);
  if (savePos) {
    ini.WriteInteger(section, QStringLiteral("l"), pos.Left);
    ini.WriteInteger(section, QStringLiteral("t"), pos.Top);
  }
  if (saveSize) {
    ini.WriteInteger(section, QStringLiteral("w"), pos.Width);
    ini.WriteInteger(section, QStringLiteral("h"), pos.Height);
  }
  ini.UpdateFile();  // a file that cannot be written keeps its old values
}

void LoadFormPosFrom(const QString& file, const QString& section, TFormPos& pos, bool loadPos, bool loadSize) {
  if (file.isEmpty() || section.isEmpty()) return;
  const TIniFile ini(file);
  if (loadPos) {
    pos.Left = ini.ReadInteger(section, QStringLiteral("l"), pos.Left);
    pos.Top = ini.ReadInteger(section, QStringLiteral("t"), pos.Top);
  }
  if (loadSize) {
    pos.Width = ini.ReadInteger(section, QStringLiteral("w"), pos.Width);
    pos.Height = ini.ReadInteger(section, QStringLiteral("h"), pos.Height);
  }
}

void LoadRecentProjects() {
  // Both are cleared first, so without a settings file the list and the last project are empty.
  RecentProjects.clear();
  LastOpenedPrj.clear();
  const QString file = MainIniFileName();
  if (file.isEmpty()) return;
  const TIniFile ini(file);
  LastOpenedPrj = ini.ReadString(kCommonSection, kLastOpenedKey, QString());
  // Keys 0 and 2 set with 1 empty give a two-entry list with no gap.
  for (int i = 0; i < MaxRecentProjects; ++i) {
    const QString name = ini.ReadString(kProjectsSection, QString::number(i), QString());
    if (!name.isEmpty()) RecentProjects << name;
  }
}

bool SaveRecentProjects() {
  const QString file = MainIniFileName();
  bool ok = false;
  if (!file.isEmpty()) {
    TIniFile ini(file);
    ini.WriteString(kCommonSection, kLastOpenedKey, LastOpenedPrj);
    for (int i = 0; i < MaxRecentProjects; ++i)
      ini.WriteString(kProjectsSection, QString::number(i), i < RecentProjects.size() ? RecentProjects[i] : QString());
    ok = ini.UpdateFile();
  }
  // The list is emptied even when writing failed.
  RecentProjects.clear();
  return ok;
}

bool InitAppConsts(QString* failedFolder, const QString& buildDataDir) {
  // Cleared so that a failure leaves every folder not yet resolved empty.
  CommonAppDir.clear();
  UserAppDir.clear();
  ProjectsDir.clear();

  // 1. The common data folder.
  QString common = EnvFolder("ALBUMORA_COMMON_DIR");
  if (!common.isEmpty()) {
    if (!MakeFolder(common)) return Fail(failedFolder, common);
  } else {
    // The existence pass runs first, so an existing later candidate wins over creating an earlier
    // one.
    const QStringList candidates = ShippedDataCandidates(buildDataDir);
    for (const QString& c : candidates)
      if (FolderExists(c)) {
        common = c;
        break;
      }
    if (common.isEmpty()) {
      for (const QString& c : candidates)
        if (MakeFolder(c)) {
          common = c;
          break;
        }
    }
    // The candidates always include the system folder, so first() names the most specific place
    // tried.
    if (common.isEmpty()) return Fail(failedFolder, candidates.first());
  }
  CommonAppDir = common;

  // 2. The user's data folder with its own Additions folder.
  QString user = EnvFolder("ALBUMORA_USER_DIR");
  // E.g. XDG_DATA_HOME unset and home /home/u gives "/home/u/.local/share/Tarnwell/Albumora/".
  if (user.isEmpty()) user = IncludeTrailingSlash(QDir::cleanPath(UserDataBase() + QStringLiteral("/Tarnwell/Albumora")));
  if (!MakeFolder(user)) return Fail(failedFolder, user);
  // `user` ends with "/", so plain concatenation gives ".../Albumora/Additions/".
  const QString userAdditions = user + AdditionsFolderName;
  if (!MakeFolder(userAdditions)) return Fail(failedFolder, userAdditions);
  UserAppDir = user;

  // 3. The projects folder: only named here; a new project makes it.
  QString projects = EnvFolder("ALBUMORA_PROJECTS_DIR");
  if (projects.isEmpty())
    projects = IncludeTrailingSlash(QDir::cleanPath(DocumentsBase() + QStringLiteral("/Tarnwell/Albumora Projects")));
  ProjectsDir = projects;

  // 4. The recent projects.
  LoadRecentProjects();
  return true;
}

int StartAppConsts(const QString& buildDataDir) {
  QString failed;
  if (InitAppConsts(&failed, buildDataDir)) return 0;
  // Shown before any window exists. The caller ends the program with the 1 returned.
  Ui().MessageBox(FormatMsg(MsgCannotCreateFolder, failed), MsgError, mbOK, TMsgIcon::Error, mbOK);
  return 1;
}

// The result is ignored, so a settings file that cannot be written is not reported.
void FinalizeAppConsts() { SaveRecentProjects(); }
