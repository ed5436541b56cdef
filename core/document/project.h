#pragma once
// TalbProject: the open album page with its persons, graphic and text layers,
// background, paper, resolutions, layout template, default frames, one-for-all
// settings and redraw queue. The open project is CurrentProject.
//
// The project is split over a few files, one concept each:
//   project.cpp       creation, property writers, template and frame lookup,
//                     background, paper and frame sizes;
//   layer_ops.cpp     the layer index space and the editing operations;
//   project_file.cpp  the binary project file (Save, SaveAs, Open, previews);
//   ini_project.cpp   the old ini project, read only.
//
// Property writers follow one rule: what changes the page queues change events
// (core/document/change_events.h) and, unless said otherwise, sets Changed.
// GUI thread only.

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/bitmap32.h"
#include "core/base/efont.h"
#include "core/document/change_events.h"
#include "core/document/image_item.h"
#include "core/document/person.h"
#include "core/document/primitive.h"
#include "core/document/text_item.h"
#include "core/filters/twlut.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"

class TalbProject;
class TBinReader;
class TAtomicFile;
class TProjectBytes;
class TIniFile;

// Progress of reading or writing the file: sender and 0..100.
using TalbProgressChange = std::function<void(TalbProject* sender, int percent)>;

// Values of TalbProject::LastError.
enum : int32_t {
  prjErrNone = 0,
  prjErrRead = 1,      // the file could not be read (it was refused)
  prjErrAddPhoto = 2,  // a photo could not be added
  prjErrSave = 3,      // the file could not be written (the old file is intact)
};

// How the background picture covers the page ("замостить", "по центру",
// "растянуть", "масштабировать", "залить цветом", "нет").
inline constexpr int kGroundDrawStyles = 6;
// "растянуть": the whole picture stretched over the page.
inline constexpr int kGroundStretch = 2;

// Messages of the project model (caption MsgError unless said otherwise).
// The system's reason (core/base/sysreason.h) follows on a line of its own.
inline const QString MsgProjectNotOpened = QStringLiteral("Невозможно открыть проект \"%s\".");
inline const QString MsgProjectUnreadable =
    QStringLiteral("Невозможно открыть проект \"%s\".\rФайл повреждён или прочитан не полностью.");
inline const QString MsgNotAProject = QStringLiteral("Файл \"%s\" не является файлом проекта.");
inline const QString MsgProjectTooNew =
    QStringLiteral("Проект \"%s\" сохранён более новой версией программы и не может быть открыт.");
// Caption MsgAttention; the missing names follow, one a line.
inline const QString MsgMissingPictures =
    QStringLiteral("Не найдены или не читаются файлы изображений проекта:");

class TalbProject : public TPersonListOwner, public TColorCorrected {
 public:
  // A new empty project bound to `fname` (nothing is read or written).
  explicit TalbProject(const QString& fname);
  ~TalbProject() override;
  TalbProject(const TalbProject&) = delete;
  TalbProject& operator=(const TalbProject&) = delete;

  // ---- Properties with writers ----

  const QString& FileName() const { return fFileName; }
  // A changed value is stored, given to the person list and sets Changed.
  void SetFileName(const QString& value);
  // The project title.
  const QString& name() const { return fName; }
  void SetName(const QString& value);
  bool Changed() const { return fChanged; }
  void SetChanged(bool value) { fChanged = value; }
  // FileName without its extension; the picture folder is Root + "/".
  const QString& Root() const { return fRoot; }

  // Bare names of the template and the default frames; writing one looks the
  // file up (user Additions folder first, then the common one) and loads it,
  // falling back to the default file with a message. A new default frame of
  // a level gives the persons on it its caption centre; a new one-for-all
  // frame gives its caption centre to O2A_TextCenterX and O2A_TextCenterY.
  const QString& FileMaket() const { return fFileMaket; }
  void SetFileMaket(const QString& value);
  // Sets the template and loads it even when the name is unchanged.
  void SetFileMaketForced(const QString& value);
  const QString& DefFileFrame0() const { return fDefFileFrame0; }
  const QString& DefFileFrame1() const { return fDefFileFrame1; }
  const QString& DefFileFrame_O2A() const { return fDefFileFrame_O2A; }
  void SetDefFileFrame0(const QString& value);
  void SetDefFileFrame1(const QString& value);
  void SetDefFileFrame_O2A(const QString& value);

