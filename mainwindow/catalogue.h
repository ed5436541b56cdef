#pragma once
// The frame and template catalogue: every template (.alm) and frame (.alf) the
// user can choose, read from the two Additions folders (the common one shipped
// with the program and the user's own). It keeps only what the choosers need:
// names, thumbnails, frame icons, previews of each frame over a sample pupil
// and teacher, each frame's face placement and caption centre. Whole frames are
// read on demand by the frame cache (frame_cache.h).
//
// This is the model; catalogue_widgets.h fills the window's controls from it.
//
// Folders: templates of the common folder, then of the user's, then frames of
// the common folder, then of the user's; each folder listed by name ignoring
// case. A name present in both folders is catalogued once, from the user's
// folder, because every lookup by name (AdditionFilePath) finds the user's copy.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/geometry/pline.h"
#include "core/settings/appconsts.h"

// A frame's face placement as the framing tab needs it to refit a crop when
// the frame changes: its face scale and horizontal and vertical face shift.
struct TFrPars {
  double Scale = 0;
  double X = 0;
  double Y = 0;
};

class TFrameCache;

// Shows a progress text (the splash window's label, the status bar).
using TCatalogueStatus = std::function<void(const QString& text)>;

// Files are looked up by name with AdditionFilePath (core/settings/appconsts.h).

// The full paths of the files ending in `ext` (".ALM", ".ALF"; any case) in
// both Additions folders: the common folder's, then the user's, each listed by
// name ignoring case. A common file whose name the user's folder also holds
// is left out: every lookup by that name finds the user's copy.
QStringList ListAdditionFiles(const QString& ext);

// Texts of the add command.
inline const QString MsgCloseProjectBeforeAdd =
    QStringLiteral("Перед добавлением шаблонов и рамок необходимо закрыть редактируемый проект.\r Закрыть его?");
inline const QString CaptionCloseProjectBeforeAdd = QStringLiteral("Внимание!");
inline const QString CaptionAddError = QStringLiteral("Ошибка добавления");
inline const QString CaptionCopyError = QStringLiteral("Ошибка копирования");
inline const QString MsgAdditionsAdded = QStringLiteral("Рамки и макеты были добавлены.");
inline const QString CaptionAdditionsAdded = QStringLiteral("Добавление рамок и макетов ");
// Followed by the files, one a line.
inline const QString MsgAdditionsNotRead =
    QStringLiteral("Не добавлены (файл повреждён или не является рамкой или макетом):");
inline const QString MsgCatalogueUnreadable =
    QStringLiteral("Эти файлы рамок и макетов не прочитаны и не показаны в каталоге:");
// "Файл " + name + " с таким именем уже существует. Заменить его?"
QString MsgAdditionExists(const QString& name);
// "Файл " + name + " не добавлен (ошибка копирования файла)."
QString MsgAdditionNotCopied(const QString& name);

class TFrameCatalogue {
 public:
  // The sample portraits are drawn at creation (catalogue_portraits.h).
  TFrameCatalogue();

  // The first pictures of the pupil and teacher sample lists (blStudent,
  // blTeacher). Frames are previewed over them; a caller may replace them
  // before loading.
  TBitmap32 SampleStudent;
  TBitmap32 SampleTeacher;

  // ---- Templates ----
  // Bare file names of the templates read, in load order.
  const QStringList& AllMakets() const { return fAllMakets; }
  // ilMaketIcons: one (MaketIconWidth + 2) x (MaketIconHeight + 2) thumbnail per template.
  const std::vector<TBitmap32>& MaketIcons() const { return fMaketIcons; }
  // Index in AllMakets of the project's template; -1 without templates.
  int MaketIndex = -1;

  // ---- Frames: the lists below are parallel and always equally long ----
  int FrameCount() const { return static_cast<int>(fAllFrames.size()); }
  // Bare file names of the frames read.
  const QStringList& AllFrames() const { return fAllFrames; }
  // Each frame's face placement (the object each entry of AllFrames carries).
  const std::vector<TFrPars>& FramePars() const { return fFramePars; }
  // Vertex i (dimension 2): frame i's caption centre, -1..1 across the frame.
  const TPline& AllFramesTextCoord() const { return fTextCoord; }
  // ilFrameIcons: FrameIconSize x FrameIconSize icons.
  const std::vector<TBitmap32>& FrameIcons() const { return fFrameIcons; }
  // The display names stored inside the frame files: the items of the
  // default-frame combo boxes and of the framing tab's frame list.
  const QStringList& FrameDisplayNames() const { return fDisplayNames; }
  // Frame i over the sample pupil and over the sample teacher (draw mode blend).
  const std::vector<TBitmap32>& bmpLFrameSlave() const { return fSlave; }
  const std::vector<TBitmap32>& bmpLFrameMaster() const { return fMaster; }

