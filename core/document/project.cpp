/*
 * Holds the project's creation, its property writers, template and frame lookup, background and
 * redraw queueing. Each writer compares the new value with the stored one, stores it, sets
 * fChanged and queues change events, either per item through fChangesList->AddEvent or per group
 * through SetAllState, so the canvas redraws only what moved or changed. Template and frame names
 * are reduced to bare names and looked up in the Additions folders, with a message and the default
 * file as fallback. SetMaketPars applies a template's page in a fixed order and then copies the
 * result back into the template through SetSameParsToMaket.
 */
#include "core/document/project.h"

#include <QFileInfo>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "core/image/image_file.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"

TalbProject* CurrentProject = nullptr;

namespace {
// The background is always re-encoded as JPEG of this quality and resolution, whatever the source
// format.
constexpr int kGroundQuality = 100;
constexpr int kGroundDpi = 300;
const QString kDefaultMaketFile = QStringLiteral("default.alm");

// Rejects NaN, infinities, zero and negatives; for example, (25, 0) and (NaN, 31.25) both fail, so
// stored frame sizes stay positive and finite.
bool ValidFrameSize(double w, double h) { return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0; }
}  // namespace

TalbProject::TalbProject(const QString& fname)
    : fFileName(fname),
      fChangesList(std::make_unique<TChangeEventsList>()),
      fFileList(std::make_unique<TalbPersonList>(fname)),
      fGraphList(std::make_unique<TalbImageList>()),
      fTextList(std::make_unique<TalbTextList>()),
      fMaket(std::make_unique<TAlboMaket>()),
      fDefFrame0(std::make_unique<TAlboFrame>()),
      fDefFrame1(std::make_unique<TAlboFrame>()),
      fDefFrame_O2A(std::make_unique<TAlboFrame>()) {
  // The person list asks its owner for level frame sizes through LevelFrameSize, so the owner must
  // be set before any person is added.
  fFileList->SetOwner(this);
  O2A_EFont = DefaultEFont;
  DefPrjEFont = DefaultEFont;
  // Both item lists resolve their picture files against this root.
  fRoot = ChangeFileExt(fname, QString());
  fFileList->SetRoot(fRoot);
  fGraphList->SetRoot(fRoot);
  fPaperSize = DefaultProjectPaper;
  // The page is the portrait A4 size although the orientation is landscape:
  // the template sets the real page when it is chosen.
  fPageWidth = PaperSizes[DefaultProjectPaper].Width;
  fPageHeight = PaperSizes[DefaultProjectPaper].Height;
  // The first NeedRedraw therefore returns 0 and asks for a full redraw.
  fChangesList->SetGlobalChanges();
}

TalbProject::~TalbProject() = default;

// ---- Property writers ----

void TalbProject::SetFileName(const QString& value) {
  if (value == fFileName) return;
  fFileName = value;
  // The person list keeps its own copy of the project file name.
  fFileList->SetProjectFileName(value);
  fChanged = true;
}

void TalbProject::SetName(const QString& value) {
  if (value == fName) return;
  fName = value;
  fChanged = true;
}

void TalbProject::SetDPI(int value) {
  // A resolution of zero or less is ignored; graphic and text layers are marked unsized because
  // their pixel sizes follow the DPI.
  if (value == fDPI || value <= 0) return;
  fDPI = value;
  fGraphList->SetAllSized(false);
  fTextList->SetAllSized(false);
  fChanged = true;
  SetAllState(csAll, ggAll);
}

void TalbProject::SetPrnDPI(int value) {
  if (value == fPrnDPI) return;
  fPrnDPI = value;
  fChanged = true;
}

void TalbProject::SetPaperOrientation(TPaperOrientation value) {
  if (value == fPaperOrientation) return;
  fPaperOrientation = value;
  fChanged = true;
  // Turning the page swaps its sides, so 210 x 297 becomes 297 x 210; persons and texts are only
  // moved, while graphics and the background are redrawn in full.
  std::swap(fPageWidth, fPageHeight);
  SetAllState(csMove, ggPhoto);
  SetAllState(csAll, ggGraph);
  SetAllState(csMove, ggText);
  SetAllState(csAll, ggGround);
}

// ---- Template and default frames ----

QString TalbProject::AdditionFilePath(const QString& bareName) {
  // Names come from files and catalogues: a stored "sub/x.alf" is looked up as
  // "x.alf", never outside the Additions folders.
  return ::AdditionFilePath(SafeBareName(bareName));
}