  int DPI() const { return fDPI; }
  void SetDPI(int value);
  int PrnDPI() const { return fPrnDPI; }
  void SetPrnDPI(int value);
  TPaperOrientation PaperOrientation() const { return fPaperOrientation; }
  void SetPaperOrientation(TPaperOrientation value);
  int PaperSize() const { return fPaperSize; }
  int PageWidth() const { return fPageWidth; }  // mm, as laid out
  int PageHeight() const { return fPageHeight; }

  double FrameWidth0() const { return fFrameWidth0; }
  double FrameHeight0() const { return fFrameHeight0; }
  double FrameWidth1() const { return fFrameWidth1; }
  double FrameHeight1() const { return fFrameHeight1; }
  double FrameWidth_O2A() const { return fFrameWidth_O2A; }
  double FrameHeight_O2A() const { return fFrameHeight_O2A; }

  TalbProgressChange OnProgressChanged;
  // Set before reading a file: the persons' icons are left pending (see
  // TalbPerson::IconsPending) for whoever shows the project to make them.
  bool DeferPersonIcons = false;

  // ---- Plain fields ----

  int32_t LastError = prjErrNone;
  QString LastErrorText;  // the reason behind the last failed read or write

  int32_t O2A_Angle = 0;
  double O2A_Scale = 1.0;
  int32_t O2A_Index = -1;  // person index of the one-for-all pupil, -1 = none
  TEFont O2A_EFont;
  int32_t O2A_Transparent = 255;
  double O2A_TextCenterX = 0;
  double O2A_TextCenterY = 0;
  int32_t O2A_TextAngle = 0;
  int32_t O2A_TextArc = 0;

  TBitmap32 PreView;  // the page preview stored in the file (made by the main window)
  TEFont DefPrjEFont;  // style of new text layers
  QByteArray GroundJPEGBuf;  // the background picture as JPEG; empty = none
  int32_t GroundDrawStyle = 0;
  TColor GroundColor = 0xFFFFFF;
  uint8_t GroundRotate = 0;  // quarter turns taken from the template; not stored
  // The background picture's colour corrections and tables: TColorCorrected.

  // ---- Owned parts ----

  TChangeEventsList& ChangesList() const { return *fChangesList; }
  TalbPersonList& FileList() const { return *fFileList; }
  TalbImageList& GraphList() const { return *fGraphList; }
  TalbTextList& TextList() const { return *fTextList; }
  TAlboMaket& Maket() const { return *fMaket; }
  TAlboFrame& DefFrame0() const { return *fDefFrame0; }
  TAlboFrame& DefFrame1() const { return *fDefFrame1; }
  TAlboFrame& DefFrame_O2A() const { return *fDefFrame_O2A; }

  // ---- Page and frame parameters ----

  // Ignored when unchanged or either value is 0 or less.
  void SetPaperSize(int valueWidth, int valueHeight);
  void SetFrameSize0(double valueWidth, double valueHeight);
  void SetFrameSize1(double valueWidth, double valueHeight);
  void SetFrameSize_O2A(double valueWidth, double valueHeight);
  // Applies a template's paper, orientation (non-zero = landscape), frame
  // sizes and background (when groundBMP holds a picture).
  void SetMaketPars(int aPaperSize, int aPaperOrientation, double aFrameWidth0, double aFrameHeight0,
                    double aFrameWidth1, double aFrameHeight1, double aFrameWidthOfA, double aFrameHeightOfA,
                    const TBitmap32* groundBMP, uint8_t aGrRotate);
  // Copies the page (paper, size in pixels at DPI, orientation, frame sizes)
  // into the template and recomputes its frame places.
  void SetSameParsToMaket();

  // ---- Background ----

  // Loads a picture file (loader errors pass) and keeps it as JPEG of quality
  // 100. False, changing nothing, when the file does not exist or holds none.
  bool SetGround(const QString& groundFileName);
  // Keeps the picture as JPEG of quality 100 with its quarter turns.
  void SetGround(const TBitmap32& aGroundBMP, uint8_t aRotate);
  // Decodes the background into dst (at a JPEG scale index); true when there is one.
  bool GetGround(TBitmap32& dst, int scaleIndex = 0) const;
  void ClearGround();

