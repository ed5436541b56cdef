// The layout editor sees the project's items as one stack of layers: graphics
// lowest, then texts, then persons. A layer index L names graphic L for
// L < G, text L - G for L < G + T and person L - G - T below G + T + P.

#include <cmath>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/pixel/resample.h"

namespace {
// The one line of text a new text layer starts with.
const QString kNewTextLine = QStringLiteral("НОВЫЙ ТЕКСТ");

// The group two layer indices (not negative) both fall in, and their indices
// inside it; false when they fall in different groups or past the last person.
bool LayersInOneGroup(int a, int b, int G, int T, int P, TGraphGroup& group, int& ia, int& ib) {
  // Example with G = 2, T = 3, P = 4: layers 3 and 5 are both texts, giving indices 1 and 3;
  // layers 4 and 5 straddle texts and persons and give false. Only the person range needs an upper
  // check, since the first two groups are bounded by G and G + T.
  if ((a < G) != (b < G)) return false;
  if (a < G) {
    group = ggGraph;
    ia = a;
    ib = b;
    return true;
  }
  if ((a < G + T) != (b < G + T)) return false;
  if (a < G + T) {
    group = ggText;
    ia = a - G;
    ib = b - G;
    return true;
  }
  if (a >= G + T + P || b >= G + T + P) return false;
  group = ggPhoto;
  ia = a - G - T;
  ib = b - G - T;
  return true;
}
}  // namespace

// The layer index of the first person, since graphics and texts lie below the persons.
int TalbProject::FileListIndent() const { return fGraphList->Count() + fTextList->Count(); }

bool TalbProject::isGraphLayer(int index) const { return index >= 0 && index <= fGraphList->Count() - 1; }

bool TalbProject::isTextLayer(int index) const {
  return index >= 0 && !isGraphLayer(index) && index <= FileListIndent() - 1;
}

// True for G + T up to G + T + P - 1.
bool TalbProject::isPhotoLayer(int index) const {
  return index >= FileListIndent() && index <= FileListIndent() + fFileList->Count() - 1;
}

int TalbProject::CountInLevel(int levelValue) const { return fFileList->CountLevel(levelValue); }

// ---- Adding and deleting ----

int TalbProject::AddPhoto(const QString& fname, int aLevel) { return PhotoAdded(fFileList->AddFile(fname, aLevel)); }

int TalbProject::AddEncodedPhoto(const QString& fname, int aLevel, QByteArray jpeg, int width, int height) {
  return PhotoAdded(fFileList->AddEncoded(fname, aLevel, std::move(jpeg), width, height));
}

// Shared end of both photo adds: the project is marked changed either way. A negative index from
// the list records prjErrAddPhoto and gives -1, and a real index is reported as a new person.
int TalbProject::PhotoAdded(int index) {
  fChanged = true;
  if (index < 0) {
    LastError = prjErrAddPhoto;
    return -1;
  }
  fChangesList->AddEvent(index, ggPhoto, csNew);
  return index;
}

bool TalbProject::AddGraph(const QString& fname) {
  // The graphic is sized to the page in pixels at the project resolution; if the list refuses the
  // file, false is returned and nothing else happens. The new one is the last of the list and is
  // placed at 0, 0.
  if (!fGraphList->AddFile(fname, MmToPxRound(fPageWidth, fDPI), MmToPxRound(fPageHeight, fDPI))) return false;
  const int index = fGraphList->Count() - 1;
  TalbImage* g = fGraphList->GetPhFile(index);
  g->X = 0;
  g->Y = 0;
  fChangesList->AddEvent(index, ggGraph, csNew);
  fChanged = true;
  return true;
}

void TalbProject::AddText() {
  // A new text uses the project's default style at the project resolution and, being appended,
  // becomes the top text.
  fTextList->AddText(QStringList{kNewTextLine}, DefPrjEFont, fDPI);
  const int index = fTextList->Count() - 1;
  TalbText* t = fTextList->GetPhText(index);
  t->X = 0;
  t->Y = 0;
  fChangesList->AddEvent(index, ggText, csNew);
  fChanged = true;
}

void TalbProject::DeletePhoto(int aIndex) {
  if (!fFileList->Valid(aIndex)) return;
  // Example: with the one-for-all pupil at 5, deleting 2 moves it to 4, deleting 5 clears it, and
  // deleting 7 leaves it.
  fFileList->DeleteFile(aIndex);
  // The one-for-all pupil stays the same person: the persons behind the
  // deleted one move up, and a deleted one-for-all pupil leaves none.
  if (O2A_Index == aIndex)
    O2A_Index = -1;
  else if (O2A_Index > aIndex)
    --O2A_Index;
  fChangesList->AddEvent(aIndex, ggPhoto, csDelete);
  fChanged = true;
}

