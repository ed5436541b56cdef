#pragma once
// The program's settings and constants: the data folders (found and created at
// start-up), the main settings file, window positions, the recent-projects list,
// the message texts, the paper table, icon sizes and the default settings that
// the main window's settings overwrite. The mutable globals belong to the GUI
// thread; the updater's worker only reads UserAppDir and AppVersion, which do
// not change after start-up.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

#include "core/base/efont.h"

// ---- Data folders (each ends with "/" once set) ----

// Frames and templates shipped with the program (read-only in normal use).
extern QString CommonAppDir;
// The user's settings, own frames and templates.
extern QString UserAppDir;
// Default folder of new projects and of the per-pupil page series.
extern QString ProjectsDir;

// The subfolder of each data folder holding frame and template files.
inline const QString AdditionsFolderName = QStringLiteral("Additions/");

// The Additions folder of a data folder (CommonAppDir, UserAppDir); empty
// while that data folder is unset.
QString AdditionsFolder(const QString& dataDir);

// The full path of a template or frame file named by its bare name: the user's
// Additions folder first, then the common one, the name matched ignoring case.
// Empty when neither holds it, and for anything but a bare name (empty, with a
// folder part, "." or "..").
QString AdditionFilePath(const QString& name);

// ---- Recent projects ----

// Project file names, most recent first; read and written at most 20 entries.
extern QStringList RecentProjects;
// Kept from start to end unchanged (section "Common", key "LastOpenedPrj").
extern QString LastOpenedPrj;
inline constexpr int MaxRecentProjects = 20;

// ---- Settings with their defaults (the main window loads and saves them) ----

extern QString BatchFolderPath;  // folder of the per-pupil page series; empty until loaded
extern int dpiScreen;            // working resolution
extern int dpiPrint;             // print resolution
extern int resamplerEditor;      // 0 nearest, 1 linear, 2 cubic, 3 Lanczos, 4 Gaussian
extern int resamplerPrint;
extern bool DrawSight;            // the page canvas shows its crosshair
extern bool DrawSlices;           // the page canvas shows the extended borders of the selection
extern bool AutoOpenLastProject;  // reopen the most recent project at start
extern bool OnlyFrameOnRotate;    // only the frame is shown while a graphic layer turns
extern QString DefaultFrameFile;  // "default.alf" until the catalogue names another

// ---- Constants ----

// Default text style of captions, text layers and new projects.
extern const TEFont DefaultEFont;

// The photo extensions come from the picture format table (PhotoExtensions
// in core/image/image_file.h).
inline const QString AppTitle = QStringLiteral("Lumenta - Tarnwell");
inline const QString AppVersion = QStringLiteral("4-05 ");

inline constexpr int IconSmallSize = 32;
inline constexpr int IconLargeSize = 48;
inline constexpr int FrameIconBMPSize = 80;
inline constexpr int FrameIconSize = 48;
inline constexpr int FramePreviewHeight = 200;
inline constexpr int MaketIconWidth = 100;
inline constexpr int MaketIconHeight = 100;

// ---- Message texts (kept literally; "\r" and "\r\n" become line breaks only when shown) ----

inline const QString MsgVignettes = QStringLiteral("Виньетки.");
inline const QString MsgSaving = QStringLiteral("Сохранение");
inline const QString MsgAttention = QStringLiteral("Внимание");
inline const QString MsgError = QStringLiteral("Ошибка");
inline const QString MsgNewProject = QStringLiteral("Новый проект");
inline const QString MsgProjectChanged = QStringLiteral("Проект был изменен. Сохранить проект перед закрытием?");
inline const QString MsgProjectExists =
    QStringLiteral("Проект с таким именем уже сужествует!. Заменить его новым проектом?");
inline const QString MsgCannotSaveProject = QStringLiteral("Невозможно сохранить проект. ");
inline const QString MsgNoFileName = QStringLiteral("Имя файла не задано.");
inline const QString MsgProjectNoFileName = QStringLiteral("Проекту не назначено имя файла.");
inline const QString MsgFilesInProject = QStringLiteral("Файлов в проекте: ");
inline const QString MsgFileNotFound = QStringLiteral("Файл \"%s\" не найден!");
inline const QString MsgProjectNotOpen = QStringLiteral("Проект не открыт или не создан!");
inline const QString MsgProjectEmpty = QStringLiteral("Проект не содержит ни одного файла!\rДобавьте фотографии в проект.");
inline const QString MsgOpenProjectFirst = QStringLiteral("Сначала откройте существующий проект или создайте новый!");
inline const QString MsgLoadFramesError = QStringLiteral("Ошибка загрузки рамок и шаблонов!\rПрограмма будет закрыта.");
inline const QString MsgEnterProjectPath = QStringLiteral("Укажите путь и имя для проекта...");
inline const QString MsgSearchingTemplates = QStringLiteral("Поиск шаблонов и рамок...");
// Start-up, when a data folder cannot be made (caption MsgError).
inline const QString MsgCannotCreateFolder =
    QStringLiteral("Невозможно создать папку \"%s\".\r\nПрограмма не может быть запущена.");