  // ---- Redraw queue ----

  // Queues aChangeState for every item of a group (ggAll: persons, texts,
  // graphics, then the background).
  void SetAllState(TChangeState aChangeState, TGraphGroup aGroup);
  void SetGlobalChanges() { fChangesList->SetGlobalChanges(); }
  // 0 when a full redraw is wanted, -1 when nothing is queued, else the count.
  int NeedRedraw() const;

  // Calls OnProgressChanged with Round(done / total * 100) when total > 0.
  void ReportProgress(int done, int total);

  // TPersonListOwner: the frame size of a level (0 teachers, 1 pupils).
  bool LevelFrameSize(int level, double& widthMm, double& heightMm) const override;

  // ---- Layers (layer_ops.cpp) ----
  // Layer index L: 0..G-1 graphics, G..G+T-1 texts, G+T..G+T+P-1 persons.

  int FileListIndent() const;  // G + T, the layer index of person 0
  bool isGraphLayer(int index) const;
  bool isTextLayer(int index) const;
  bool isPhotoLayer(int index) const;
  // `index` is a person index.
  bool isO2A(int index) const { return index == O2A_Index; }
  int CountInLevel(int levelValue) const;

  // Adds a person from a picture file; its index, or -1 (LastError 2) when the
  // file held no picture. Loader errors pass before anything changes.
  int AddPhoto(const QString& fname, int aLevel);
  // The same for a photo already read and encoded (TalbPersonList::AddEncoded).
  int AddEncodedPhoto(const QString& fname, int aLevel, QByteArray jpeg, int width, int height);
  // Adds a centred graphic layer; false when the file held no picture.
  bool AddGraph(const QString& fname);
  // Adds a centred text layer "НОВЫЙ ТЕКСТ" in DefPrjEFont.
  void AddText();
  // Indices in the item's own list; outside the list nothing happens.
  void DeletePhoto(int aIndex);
  void DeleteGraph(int aIndex);
  void DeleteText(int aIndex);

  // Layer indices.
  bool MoveLayer(int index, int newIndex, bool mustChangeLevel);
  bool ExchangeLayers(int item1, int item2, bool externalChangeProcessing);
  int GetLayerAngle(int layerIndex) const;
  void SetLayerAngle(int layerIndex, int value);
  // The layer's picture for dragging; a text layer gives its rendered text.
  bool GetReadyBitmap(int layerIndex, TBitmap32& dst, bool fineQuality);
  void GetFrameCoords(int layerIndex, TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb,
                      int canvasW, int canvasH, double scl) const;
  TIntRect GetFrameRect(int layerIndex, int canvasW, int canvasH, TFloatPoint& center, double scl) const;
  // The layer's small icon; a person's pending icons are made first.
  const TBitmap32* GetIconSmall(int index) const;

  // Automatic positions from the template's frame places.
  void DefineAutoCoords();
  // Each person's place on the template, computed on the template at the
  // page's size in pixels at the project's resolution, and the template's
  // one-for-all pupil; the persons whose place or slot changes are redrawn.
  void TakeTemplatePlaces();
  void AssignAutoCoords(double frWidth0, double frHeight0, double frWidth1, double frHeight1, bool resetFrameSize,
                        bool resetFrameAngle);
  // True when some person was never placed.
  bool HaveUncoord() const;

  // ---- The project file (project_file.cpp) ----

  // Writes the file through a temporary file renamed over FileName. False,
  // with LastError 3 and the old file untouched, when anything failed; the
  // project then stays changed. Without a FileName a message is shown.
  bool Save();
  // Writes to newFileName and binds the project to it only after success.
  bool SaveAs(const QString& newFileName);
  // Reads a project file (or an old ini project) into this project. A file
  // that cannot be read whole, that is no project or is of a newer version is
  // refused with a message: false, LastError 1, and the project unchanged. A
  // file the system will not let us read, memory running out and an old ini
  // project of more sections or keys than is read are told with the reason
  // in Russian (MsgProjectNotOpened and the reason).
  bool Open(const QString& fname);
  // The same for a file's bytes already in memory; `fname` names the file
  // (and, for an old ini project, its picture folder).
  bool OpenFromBytes(const QByteArray& bytes, const QString& fname);
  // A new project read from `fname`, or null when the file was refused (the
  // message was shown then) or does not exist. With deferIcons the persons'
  // icons are left pending (DeferPersonIcons).
  static std::unique_ptr<TalbProject> CreateFromFile(const QString& fname, TalbProgressChange aProgressChanged,
                                                     bool deferIcons = false);