void TalbProject::DeleteGraph(int aIndex) {
  // An invalid index does nothing, not even an event.
  if (!fGraphList->Valid(aIndex)) return;
  fGraphList->DeleteFile(aIndex);
  fChangesList->AddEvent(aIndex, ggGraph, csDelete);
  fChanged = true;
}

void TalbProject::DeleteText(int aIndex) {
  if (!fTextList->Valid(aIndex)) return;
  fTextList->DeleteText(aIndex);
  fChangesList->AddEvent(aIndex, ggText, csDelete);
  fChanged = true;
}

// ---- Moving and exchanging ----

bool TalbProject::MoveLayer(int index, int newIndex, bool mustChangeLevel) {
  // Negative indices are refused before the grouping, which expects non-negative ones; both must
  // fall in one group, and i and n are their positions inside it.
  TGraphGroup group;
  int i, n;
  if (index < 0 || newIndex < 0 ||
      !LayersInOneGroup(index, newIndex, fGraphList->Count(), fTextList->Count(), fFileList->Count(), group, i, n))
    return false;
  if (group == ggGraph) {
    fGraphList->Move(i, n);
  } else if (group == ggText) {
    fTextList->Move(i, n);
  } else {
    TalbPerson* pi = fFileList->GetPhFile(i);
    TalbPerson* pn = fFileList->GetPhFile(n);
    // A person moved among the other level takes that level; with mustChangeLevel and equal levels
    // the level flips, 0 to 1 or 1 to 0. Either way it gets the default frame of its new level.
    if (pi->Level() != pn->Level() || mustChangeLevel) {
      const int level = pi->Level() == pn->Level() ? 1 - pi->Level() : pn->Level();
      pi->SetLevel(level);
      const TAlboFrame& frame = level == 1 ? *fDefFrame1 : *fDefFrame0;
      pi->SetFileFrame(frame.FileName, frame.TextCenterX, frame.TextCenterY);
    }
    // Example for the one-for-all adjustment below: moving 2 to 5 shifts a pupil at 4 down to 3;
    // moving 5 to 2 shifts one at 3 up to 4.
    fFileList->Move(i, n);
    // The one-for-all pupil is followed to its new place.
    if (O2A_Index == i)
      O2A_Index = n;
    else if (i < O2A_Index && O2A_Index <= n)
      --O2A_Index;
    else if (n <= O2A_Index && O2A_Index < i)
      ++O2A_Index;
  }
  // The recorded indices are those inside the group, not layer indices.
  fChangesList->ExChangeItems(i, n, group);
  fChanged = true;
  return true;
}

// Unlike MoveLayer, the same index twice is refused.
bool TalbProject::ExchangeLayers(int item1, int item2, bool externalChangeProcessing) {
  TGraphGroup group;
  int i, n;
  if (item1 < 0 || item2 < 0 || item1 == item2 ||
      !LayersInOneGroup(item1, item2, fGraphList->Count(), fTextList->Count(), fFileList->Count(), group, i, n))
    return false;
  if (group == ggGraph) {
    fGraphList->Exchange(i, n);
  } else if (group == ggText) {
    fTextList->Exchange(i, n);
  } else {
    TalbPerson* pi = fFileList->GetPhFile(i);
    TalbPerson* pn = fFileList->GetPhFile(n);
    // Persons always trade page positions.
    std::swap(pi->X, pn->X);
    std::swap(pi->Y, pn->Y);
    // At the same level they also trade places in the list, and the one-for-all index follows its
    // pupil.
    if (pi->Level() == pn->Level()) {
      fFileList->Exchange(i, n);
      if (O2A_Index == i)
        O2A_Index = n;
      else if (O2A_Index == n)
        O2A_Index = i;
    } else {
      // At different levels the list order stays. Only the first person takes the second's level
      // and that level's default frame file with its text centre; the second keeps its level.
      const int level = pn->Level();
      pi->SetLevel(level);
      const TAlboFrame& frame = level == 1 ? *fDefFrame1 : *fDefFrame0;
      pi->SetFileFrame(level == 1 ? fDefFileFrame1 : fDefFileFrame0, frame.TextCenterX, frame.TextCenterY);
    }
  }
  // The caller that asked to handle the change itself reports the persons' exchange.
  if (group != ggPhoto || !externalChangeProcessing) fChangesList->ExChangeItems(i, n, group);
  fChanged = true;
  return true;
}

// ---- Angles ----

int TalbProject::GetLayerAngle(int layerIndex) const {
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  // Outside all layers the angle is 0.
  if (layerIndex < 0 || layerIndex >= G + T + P) return 0;
  if (layerIndex < G) return fGraphList->GetPhFile(layerIndex)->Angle();
  if (layerIndex < G + T) return fTextList->GetPhText(layerIndex - G)->Angle();
  const int i = layerIndex - G - T;
  // The one-for-all pupil's angle is kept on the project, not on the person.
  return isO2A(i) ? O2A_Angle : fFileList->GetPhFile(i)->Angle();
}