  // Index of a frame or template by its bare file name, ignoring case; -1 when
  // it is not catalogued.
  int FrameIndexOf(const QString& name) const;
  int MaketIndexOf(const QString& name) const;

  // Catalogue indexes of the project's default teacher, pupil and one-for-all
  // frames; -1 without frames. The layout-choice tab keeps them current.
  int DefFrameIndex0 = -1;
  int DefFrameIndex1 = -1;
  int DefFrameIndexO2A = -1;

  // Set once the user agreed to overwrite a file in the add command; never
  // cleared: from then on every addition rebuilds the whole catalogue.
  bool CatalogueFileReplaced = false;

  // Full paths of the files the last LoadShablons or AddCopiedFiles could not
  // read (damaged, or no frame or template inside), in the order tried.
  QStringList Unreadable;

  // Rebuilds the whole catalogue from both Additions folders. `status` (may be
  // empty) first shows MsgSearchingTemplates, then each full path as it is
  // read. When neither folder holds a template or frame file the catalogue is
  // left as it was. Afterwards MaketIndex is 0 (-1 without templates); the
  // three default-frame indexes are 0 and DefaultFrameFile the first frame's
  // name, or all three -1 without frames.
  void LoadShablons(const TCatalogueStatus& status = {});

  // Reads one file (full path) and appends it; the kind follows from the
  // extension (".alm", ".alf", any case; others are ignored). A file that
  // cannot be read adds nothing anywhere. True when something was added.
  bool LoadAdditionFile(const QString& fileName);

  // Empties every list (the indexes are left alone).
  void Clear();

  // The add command after the files were chosen, in two steps.
  // Copies each file into the user's Additions folder: a file of the same
  // name (in any letter case) is overwritten only when the user agrees, which
  // sets CatalogueFileReplaced; a copy that fails is reported and the others
  // go on. Returns the full paths written.
  QStringList CopyToUserAdditions(const QStringList& files);
  // Adds the copies: appended to the end of every list (`status` showing
  // "загрузка " + name for each), or the whole catalogue rebuilt once a file
  // was ever replaced, or when a copy's name is catalogued already (a user's
  // file now shadowing a common one), so that no name is listed twice.
  void AddCopiedFiles(const QStringList& targets, const TCatalogueStatus& status = {});

 private:
  struct TEntry;
  static std::optional<TEntry> ReadEntry(const QString& fileName, TBitmap32& student, TBitmap32& teacher);
  void Append(TEntry&& entry);

  QStringList fAllMakets;
  std::vector<TBitmap32> fMaketIcons;
  QStringList fAllFrames;
  std::vector<TFrPars> fFramePars;
  TPline fTextCoord{2};
  std::vector<TBitmap32> fFrameIcons;
  QStringList fDisplayNames;
  std::vector<TBitmap32> fSlave;
  std::vector<TBitmap32> fMaster;
};

// The menu command "Добавить новый макет или рамку ": what it needs of the
// main window.
struct TAddFilesHooks {
  // Whether a project is open, and the project-close command (which may leave
  // it open when the user cancels saving it).
  std::function<bool()> ProjectOpen;
  std::function<void()> CloseProject;
  // The file dialog; an empty list means the user cancelled.
  std::function<QStringList()> ChooseFiles;
  // The status-bar text.
  TCatalogueStatus ShowStatus;
  // Shows and takes back the hourglass (may be empty).
  std::function<void(bool busy)> SetBusy;
};

// Runs the command: with a project open asks whether to close it first (only
// Yes goes on, and only when the project did close), lets the user choose the
// files, copies and adds them (TFrameCatalogue::CopyToUserAdditions and
// AddCopiedFiles, the hourglass shown while the catalogue grows),
// clears the status text and tells the user which files were added and
// which could not be read (those copies are removed again, so they are not
// refused at every start). Frames of the copied names are dropped from `cache` (when given): a
// replaced file, or a user's file now shadowing a common one, must not be
// served from memory. Returns the bare names of the files added; the
// catalogue changed when the list is not empty.
QStringList RunAddFilesCommand(TFrameCatalogue& catalogue, const TAddFilesHooks& hooks,
                               TFrameCache* cache = nullptr);
