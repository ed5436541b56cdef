#include "face/head_area.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/base/numeric.h"
#include "core/base/uiservices.h"
#include "core/document/crop_refit.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "face/facelib.h"

// A portrait whose hair the photo cuts is framed by the proportion of a whole
// head area, which is the one measured here.
constexpr double kMeasuredHeadHeightPerWidth =
    (kHairTopPerEyeDistance + kChinPerEyeDistance + 2 * kHeadMarginPerEyeDistance) /
    (2 * (kHeadSidePerEyeDistance + kHeadMarginPerEyeDistance));
static_assert(kMeasuredHeadHeightPerWidth - kHeadHeightPerWidth < 1e-9 &&
                  kHeadHeightPerWidth - kMeasuredHeadHeightPerWidth < 1e-9,
              "the crop's whole-head proportion is the head area's");

namespace {

// Frees a loaded face-layer image on every way out.
class TLoadedImage {
 public:
  explicit TLoadedImage(HImage image) : fImage(image) {}
  ~TLoadedImage() {
    if (fImage > 0) FSDK_FreeImage(fImage);
  }
  TLoadedImage(const TLoadedImage&) = delete;
  TLoadedImage& operator=(const TLoadedImage&) = delete;

 private:
  HImage fImage;
};

// The search's refusals: the message only when not silent.
THeadSearch NotFound(bool silent, const QString& text) {
  THeadSearch result;
  if (!silent) result.error = text;
  return result;
}

}  // namespace

QSize HeadSearchSize(int width, int height, int side) {
  if (width <= 0 || height <= 0 || side <= 0) return {};
  const double a = double(width) / height;
  const QSize size = a > 1 ? QSize(side, Trunc(side / a)) : QSize(Trunc(side * a), side);
  return size.width() > 0 && size.height() > 0 ? size : QSize();
}

TBitmap32 MakeHeadSearchCopy(const TBitmap32& photo, int side) {
  const QSize size = HeadSearchSize(photo.Width(), photo.Height(), side);
  if (size.isEmpty()) return {};
  // A filtered shrink: a nearest-pixel copy of a 12-megapixel photo keeps one
  // pixel in 500 and turns hair and skin texture into noise the cascades react to.
  return ResizeBitmap(photo, size.width(), size.height(), TResamplerKind::rkLinear);
}

int HeadSearchJpegScale(int width, int height) {
  const QSize work = HeadSearchSize(width, height);
  if (work.isEmpty()) return 0;
  return JPEGScaleIndexFor(width, height, 2 * work.width(), 2 * work.height());
}