void TalbProject::SetLayerAngle(int layerIndex, int value) {
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  if (layerIndex < 0 || layerIndex >= G + T + P) return;
  if (layerIndex < G) {
    fGraphList->GetPhFile(layerIndex)->SetAngle(value);
    // Each event carries the index inside its group.
    fChangesList->AddEvent(layerIndex, ggGraph, csRotate);
  } else if (layerIndex < G + T) {
    fTextList->GetPhText(layerIndex - G)->SetAngle(value);
    fChangesList->AddEvent(layerIndex - G, ggText, csRotate);
  } else {
    const int i = layerIndex - G - T;
    // Setting the one-for-all pupil's angle leaves the person's own angle as it was.
    if (isO2A(i))
      O2A_Angle = value;
    else
      fFileList->GetPhFile(i)->SetAngle(value);
    fChangesList->AddEvent(i, ggPhoto, csRotate);
  }
}

// ---- Pictures and geometry of layers ----

bool TalbProject::GetReadyBitmap(int layerIndex, TBitmap32& dst, bool fineQuality) {
  // A negative index returns at once with dst untouched. An index past the last person leaves work
  // empty, so dst becomes an empty resize and the result is false.
  if (layerIndex < 0) return false;
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  TBitmap32 work;
  bool result = true;
  if (layerIndex < G) {
    work = fGraphList->GetPhFile(layerIndex)->OrigBMP;
  } else if (layerIndex < G + T) {
    // A text layer is dragged as the text it shows.
    work = fTextList->GetPhText(layerIndex - G)->ReadyBMP;
  } else if (layerIndex < G + T + P) {
    const int i = layerIndex - G - T;
    const TBitmap32& ready = fFileList->GetPhFile(i)->ReadyWithText;
    // The one-for-all pupil is shown at half size. Example: 800 by 600 becomes 400 by 300, and
    // without fineQuality 200 by 150.
    if (isO2A(i))
      work = ResizeBitmap(ready, ready.Width() / 2, ready.Height() / 2, ready.Resampler);
    else
      work = ready;
  } else {
    result = false;
  }
  if (fineQuality)
    dst = std::move(work);
  else
    dst = ResizeBitmap(work, work.Width() / 2, work.Height() / 2, work.Resampler);
  // The returned bitmap is always set to blend when drawn.
  dst.DrawMode = TDrawMode::dmBlend;
  return result;
}

void TalbProject::GetFrameCoords(int layerIndex, TFloatPoint& lt, TFloatPoint& lb, TFloatPoint& rt, TFloatPoint& rb,
                                 int canvasW, int canvasH, double scl) const {
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  // Outside all layers the four corners are zero points.
  if (layerIndex < 0 || layerIndex >= G + T + P) {
    lt = lb = rt = rb = TFloatPoint{};
  } else if (layerIndex < G) {
    fGraphList->GetPhFile(layerIndex)->GetFrameCoords(lt, lb, rt, rb, canvasW, canvasH);
  } else if (layerIndex < G + T) {
    fTextList->GetPhText(layerIndex - G)->GetFrameCoords(lt, lb, rt, rb, canvasW, canvasH);
  } else {
    const int i = layerIndex - G - T;
    const TalbPerson* p = fFileList->GetPhFile(i);
    // The one-for-all pupil's box turns by the project's angle instead of its own.
    if (isO2A(i))
      p->GetFrameCoordsO2A(lt, lb, rt, rb, canvasW, canvasH, O2A_Angle, scl);
    else
      p->GetFrameCoords(lt, lb, rt, rb, canvasW, canvasH, scl);
  }
}

TIntRect TalbProject::GetFrameRect(int layerIndex, int canvasW, int canvasH, TFloatPoint& center, double scl) const {
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  if (layerIndex < 0 || layerIndex >= G + T + P) return TIntRect{};
  if (layerIndex < G) return fGraphList->GetPhFile(layerIndex)->GetFrameRect(canvasW, canvasH, center);
  if (layerIndex < G + T) return fTextList->GetPhText(layerIndex - G)->GetFrameRect(canvasW, canvasH, center);
  // Only persons get scl; the one-for-all pupil is not told apart here.
  return fFileList->GetPhFile(layerIndex - G - T)->GetFrameRect(canvasW, canvasH, center, scl);
}

