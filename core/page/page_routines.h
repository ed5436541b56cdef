#pragma once
// The drawing steps every picture of the album page repeats: the layout
// canvas, the print render and the layered export all size the page, place
// items by their normalised centres, turn pictures and put them on the page
// the same way, through these routines.
//
// A page item becomes a TPageLayer: its picture unturned, the size it covers
// on the page, its centre in page pixels, its angle and its opacity. The
// canvas keeps such a layer as a turned bitmap at Location() (TurnedLayer);
// the print draws it straight onto the page (DrawPageLayer), turning and
// placing it in one resampling, without a turned copy in memory.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/base/bitmap32.h"
#include "core/base/parallel.h"

class TalbProject;

// ---- Page size and coordinates ----

// Pixels of a page side of `mm` whole millimetres at `dpi`:
// Trunc(dpi * mm * (1 / 25.4)), truncated, not rounded (A4 at 200 DPI is
// 1653 x 2338). 0 for a side or resolution that is not positive.
int PageSidePx(int mm, int dpi);
// The project's page at `dpi` (its PageWidth and PageHeight).
int PageWidthPx(const TalbProject& project, int dpi);
int PageHeightPx(const TalbProject& project, int dpi);

// The pixel position of a normalised coordinate -1..1 along `length`:
// (norm + 1) * length / 2.
double NormToPixel(double norm, double length);

// The centre in page pixels of an item at normalised (x, y), y pointing up:
// ((x + 1) * w / 2, (1 - y) * h / 2).
QPointF PageCentrePx(double x, double y, int pageW, int pageH);
// A person never placed (-2 in either coordinate). The page shows it at the
// page centre, as the layout canvas places it.
bool IsUnplaced(double x, double y);

// The width and height of the box of a w x h picture turned by `angle`
// degrees: |cos| w + |sin| h by |sin| w + |cos| h (quarter turns exact).
QSizeF TurnedBox(const QSizeF& size, int angle);

// ---- Pictures ----

// Gives the bitmap the resampler of a settings code (0 nearest, 1 linear,
// 2 cubic, 3 Lanczos, 4 Gaussian); any other value leaves it as it is.
void SetResampler(TBitmap32& bitmap, int value);

// dst := src turned counter-clockwise by `angle` whole degrees about its
// centre, sized to the turned bounds (each side rounded), transparent where
// the picture does not reach, sampled with src's resampler. Angle 0 copies
// src (size, pixels and draw settings) but keeps dst's master alpha; any
// other angle keeps dst's own draw settings. dst may be src.
void RotateBitmapByAngle(const TBitmap32& src, TBitmap32& dst, int angle);

// ---- Layers ----

struct TPageLayer {
  // The item's picture, unturned. Empty when it could not be made: the layer
  // then still has its place (the canvas keeps layer k for project layer k).
  TBitmap32 Picture;
  // The unturned size it covers on the page, in page pixels (a graphic's size
  // comes from the page, so it may differ from the picture's by a fraction).
  QSizeF Size;
  QPointF Centre;  // page pixels, y down
  int Angle = 0;   // whole degrees, counter-clockwise on the page
  uint8_t Opacity = 255;
  // Why the picture could not be made (empty when it was, or when there was
  // simply nothing to draw).
  QString Error;

  bool Empty() const { return Picture.Empty(); }
  // The box the turned picture covers on the page (floating point).
  QRectF Location() const;
};

// The layer's picture turned by its angle (RotateBitmapByAngle), in blend mode
// with the layer's opacity as master alpha: the bitmap the canvas keeps at
// Location(). Empty for an empty layer.
TBitmap32 TurnedLayer(const TPageLayer& layer);

// Blends the layer onto the page with its opacity: unturned layers are drawn
// into their location with its edges rounded, turned ones are turned about
// their centre and placed in one resampling. Nothing for an empty layer.
void DrawPageLayer(TBitmap32& page, const TPageLayer& layer, TResamplerKind kind);

// Runs task(0) .. task(count - 1) side by side, handed out one at a time to
// the free cores in that order (put the longest first). Tasks from
// `splitTasks` on run each whole on one core with its pixel loops on that
// core (TScopedSerialPixels); the first `splitTasks` keep their loops split,
// and cores that are done with their own tasks help with them. Without
// `parallel`, or with one core, they run one after another on the calling
// thread with the pixel loops split as usual. An error a task throws is
// passed on after all have ended (the first in task order).
void RunSideBySide(int count, const std::function<void(int task)>& task, bool parallel, int splitTasks = 0);
// The same with the tasks that keep their loops split chosen by `split`.
void RunSideBySide(int count, const std::function<void(int task)>& task, bool parallel,
                   const std::function<bool(int task)>& split);

// While it lives, every pixel loop the calling thread runs stays on that
// thread instead of being split over the cores: for work that already draws
// several pictures side by side, one per core. Other threads are not
// affected. The previous split is restored afterwards.
class TScopedSerialPixels {
 public:
  TScopedSerialPixels();
  ~TScopedSerialPixels();
  TScopedSerialPixels(const TScopedSerialPixels&) = delete;
  TScopedSerialPixels& operator=(const TScopedSerialPixels&) = delete;

 private:
  int fOld;
  TParallelWorkerScope fInline;  // the other split loops stay on this thread too
};