// The message texts carry "%s" where a name goes: the first "%s" becomes `arg`.
QString FormatMsg(const QString& format, const QString& arg);

// ---- Paper table (index = the paper number stored in projects and templates) ----

struct TPaperSize {
  int32_t Width;   // millimetres, portrait
  int32_t Height;
};
inline constexpr int PaperCount = 11;
extern const std::array<QString, PaperCount> PaperNames;
inline constexpr std::array<TPaperSize, PaperCount> PaperSizes = {{
    {105, 148}, {100, 150}, {150, 200}, {148, 210}, {150, 230}, {210, 297},
    {200, 300}, {297, 420}, {420, 594}, {594, 841}, {841, 1189},
}};
inline constexpr int DefaultProjectPaper = 5;   // A4
inline constexpr int DefaultTemplatePaper = 7;  // A3

// ---- Template defaults ----

// Frame width and height in millimetres for levels 0..3, then the one-for-all frame.
using FrameSizesArr = std::array<double, 10>;
// Frames per level (0..3, then the one-for-all place).
using FrameCountsArr = std::array<int32_t, 5>;
inline constexpr FrameSizesArr DefaultFrameSizes = {35, 52, 30, 45, 0, 0, 0, 0, 100, 150};
inline constexpr FrameCountsArr DefaultFrameCounts = {5, 20, 0, 0, 0};

// ---- Folders and files ----

bool FolderExists(const QString& dir);
// Creates the folder with every missing parent; true when it exists afterwards.
bool MakeFolder(const QString& dir);
// Appends the full path of every file (not folder) of `folder` whose name ends
// with `ext` ignoring case (every file when `ext` is empty), sorted by name
// ignoring case. A missing or unreadable folder adds nothing.
void ListFiles(const QString& folder, QStringList& list, const QString& ext);

// The main settings file: UserAppDir + the executable's name with ".ini"
// ("albumora.ini" without an application object). Empty while UserAppDir is
// unset, so nothing is ever written into the current folder by accident.
QString MainIniFileName();

// ---- Window positions (section = the window's name; keys "l", "t", "w", "h") ----

struct TFormPos {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};
// In the main settings file. Failures are swallowed: a file that cannot be
// written keeps its old values.
void SaveFormPos(const QString& section, const TFormPos& pos, bool savePos, bool saveSize);
// Each key defaults to the value already in `pos`.
void LoadFormPos(const QString& section, TFormPos& pos, bool loadPos, bool loadSize);
// The same in the ini file `file`; nothing happens when it is empty.
void SaveFormPosTo(const QString& file, const QString& section, const TFormPos& pos, bool savePos, bool saveSize);
void LoadFormPosFrom(const QString& file, const QString& section, TFormPos& pos, bool loadPos, bool loadSize);

// ---- Recent projects ----

// Reads LastOpenedPrj and up to 20 names (keys "0".."19" of "ProjectsList";
// empty values are skipped, closing the gaps).
void LoadRecentProjects();
// Writes LastOpenedPrj and keys "0".."19" (empty past the list's end), then
// empties the list. False when the file could not be written.
bool SaveRecentProjects();

// ---- Start-up and end ----

// Finds and creates the data folders and loads the recent projects.
//   CommonAppDir: $ALBUMORA_COMMON_DIR (created; fatal when impossible), else the
//     shipped data folder: the first existing (else the first that can be made) of
//     <program folder>/../share/albumora, `buildDataDir` when the program runs
//     from that build tree, /usr/share/albumora.
//   UserAppDir: $ALBUMORA_USER_DIR or $XDG_DATA_HOME (~/.local/share) +
//     "/Tarnwell/Albumora/", created with its "Additions/" (fatal when impossible).
//   ProjectsDir: $ALBUMORA_PROJECTS_DIR or Documents + "/Tarnwell/Albumora Projects/"
//     (not created).
// On failure returns false and names the folder that could not be made.
bool InitAppConsts(QString* failedFolder = nullptr, const QString& buildDataDir = QString());

// Start-up as the program runs it: InitAppConsts and, when a folder cannot be
// made, the message (through Ui()) naming it. Returns 0, or the non-zero exit
// status the program must end with before any window is created.
int StartAppConsts(const QString& buildDataDir = QString());

// Program end: writes the recent projects back.
void FinalizeAppConsts();