// The pointer refers into the item itself and stays valid only while the item lives. A person's
// icons are made now if they were put off, and an empty icon is replaced by a shared blank one.
const TBitmap32* TalbProject::GetIconSmall(int index) const {
  const int G = fGraphList->Count(), T = fTextList->Count(), P = fFileList->Count();
  if (index < 0 || index >= G + T + P) return nullptr;
  if (index < G) return &fGraphList->GetPhFile(index)->IconSmall;
  if (index < G + T) return &fTextList->GetPhText(index - G)->IconSmall;
  TalbPerson* person = fFileList->GetPhFile(index - G - T);
  person->EnsureIcons();
  return &person->IconSmall();
}

// ---- Automatic positions ----

void TalbProject::DefineAutoCoords() {
  // Slots 0 and 1 of the template take the counts of the two levels and the rest none.
  // RecalcAllCurves then fills FrCoord with rows whose first two values are positions on the
  // template's canvas and whose third, rounded, is the level of the place.
  fMaket->FrameCounts[0] = CountInLevel(0);
  fMaket->FrameCounts[1] = CountInLevel(1);
  fMaket->FrameCounts[2] = fMaket->FrameCounts[3] = fMaket->FrameCounts[4] = 0;
  fMaket->RecalcAllCurves();
  const TPline& places = fMaket->FrCoord;
  const double w = fMaket->Width(), h = fMaket->Height();
  if (w <= 0 || h <= 0) return;  // no canvas, no places
  // Per level, persons in list order take that level's places in order: the first level-0 person
  // gets the first place marked 0, and so on.
  for (int level = 0; level <= 1; ++level) {
    int k = 0;
    for (int i = 0; i < fFileList->Count(); ++i) {
      TalbPerson* p = fFileList->GetPhFile(i);
      if (p->Level() != level) continue;
      while (k < places.Count() && Round(places.GetVertex(k)[2]) != level) ++k;
      if (k >= places.Count()) break;  // no place left for this one or the ones after it
      const double* row = places.GetVertex(k);
      // Canvas positions become -1..1 with y upward. Example: w = 1000, h = 800 and the place
      // (250, 200) give (-0.5, 0.5).
      const double gx = row[0] / w * 2 - 1;
      const double gy = 1 - row[1] / h * 2;
      // Only persons whose place actually changed are reported.
      if (gx != p->autoX || gy != p->autoY) {
        p->autoX = gx;
        p->autoY = gy;
        fChangesList->AddEvent(i, ggPhoto, csAll);
      }
      ++k;
    }
  }
}

void TalbProject::TakeTemplatePlaces() {
  // The positions belong to the page, not to a preview: they are computed
  // on the template at the page's size in pixels at the project's resolution,
  // so a preview that is tiny or not laid out yet cannot spoil them.
  fMaket->SetSize(MmToPxRound(fPageWidth, fDPI), MmToPxRound(fPageHeight, fDPI));
  DefineAutoCoords();
  const int o2a = fMaket->O2A_Number();
  // A template number outside the persons list means no one-for-all pupil.
  const int slot = o2a >= 0 && o2a < fFileList->Count() ? o2a : -1;
  if (slot != O2A_Index) {
    // The pupil leaving the slot and the one taking it are drawn anew.
    for (int i : {O2A_Index, slot})
      if (fFileList->Valid(i)) fChangesList->AddEvent(i, ggPhoto, csAll);
    O2A_Index = slot;
  }
}

void TalbProject::AssignAutoCoords(double frWidth0, double frHeight0, double frWidth1, double frHeight1,
                                   bool resetFrameSize, bool resetFrameAngle) {
  // Every person is moved to its computed place and reported, whether or not anything changed.
  for (int i = 0; i < fFileList->Count(); ++i) {
    TalbPerson* p = fFileList->GetPhFile(i);
    p->X = p->autoX;
    p->Y = p->autoY;
    if (resetFrameSize) {
      // With resetFrameSize, level 0 and level 1 take their given millimetre sizes, any other
      // level keeps its size, and every scale returns to 1.
      if (p->Level() == 0)
        p->SetMmSize(frWidth0, frHeight0);
      else if (p->Level() == 1)
        p->SetMmSize(frWidth1, frHeight1);
      p->Scale = 1.0;
    }
    if (resetFrameAngle) p->SetAngle(0);
    fChangesList->AddEvent(i, ggPhoto, csAll);
  }
  // The one-for-all pupil's angle and scale live on the project, so they are reset here with the
  // others.
  if (resetFrameAngle) O2A_Angle = 0;
  if (resetFrameSize) O2A_Scale = 1.0;
}

// A person counts as unplaced when both X and Y are -2 or less, beyond the -1..1 range
// DefineAutoCoords produces.
bool TalbProject::HaveUncoord() const {
  for (const auto& p : *fFileList)
    if (p->X <= -2 && p->Y <= -2) return true;
  return false;
}