namespace {

// The face cascade's window: the smallest face it finds, in pixels of the copy
// it searches.
constexpr int kFaceCascadeWindow = 20;

// How one copy is searched.
struct TSearchPass {
  int side;           // the copy's longer side
  int threshold;      // FSDK_SetFaceDetectionThreshold
  int minFace;        // FSDK_SetFaceDetectionMinFaceSize, in pixels of the copy
};

constexpr TSearchPass kWorkingCopyPass{kHeadSearchSide, 1, 0};
// On the retry's copy every face gathers about four times the hits it has on
// the working copy (the window moves half as far at a time, across and down),
// and so do false ones: a shirt's collar reached four hits there, a face upside
// down sixteen, neither with both eyes. The faces the retry is for reached ten
// and more, always with both eyes (the test portrait with its face a seventh to
// over a quarter of the longer side, landscape and upright, on plain and noisy
// backgrounds, lighter and darker). So the retry asks for threshold 3 (more than
// five overlapping hits, where the working copy asks for more than three) and
// both eyes (see FindHeadArea), and for no face smaller than the working copy
// could hold.
constexpr TSearchPass kRetryPass{kHeadRetrySide, 3, kFaceCascadeWindow * kHeadRetrySide / kHeadSearchSide};

enum class TPassOutcome {
  Found,    // a face was found: `face` holds it
  NoFace,   // no face
  Stopped,  // the face layer is off or failed: `result` says what to show
};

// Loads a copy into the face layer: its handle, or 0 with `result` set to what
// the search hands on.
HImage LoadCopy(const TBitmap32& copy, THeadSearch& result) {
  HImage image = 0;
  const int loaded = FSDK_LoadImageFromHBitmap(&image, copy);
  if (loaded == FSDKE_OK) return image;
  result = {};  // with detection off, nothing to show
  if (loaded != FSDKE_NOT_INITIALIZED) result.error = kHeadLoadErrorText;  // shown also in silent mode
  return 0;
}

// The face the working copy's search takes, as the face layer found it.
struct TFoundFace {
  FSDK_Features features{};
  TEyesFound eyes;
};

// Gives the face layer the settings of `pass`; false, with `result` set to
// what to hand on, when it refuses them.
bool SetPass(const TSearchPass& pass, bool silent, THeadSearch& result) {
  if (FSDK_SetFaceDetectionThreshold(pass.threshold) == FSDKE_OK &&
      FSDK_SetFaceDetectionParameters(false, false, pass.side) == FSDKE_OK &&
      FSDK_SetFaceDetectionMinFaceSize(pass.minFace) == FSDKE_OK)
    return true;
  result = NotFound(silent, kHeadParametersErrorText);
  return false;
}

// Searches a loaded copy as `pass` says. Unless a face is found, `result` holds
// what to hand on.
TPassOutcome FindFace(HImage image, const TSearchPass& pass, bool silent, TFoundFace& face, THeadSearch& result) {
  if (!SetPass(pass, silent, result)) return TPassOutcome::Stopped;
  const int detected = FSDK_DetectFacialFeaturesEx(image, &face.features, &face.eyes);
  if (detected == FSDKE_OK) return TPassOutcome::Found;
  result = NotFound(silent, kHeadNotFoundText);
  return detected == FSDKE_FACE_NOT_FOUND ? TPassOutcome::NoFace : TPassOutcome::Stopped;
}

// The head area of a face from its feature points on a loaded copy of `size`,
// found or refused (see HeadAreaFromPoints).
THeadSearch MeasureHead(HImage image, QSize size, const FSDK_Features& features, bool eyesPaired, bool silent) {
  int top = 0;
  if (FSDK_DetectHeadUpperBound(image, &features, &top) != FSDKE_OK) return NotFound(silent, kHeadNotFoundText);
  return HeadAreaFromPoints(features[FSDKP_HEAD_LEFT].x, top, features[FSDKP_HEAD_RIGHT].x,
                            features[FSDKP_CHIN_BOTTOM].y, size, silent, eyesPaired);
}

// A face box on a copy of `from` pixels carried over to one of `to` pixels.
TFacePosition ScaledBox(const TFacePosition& box, QSize from, QSize to) {
  const double sx = double(to.width()) / from.width(), sy = double(to.height()) / from.height();
  TFacePosition scaled = box;
  scaled.xc = Round(box.xc * sx);
  scaled.yc = Round(box.yc * sy);
  scaled.w = std::max(1, Round(box.w * sx));
  scaled.h = std::max(1, Round(box.h * sy));
  return scaled;
}

// Puts the calling thread's face-layer settings back to those of the working
// copy's search when the retry changed them, so that whatever searches next on
// this thread (the red-eye tool sets only the rotations and the copy's width)
// does not inherit the retry's strictness or its smallest face.
class TRetrySettingsReset {
 public:
  ~TRetrySettingsReset() {
    FSDK_SetFaceDetectionThreshold(kWorkingCopyPass.threshold);
    FSDK_SetFaceDetectionParameters(false, false, kWorkingCopyPass.side);
    FSDK_SetFaceDetectionMinFaceSize(kWorkingCopyPass.minFace);
  }
};

}  // namespace

THeadSearch FindHeadArea(const TBitmap32& photo, bool silent) {
  const TBitmap32 work = MakeHeadSearchCopy(photo);
  // A picture with no working copy holds no face to find; in a batch of imports
  // it must not stop the user with a box.
  if (work.Empty()) return {};
  const QSize workSize(work.Width(), work.Height());

  THeadSearch first;
  const HImage workImage = LoadCopy(work, first);
  if (workImage == 0) return first;
  const TLoadedImage freeWork(workImage);
  TFoundFace face;
  switch (FindFace(workImage, kWorkingCopyPass, silent, face, first)) {
    case TPassOutcome::Found:
      return MeasureHead(workImage, workSize, face.features, face.eyes.Paired, silent);
    case TPassOutcome::Stopped:
      return first;
    case TPassOutcome::NoFace:
      break;
  }

  // No face at all on the working copy: look once more on the larger copy. A
  // face found there but refused (the chin cut off) is handed on like one from
  // the working copy; anything else leaves the working copy's answer.
  const TRetrySettingsReset reset;
  const TBitmap32 larger = MakeHeadSearchCopy(photo, kHeadRetrySide);
  if (larger.Empty()) return first;
  const QSize largerSize(larger.Width(), larger.Height());
  THeadSearch retry;
  const HImage largerImage = LoadCopy(larger, retry);
  if (largerImage == 0) return first;
  const TLoadedImage freeLarger(largerImage);
  if (!SetPass(kRetryPass, silent, retry)) return first;
  TFacePosition box;
  if (FSDK_DetectFace(largerImage, &box) != FSDKE_OK) return first;

  // The head is measured from the eyes, and the eyes of a face only a few
  // dozen pixels wide come out the closer together the fewer pixels the face
  // spans. Measured on the larger copy, where it spans twice as many, a face
  // the working copy shows some 25 pixels wide would get an area about 4 %
  // (up to 7 %) wider and higher than the first look gives the same face where
  // it finds it. So the eyes of the face found here are looked for on the
  // working copy, in the box found here, and the face is measured there as the
  // first look measures; only when the working copy does not show both its
  // eyes are they looked for on the larger copy, whose own measure then
  // stands. Either way the face counts only with both eyes found where eyes
  // belong, and its eyes are looked for once where the working copy shows them.
  const TFacePosition onWork = ScaledBox(box, largerSize, workSize);
  FSDK_Features features;
  TEyesFound eyes;
  if (FSDK_DetectFacialFeaturesInRegionEx(workImage, &onWork, &features, &eyes) == FSDKE_OK && eyes.Paired)
    return MeasureHead(workImage, workSize, features, true, silent);
  if (FSDK_DetectFacialFeaturesInRegionEx(largerImage, &box, &features, &eyes) == FSDKE_OK && eyes.Paired)
    return MeasureHead(largerImage, largerSize, features, true, silent);
  return first;
}