 private:
  TalbProject& operator=(TalbProject&&) = default;

  // The path of a frame or template file in the Additions folders (user
  // first; ::AdditionFilePath) for the name reduced to its bare last part, or
  // an empty string.
  static QString AdditionFilePath(const QString& bareName);
  void LoadMaket(const QString& path);
  // What follows the person list's adding of a photo at `index` (-1: failed).
  int PhotoAdded(int index);
  void SetDefFrame(int which, const QString& value);
  bool IsLevelFrameSize(int level, double w, double h) const;

  // project_file.cpp
  bool WriteProject(TAtomicFile& file, int persons, int graphs);
  void ReadFromFStream(const TProjectBytes& src);
  // The person records, from `pos` (the end of the head), which moves past
  // them.
  std::vector<std::unique_ptr<TalbPerson>> ReadPersons(const TProjectBytes& src, int v,
                                                       const std::vector<int64_t>& offsets, int P, int G,
                                                       int64_t& pos);
  // The person record at `pos`, reaching no further than `end`, into
  // `person`, its icons left pending. Returns where the record ends.
  int64_t ReadPersonAt(const TProjectBytes& src, int v, int64_t pos, int64_t end,
                       std::unique_ptr<TalbPerson>& person) const;
  bool EmbedMissingPhotos(QStringList* missing);
  bool SaveToFStream(const QString& path);
  // Reads `src` into a fresh project that replaces this one on success, else
  // refuses it with a message. Memory running out throws std::bad_alloc, for
  // the open to tell.
  bool ReadFrom(const TProjectBytes& src, const QString& fname);
  bool OpenFile(const QString& fname);
  bool RefuseFile(const QString& fname, const QString& message, const QString& reason);
  // Refused for a reason the system, the memory or the ini reader gave:
  // MsgProjectNotOpened and the reason.
  bool RefuseFile(const QString& fname, const QString& reason);
  // ini_project.cpp
  void ReadIniProject(const TIniFile& ini, QStringList& missing);

  QString fFileName;
  QString fName;
  QString fRoot;
  bool fChanged = false;
  QString fFileMaket;
  QString fDefFileFrame0, fDefFileFrame1, fDefFileFrame_O2A;
  int fDPI = 200;
  int fPrnDPI = 300;
  TPaperOrientation fPaperOrientation = TPaperOrientation::poLandScape;
  int fPaperSize = 5;
  int fPageWidth = 210;
  int fPageHeight = 297;
  double fFrameWidth0 = 25.0, fFrameHeight0 = 31.25;
  double fFrameWidth1 = 25.0, fFrameHeight1 = 31.25;
  double fFrameWidth_O2A = 125.0, fFrameHeight_O2A = 156.25;

  std::unique_ptr<TChangeEventsList> fChangesList;
  std::unique_ptr<TalbPersonList> fFileList;
  std::unique_ptr<TalbImageList> fGraphList;
  std::unique_ptr<TalbTextList> fTextList;
  std::unique_ptr<TAlboMaket> fMaket;
  std::unique_ptr<TAlboFrame> fDefFrame0, fDefFrame1, fDefFrame_O2A;
};

// The open project, null when none is open. The main window sets and frees it.
extern TalbProject* CurrentProject;

// Reads only the page preview of a project file into dst, decoded no larger
// than needed to show it at the size the program makes previews (a huge one
// at a fraction of its size). False when there is none (no file, not a
// project file, a version before 4, a broken picture or one far beyond any
// preview); never throws.
bool ReadProjectPreview(const QString& fileName, TBitmap32& dst);

// The size the page preview of a project file is stored at, from its
// picture's header alone: nothing is decoded, so it tells cheaply what
// ReadProjectPreview will cost. False when there is no preview to read, as
// ReadProjectPreview finds it; never throws.
bool ReadProjectPreviewSize(const QString& fileName, QSize& stored);

// For tests: the next `count` decodes of a project's preview (at an open and
// by ReadProjectPreview) throw std::bad_alloc, as when memory runs out.
void InjectPreviewBadAlloc(int count);
