/*
 * Page geometry and layer drawing: page millimetres become pixels, normalised coordinates become
 * page points, and a TPageLayer (picture, centre, size, angle, opacity) is drawn onto the page,
 * stretched straight when unturned or through one combined transform when turned. RunSideBySide
 * runs indexed tasks across the cores, keeps each task's error and rethrows one after all have
 * run; tasks not marked as split run with the thread's pixel work held to one share, so their
 * pixel loops stay on their own core.
 */
#include "core/page/page_routines.h"

#include <QTransform>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/pixel/pixel_parallel.h"
#include "core/pixel/resample.h"
#include "core/pixel/transform.h"

namespace {
// 1 / 25.4 as the page size has always been computed with it.
constexpr double kInchPerMm = 0.03937007874015748;

// Folds any angle into 0..359, negatives included: -90 gives ((-90 % 360) + 360) % 360 = 270.
int NormalAngle(int angle) { return ((angle % 360) + 360) % 360; }
}  // namespace

int PageSidePx(int mm, int dpi) {
  if (mm <= 0 || dpi <= 0) return 0;
  // Truncated, not rounded: 210 mm at 300 dpi is 300 * 210 / 25.4 = 2480.3, so 2480 pixels.
  return Trunc(double(dpi) * double(mm) * kInchPerMm);
}

int PageWidthPx(const TalbProject& project, int dpi) { return PageSidePx(project.PageWidth(), dpi); }
int PageHeightPx(const TalbProject& project, int dpi) { return PageSidePx(project.PageHeight(), dpi); }

// Maps -1..1 onto 0..length: 0 gives length / 2.
double NormToPixel(double norm, double length) { return (norm + 1) * length / 2; }

bool IsUnplaced(double x, double y) { return x == -2.0 || y == -2.0; }

// Normalised y grows upward and pixel rows grow downward, so y = 1 is row 0 and y = -1 is row
// pageH.
QPointF PageCentrePx(double x, double y, int pageW, int pageH) {
  return QPointF((x + 1) * pageW / 2, (1 - y) * pageH / 2);
}

QSizeF TurnedBox(const QSizeF& size, int angle) {
  return RotatedBounds(QPointF(0, 0), size, NormalAngle(angle)).size();
}

void SetResampler(TBitmap32& bitmap, int value) {
  // A code outside 0..4 leaves the bitmap's resampler as it was.
  if (value >= 0 && value <= 4) bitmap.Resampler = ResamplerFromCode(value);
}

void RotateBitmapByAngle(const TBitmap32& src, TBitmap32& dst, int angle) {
  const uint8_t masterAlpha = dst.MasterAlpha;
  // The unturned case is a plain copy, but dst keeps its own master alpha.
  if (angle == 0) {
    if (&src != &dst) dst = src;
    dst.MasterAlpha = masterAlpha;
    return;
  }
  const TDrawMode mode = dst.DrawMode;
  const TResamplerKind kind = dst.Resampler;
  // The turn uses the source's resampler; dst then keeps its own draw mode, alpha and resampler on
  // the new pixels.
  TBitmap32 turned = RotateBitmap(src, angle, src.Resampler);
  dst = std::move(turned);
  dst.DrawMode = mode;
  dst.MasterAlpha = masterAlpha;
  dst.Resampler = kind;
}

QRectF TPageLayer::Location() const { return RotatedBounds(Centre, Size, NormalAngle(Angle)); }

TBitmap32 TurnedLayer(const TPageLayer& layer) {
  TBitmap32 out;
  if (layer.Empty()) return out;
  out.Resampler = layer.Picture.Resampler;
  RotateBitmapByAngle(layer.Picture, out, NormalAngle(layer.Angle));
  out.DrawMode = TDrawMode::dmBlend;
  out.MasterAlpha = layer.Opacity;
  return out;
}

void DrawPageLayer(TBitmap32& page, const TPageLayer& layer, TResamplerKind kind) {
  if (layer.Empty() || page.Empty() || layer.Size.isEmpty()) return;
  // The picture's draw settings are those of this one draw.
  TBitmap32& pic = const_cast<TBitmap32&>(layer.Picture);
  const TDrawMode oldMode = pic.DrawMode;
  const uint8_t oldAlpha = pic.MasterAlpha;
  pic.DrawMode = TDrawMode::dmBlend;
  pic.MasterAlpha = layer.Opacity;

  const int a = NormalAngle(layer.Angle);
  if (a == 0) {
    const QRectF loc = layer.Location();
    // The edges are rounded separately, so a layer narrower than a pixel after rounding draws
    // nothing.
    const int l = Round(loc.left()), t = Round(loc.top());
    const int r = Round(loc.right()), b = Round(loc.bottom());
    if (r > l && b > t) StretchDraw(page, QRect(l, t, r - l, b - t), pic, pic.BoundsRect(), kind);
  } else {
    // Stretch the picture to its size on the page about its own centre, turn
    // it (RotationFor centres the turned picture in its box) and move that
    // box's centre onto the layer's centre.
    const double w = pic.Width(), h = pic.Height();
    const QTransform scale = QTransform::fromTranslate(-w / 2, -h / 2) *
                             QTransform::fromScale(layer.Size.width() / w, layer.Size.height() / h) *
                             QTransform::fromTranslate(w / 2, h / 2);
    const TRotation rot = RotationFor(pic.BoundsRect().size(), a);
    const QTransform place = QTransform::fromTranslate(layer.Centre.x() - rot.size.width() / 2.0,
                                                       layer.Centre.y() - rot.size.height() / 2.0);
    DrawTransformed(page, pic, scale * rot.srcToDst * place, kind);
  }
  pic.DrawMode = oldMode;
  pic.MasterAlpha = oldAlpha;
}

TScopedSerialPixels::TScopedSerialPixels() : fOld(ThreadPixelWorkSplit()) { SetThreadPixelWorkSplit(1); }
TScopedSerialPixels::~TScopedSerialPixels() { SetThreadPixelWorkSplit(fOld); }

void RunSideBySide(int count, const std::function<void(int)>& task, bool parallel, int splitTasks) {
  RunSideBySide(count, task, parallel, [splitTasks](int i) { return i < splitTasks; });
}

void RunSideBySide(int count, const std::function<void(int)>& task, bool parallel,
                   const std::function<bool(int)>& split) {
  if (count <= 0) return;
  // One slot per task, so errors are kept without a lock.
  std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
  auto run = [&](int i) {
    try {
      task(i);
    } catch (...) {
      errors[static_cast<size_t>(i)] = std::current_exception();
    }
  };
  if (!parallel || ParallelThreads() <= 1) {
    for (int i = 0; i < count; ++i) run(i);
  } else {
    // Chunks of one task each, so a large task never drags others onto its thread.
    ParallelFor(count, 1, [&](int b, int e) {
      for (int i = b; i < e; ++i) {
        if (split(i)) {
          run(i);
        } else {
          const TScopedSerialPixels serial;
          run(i);
        }
      }
    });
  }
  // Only the error of the lowest-numbered failing task is rethrown, after every task has run; the
  // others are dropped.
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}