THeadFinding FindHeadForImport(const TBitmap32& photo) {
  const THeadSearch s = FindHeadArea(photo, true);
  THeadFinding f;
  f.found = s.found;
  f.rect = s.rect;
  f.error = s.error;
  return f;
}

THeadSearch HeadAreaFromPoints(int left, int top, int right, int bottom, QSize work, bool silent,
                               bool eyesPaired) {
  if (work.isEmpty()) return {};
  const float w = float(work.width()), h = float(work.height());
  THeadSearch result;
  result.computed = true;
  result.rect = {float(left) / w, float(top) / h, float(right) / w, float(bottom) / h};
  TFloatRect& r = result.rect;
  // An area turned inside out or flat is no head area, wherever it lies.
  if (r.Left < r.Right && r.Top < r.Bottom) {
    // A little outside the photo is margin (see kHeadAreaOvershoot) and is cut off.
    const float dx = float(kHeadAreaOvershoot * (r.Right - r.Left));
    const float dy = float(kHeadAreaOvershoot * (r.Bottom - r.Top));
    const bool bottomInside = r.Bottom <= 1 + dy;
    const bool restInside = r.Left >= -dx && r.Right <= 1 + dx && r.Top >= -dy;
    if (bottomInside && (restInside || eyesPaired)) {
      const TFloatRect clamped{std::clamp(r.Left, 0.0f, 1.0f), std::clamp(r.Top, 0.0f, 1.0f),
                               std::clamp(r.Right, 0.0f, 1.0f), std::clamp(r.Bottom, 0.0f, 1.0f)};
      // An area lying almost wholly beyond an edge comes out flat.
      if (clamped.Left < clamped.Right && clamped.Top < clamped.Bottom) {
        r = clamped;
        result.found = true;
      }
    }
  }
  if (!result.found && !silent) result.error = kHeadNotFoundText;
  return result;
}

bool DetectFace(const TBitmap32& bitmap, TFloatRect& rect, bool silent, bool faceLibraryReady) {
  if (!faceLibraryReady || !CurrentProject || bitmap.Height() == 0) return false;
  const THeadSearch search = FindHeadArea(bitmap, silent);
  if (search.computed) rect = search.rect;
  if (!search.error.isEmpty()) Ui().MessageBox(search.error, kHeadErrorCaption, mbOK, TMsgIcon::Error, mbOK);
  return search.found;
}

// ---- The manual dialog's pixel work ------------------------------------------------

TTWLUT HeadDarkeningTable() {
  TTWLUT table(3);
  table.LevelsLUT(-1, 0, 128, 255, 0, 191);
  return table;
}

QRect HeadEllipseBox(const QRect& shown, const TFloatRect& head, bool headDefined) {
  if (!headDefined) return shown;
  // `shown` spans width() pixels from left(); the area's fractions are of that span.
  const double l = shown.left(), t = shown.top(), w = shown.width(), h = shown.height();
  return QRect(QPoint(Round(l + w * head.Left), Round(t + h * head.Top)),
               QPoint(Round(l + w * head.Right), Round(t + h * head.Bottom)));
}