void TalbProject::LoadMaket(const QString& path) {
  // A template that cannot be read leaves the one the project had.
  if (!path.isEmpty()) fMaket->ReadFromFile(path);
}

// The stored name is always the bare name; if the default template is missing too, the name
// becomes the default while the old template stays loaded.
void TalbProject::SetFileMaket(const QString& value) {
  if (value == fFileMaket) return;
  QString name = SafeBareName(value);
  QString path = AdditionFilePath(name);
  if (path.isEmpty()) {
    ShowError(QStringLiteral("Шаблон ") + value + QStringLiteral(" не найден. Проекту установлен шаблон по умолчанию."),
              MsgError);
    name = kDefaultMaketFile;
    path = AdditionFilePath(name);
  }
  fFileMaket = name;
  fChanged = true;
  LoadMaket(path);
}

// Unlike SetFileMaket, there is no equality check, so the same name loads again.
void TalbProject::SetFileMaketForced(const QString& value) {
  // The same lookup as every other template name: the user's folder first.
  QString name = SafeBareName(value);
  QString path = AdditionFilePath(name);
  fFileMaket = name;
  fChanged = true;
  if (path.isEmpty()) {
    ShowError(QStringLiteral("Шаблон ") + value + QStringLiteral(" не найден. Проекту установлен шаблон по умолчанию."),
              MsgError);
    fFileMaket = kDefaultMaketFile;
    path = AdditionFilePath(fFileMaket);
  }
  LoadMaket(path);
}

void TalbProject::SetDefFileFrame0(const QString& value) { SetDefFrame(0, value); }
void TalbProject::SetDefFileFrame1(const QString& value) { SetDefFrame(1, value); }
void TalbProject::SetDefFileFrame_O2A(const QString& value) { SetDefFrame(2, value); }

void TalbProject::SetDefFrame(int which, const QString& value) {
  // 0 selects the teachers' frame, 1 the pupils' frame, and any other value the one-for-all frame.
  QString& current = which == 0 ? fDefFileFrame0 : (which == 1 ? fDefFileFrame1 : fDefFileFrame_O2A);
  TAlboFrame& frame = which == 0 ? *fDefFrame0 : (which == 1 ? *fDefFrame1 : *fDefFrame_O2A);
  if (value == current) return;
  QString name = SafeBareName(value);
  QString path = AdditionFilePath(name);
  if (path.isEmpty()) {
    static const QString kWho[3] = {QStringLiteral("Виньетка учителя "), QStringLiteral("Виньетка ученика "),
                                    QStringLiteral("Виньетка вида: \"одна для всех\" ")};
    ShowError(kWho[which] + value + QStringLiteral(" не найдена. Проекту установлена виньетка по умолчанию."),
              MsgError);
    name = DefaultFrameFile;
    path = AdditionFilePath(name);
  }
  current = name;
  fChanged = true;
  // A frame file that cannot be read leaves the frame the project had.
  if (!path.isEmpty()) frame.ReadFromFile(path);
  // The caption centre must be computed before it is read below.
  frame.CalcTextCenter();
  if (which == 2) {
    // The caption goes where the new frame has its place for it, as a level's
    // default frame sets its persons' caption centres.
    O2A_TextCenterX = frame.TextCenterX;
    O2A_TextCenterY = frame.TextCenterY;
    // Every person not on level 0 is redrawn, because any of them may be the one-for-all pupil.
    for (int i = 0; i < fFileList->Count(); ++i)
      if (fFileList->GetPhFile(i)->Level() != 0) fChangesList->AddEvent(i, ggPhoto, csAll);
    return;
  }
  for (int i = 0; i < fFileList->Count(); ++i) {
    TalbPerson* p = fFileList->GetPhFile(i);
    // Only persons on this level that still use the default frame and show a different file get
    // the new frame and its caption centre; persons with a frame of their own are left alone.
    if (p->Level() == which && p->isDefFileFrame && p->FileFrame != name) {
      fChangesList->AddEvent(i, ggPhoto, csAll);
      p->SetFileFrame(name, frame.TextCenterX, frame.TextCenterY);
    }
  }
}

// ---- Page and frame parameters ----

void TalbProject::SetPaperSize(int valueWidth, int valueHeight) {
  if ((valueWidth == fPageWidth && valueHeight == fPageHeight) || valueWidth <= 0 || valueHeight <= 0) return;
  fPageWidth = valueWidth;
  fPageHeight = valueHeight;
  SetAllState(csMove, ggPhoto);
  SetAllState(csAll, ggGround);
  fChanged = true;
}