void DarkenOutsideEllipse(TBitmap32& buffer, const QRect& box, const TTWLUT& table) {
  if (buffer.Empty()) return;
  // Integer halves cut toward zero, as the band's coordinates always were.
  const int cx = (box.left() + box.right()) / 2;
  const int cy = (box.top() + box.bottom()) / 2;
  const int rx = std::abs(box.right() - box.left()) / 2;
  const int ry = std::abs(box.bottom() - box.top()) / 2;
  const int last = buffer.Width() - 1;
  auto darken = [&](TColor32* row, int from, int to) {
    from = std::max(from, 0);
    to = std::min(to, last);
    for (int x = from; x <= to; ++x) row[x] = table.LUT(row[x]);
  };
  for (int y = 0; y < buffer.Height(); ++y) {
    TColor32* row = buffer.ScanLine(y);
    const double d = std::abs(cy - y);
    const int g = cy - ry < y && y < cy + ry ? Trunc(std::sqrt(1 - d * d / (double(ry) * ry)) * rx) : 0;
    if (g > 0) {
      // Everything up to the ellipse's left edge and from its right edge on,
      // each span cut to the row: where the ellipse runs past the buffer's edge
      // the span on that side is empty.
      darken(row, 0, cx - g);
      darken(row, cx + g - 1, last);
    } else {
      // Rows above and below the ellipse, and those that only touch it: the
      // spans would meet, and each pixel is dimmed once.
      darken(row, 0, last);
    }
  }
}

namespace {

constexpr TColor32 kStippleWhite = 0xFFFFFFFF;
constexpr TColor32 kStippleGrey = 0xFF7F7F7F;

// Pixels along lines with a pattern of four white and four grey that runs on
// from one line to the next.
class TStipplePen {
 public:
  explicit TStipplePen(TBitmap32& buffer) : fBuffer(buffer) {}
  void Plot(int x, int y) {
    fBuffer.SetPixelS(x, y, (fCounter / 4) % 2 == 0 ? kStippleWhite : kStippleGrey);
    fCounter = (fCounter + 1) % 8;
  }
  // From (x0, y0) toward (x1, y1), the end pixel left to the next line.
  void Line(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(Round(dx)), std::abs(Round(dy)));
    for (int i = 0; i < n; ++i) Plot(Round(x0 + dx * i / n), Round(y0 + dy * i / n));
  }

 private:
  TBitmap32& fBuffer;
  int fCounter = 0;
};

}  // namespace

void DrawHeadEllipseMarks(TBitmap32& buffer, const QRect& box) {
  const int cx = (box.left() + box.right()) / 2;
  const int cy = (box.top() + box.bottom()) / 2;
  const int rx = std::abs(box.right() - box.left()) / 2;
  const int ry = std::abs(box.bottom() - box.top()) / 2;
  TArrayOfFixedPoint outline;
  EllipseToPolyline(TFloatRect{float(cx - rx), float(cy - ry), float(cx + rx), float(cy + ry)}, outline);
  if (outline.size() < 2 || buffer.Empty()) return;
  TStipplePen pen(buffer);
  for (size_t i = 1; i < outline.size(); ++i)
    pen.Line(FixedToDouble(outline[i - 1].X), FixedToDouble(outline[i - 1].Y), FixedToDouble(outline[i].X),
             FixedToDouble(outline[i].Y));
  for (int x = 0; x < buffer.Width(); ++x) pen.Plot(x, cy);
  for (int y = 0; y < buffer.Height(); ++y) pen.Plot(cx, y);
}

QRect ClampHeadBand(const QRect& band, int width, int height) {
  // Pushed against the top or left edge, the band keeps its far edge at least at
  // pixel 15; against the bottom or right edge, its near edge at most 15 pixels
  // in. On a photo smaller than that both stop at the photo's far side.
  const int minRight = std::min(15, width - 1), minBottom = std::min(15, height - 1);
  const int maxLeft = std::max(0, width - 15), maxTop = std::max(0, height - 15);
  int l = band.left(), t = band.top(), r = band.right(), b = band.bottom();
  if (t < 0) {
    t = 0;
    if (b < minBottom) b = minBottom;
  }
  if (l < 0) {
    l = 0;
    if (r < minRight) r = minRight;
  }
  if (b > height - 1) {
    b = height - 1;
    if (t > maxTop) t = maxTop;
  }
  if (r > width - 1) {
    r = width - 1;
    if (l > maxLeft) l = maxLeft;
  }
  // Whatever is still outside (an edge dragged past the opposite side) is cut.
  l = std::clamp(l, 0, width - 1);
  r = std::clamp(r, 0, width - 1);
  t = std::clamp(t, 0, height - 1);
  b = std::clamp(b, 0, height - 1);
  return QRect(QPoint(l, t), QPoint(r, b));
}

TFloatRect HeadRectOfBand(const QRect& band, int width, int height) {
  return {float(band.left()) / width, float(band.top()) / height, float(band.right()) / width,
          float(band.bottom()) / height};
}