bool TalbProject::IsLevelFrameSize(int level, double w, double h) const {
  // The comparison is exact, so a value differing only by rounding counts as a change.
  return level == 0 ? (w == fFrameWidth0 && h == fFrameHeight0) : (w == fFrameWidth1 && h == fFrameHeight1);
}

void TalbProject::SetFrameSize0(double valueWidth, double valueHeight) {
  if (IsLevelFrameSize(0, valueWidth, valueHeight) || !ValidFrameSize(valueWidth, valueHeight)) return;
  fFrameWidth0 = valueWidth;
  fFrameHeight0 = valueHeight;
  // Each person of the level is marked unsized and given the new millimetre size before all photos
  // are queued.
  for (const auto& p : *fFileList)
    if (p->Level() == 0) {
      p->Sized = false;
      p->SetMmSize(valueWidth, valueHeight);
    }
  SetAllState(csAll, ggPhoto);
  fChanged = true;
}

void TalbProject::SetFrameSize1(double valueWidth, double valueHeight) {
  if (IsLevelFrameSize(1, valueWidth, valueHeight) || !ValidFrameSize(valueWidth, valueHeight)) return;
  fFrameWidth1 = valueWidth;
  fFrameHeight1 = valueHeight;
  for (const auto& p : *fFileList)
    if (p->Level() == 1) {
      p->Sized = false;
      p->SetMmSize(valueWidth, valueHeight);
    }
  SetAllState(csAll, ggPhoto);
  fChanged = true;
}

void TalbProject::SetFrameSize_O2A(double valueWidth, double valueHeight) {
  // Persons are not resized here; the new size only takes effect when they are redrawn.
  if ((valueWidth == fFrameWidth_O2A && valueHeight == fFrameHeight_O2A) || !ValidFrameSize(valueWidth, valueHeight))
    return;
  fFrameWidth_O2A = valueWidth;
  fFrameHeight_O2A = valueHeight;
  SetAllState(csAll, ggPhoto);
  fChanged = true;
}

void TalbProject::SetMaketPars(int aPaperSize, int aPaperOrientation, double aFrameWidth0, double aFrameHeight0,
                               double aFrameWidth1, double aFrameHeight1, double aFrameWidthOfA,
                               double aFrameHeightOfA, const TBitmap32* groundBMP, uint8_t aGrRotate) {
  // A paper number outside the table (a damaged template) keeps the project's.
  if (aPaperSize < 0 || aPaperSize >= PaperCount) aPaperSize = fPaperSize;
  fPaperSize = aPaperSize;
  const int w = PaperSizes[static_cast<size_t>(aPaperSize)].Width;
  const int h = PaperSizes[static_cast<size_t>(aPaperSize)].Height;
  // The orientation is set first because it swaps the current sides; setting the size afterwards
  // fixes the page to exactly h x w or w x h, so a table size of 210 x 297 gives a landscape page
  // of 297 x 210.
  if (aPaperOrientation != 0) {
    SetPaperOrientation(TPaperOrientation::poLandScape);
    SetPaperSize(h, w);
  } else {
    SetPaperOrientation(TPaperOrientation::poPortrait);
    SetPaperSize(w, h);
  }
  SetFrameSize0(aFrameWidth0, aFrameHeight0);
  SetFrameSize1(aFrameWidth1, aFrameHeight1);
  SetFrameSize_O2A(aFrameWidthOfA, aFrameHeightOfA);
  // An empty or missing background keeps the project's current one and its draw style.
  if (groundBMP && groundBMP->Width() > 0 && groundBMP->Height() > 0) {
    SetGround(*groundBMP, aGrRotate);
    // A template's background is drawn for the whole page (its previews
    // stretch it over the page): tiled, it would repeat on every page larger
    // in pixels than the picture, the printed one above all.
    GroundDrawStyle = kGroundStretch;
  }
  SetAllState(csMove, ggAll);
  fChanged = true;
  // The template is updated to the page just applied and its frame places are recomputed.
  SetSameParsToMaket();
}

void TalbProject::SetSameParsToMaket() {
  fMaket->PaperSize = fPaperSize;
  fMaket->SetSize(MmToPxRound(fPageWidth, fDPI), MmToPxRound(fPageHeight, fDPI));
  fMaket->PaperOrientation = fPaperOrientation;
  // Only these six slots are written; the other template frame sizes keep their values.
  fMaket->FrameSizes[0] = fFrameWidth0;
  fMaket->FrameSizes[1] = fFrameHeight0;
  fMaket->FrameSizes[2] = fFrameWidth1;
  fMaket->FrameSizes[3] = fFrameHeight1;
  fMaket->FrameSizes[8] = fFrameWidth_O2A;
  fMaket->FrameSizes[9] = fFrameHeight_O2A;
  fMaket->RecalcAllCurves();
}

// ---- Background ----

bool TalbProject::SetGround(const QString& groundFileName) {
  // Each early return leaves the buffer, Changed and the queue untouched.
  if (groundFileName.isEmpty() || !QFileInfo(groundFileName).isFile()) return false;
  TBitmap32 picture;
  if (!LoadImageFile(groundFileName, picture, 0) || picture.Empty()) return false;
  QByteArray jpeg;
  EncodeJPEGStream(picture, jpeg, kGroundQuality, kGroundDpi);
  GroundJPEGBuf = std::move(jpeg);
  fChanged = true;
  fChangesList->AddEvent(0, ggGround, csAll);
  return true;
}

// This overload does not set Changed; SetMaketPars sets it after calling it.
void TalbProject::SetGround(const TBitmap32& aGroundBMP, uint8_t aRotate) {
  QByteArray jpeg;
  // An empty bitmap leaves jpeg empty, which clears the background.
  if (!aGroundBMP.Empty()) EncodeJPEGStream(aGroundBMP, jpeg, kGroundQuality, kGroundDpi);
  GroundJPEGBuf = std::move(jpeg);
  GroundRotate = aRotate;
  fChangesList->AddEvent(0, ggGround, csAll);
}

bool TalbProject::GetGround(TBitmap32& dst, int scaleIndex) const {
  if (GroundJPEGBuf.isEmpty()) return false;
  // Returns true once the buffer is non-empty, whatever the decoder does with dst.
  DecodeJPEGStream(dst, GroundJPEGBuf, scaleIndex);
  return true;
}

void TalbProject::ClearGround() {
  GroundJPEGBuf.clear();
  // The background is queued for deletion rather than redrawn.
  fChangesList->AddEvent(0, ggGround, csDelete);
  fChanged = true;
}

// ---- Redraw queue ----

void TalbProject::SetAllState(TChangeState aChangeState, TGraphGroup aGroup) {
  auto all = [&](int count, TGraphGroup g) {
    // csNew registers the whole range 0..count-1 with one call instead of one event per item.
    if (aChangeState == csNew) {
      fChangesList->AddNewEvents(0, count, g);
      return;
    }
    for (int i = 0; i < count; ++i) fChangesList->AddEvent(i, g, aChangeState);
  };
  switch (aGroup) {
    case ggGraph:
      all(fGraphList->Count(), ggGraph);
      break;
    case ggText:
      all(fTextList->Count(), ggText);
      break;
    case ggPhoto:
      all(fFileList->Count(), ggPhoto);
      break;
    case ggGround:
      // The background is a single item at index 0.
      fChangesList->AddEvent(0, ggGround, aChangeState);
      break;
    case ggAll:
      all(fFileList->Count(), ggPhoto);
      all(fTextList->Count(), ggText);
      all(fGraphList->Count(), ggGraph);
      fChangesList->AddEvent(0, ggGround, aChangeState);
      break;
  }
}

int TalbProject::NeedRedraw() const {
  // A pending global change outranks any queued count.
  if (fChangesList->GlobalChanges) return 0;
  if (fChangesList->Count() == 0) return -1;
  return fChangesList->Count();
}

void TalbProject::ReportProgress(int done, int total) {
  // For example, done 1 and total 3 give 33.33, reported as 33; a total of zero or less reports
  // nothing.
  if (OnProgressChanged && total > 0) OnProgressChanged(this, Round(double(done) / total * 100));
}

// Only levels 0 and 1 have sizes; for any other level the outputs are left untouched and the
// result is false.
bool TalbProject::LevelFrameSize(int level, double& widthMm, double& heightMm) const {
  if (level == 0) {
    widthMm = fFrameWidth0;
    heightMm = fFrameHeight0;
    return true;
  }
  if (level == 1) {
    widthMm = fFrameWidth1;
    heightMm = fFrameHeight1;
    return true;
  }
  return false;
}
