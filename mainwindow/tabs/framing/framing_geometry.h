#pragma once
// The arithmetic of the framing view, apart from its widgets: how the frame's
// band resizes, where the caption sits on the frame and how a dragged caption
// becomes its centre, the caption preview's resolution, the view's fitting
// scale and zoom steps, the shading of what the vignette will not show, the
// black the vignette shows where its crop lies past the photo, the bounded
// angle and arc edits and the colour dialog's letterbox.
//
// Rectangles are (left, top, right, bottom) as QRectF edges. The frame's place
// in the view ("location") is the person's crop: whatever part of the photo
// lies under the frame's opening is what the vignette shows.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

#include "core/base/bitmap32.h"

// ---- The frame's band ----

// The frame's new place while its band is dragged: `o` is where the frame was
// when the drag began, `n` what the band proposes. A move keeps `n`. A resize
// keeps o's proportions, the dragged width leading whenever the left or right
// edge moved (each side at least 2): with `anchored` (Ctrl or Shift held) the
// edges opposite the dragged ones stay; without it each side moves by the
// amount dragged, so the frame grows about its centre. A frame without width
// or height at the start keeps `n` (at least 2 by 2).
QRectF FrameBandRect(const QRectF& o, const QRectF& n, bool moving, bool anchored);

// The crop a frame place gives: each edge rounded half to even.
void CropOfRect(const QRectF& r, QPoint& leftTop, QPoint& rightBottom);
// The frame place of a crop.
QRectF RectOfCrop(const QPoint& leftTop, const QPoint& rightBottom);

// Where a frame of w x h picture pixels lies on a photo of photoW x photoH
// pixels before the user placed it: centred.
QRectF DefaultFrameRect(int photoW, int photoH, int w, int h);

// ---- The caption on the frame ----

// The caption layer's place: the caption centre (tcx, tcy, -1..1 across the
// frame at `frame`) with the caption picture (`caption`) scaled as the frame's
// picture of `framePictureWidth` pixels is. Empty when the frame has no width,
// the frame picture none, or the caption picture is empty.
QRectF CaptionRect(const QRectF& frame, int framePictureWidth, QSize caption, double tcx, double tcy);

// The caption centre (tcx, tcy) that puts the caption picture at `placed`
// (where the band moved it) on the frame at `frame`. False, with the centre
// untouched, when the frame has no width or height or its picture none.
bool CaptionCentreOfRect(const QRectF& frame, int framePictureWidth, QSize caption, const QRectF& placed, double& tcx,
                         double& tcy);

// The resolution the caption preview renders at: quality x Round(w / (W /
// 25.4)), where w is the frame picture's width in pixels and W the frame's
// width in millimetres; 0 when either is not positive.
int CaptionPreviewDpi(int framePictureWidth, double frameWidthMm, int quality);

// ---- Scale ----

// The scale that shows both the whole photo and the whole frame in the
// viewport: min(S1, S2), S1 fitting the photo and S2 the frame; 0 when any of
// the three sizes is empty.
double FitScale(QSizeF viewport, QSizeF photo, QSizeF frame);

// One zoom step: out divides by 1.25 unless the scale is 0.1 or less; in
// multiplies by 1.25 unless it is 6 or more.
double ZoomOutStep(double scale);
double ZoomInStep(double scale);

// ---- Shading ----

// Darkens, in `buffer` (opaque RGB32, the view's screen), the photo where the
// vignette will not show it, within `area` (the exposed part of the buffer
// where the photo lies). `frame` is the frame's place in buffer pixels,
// `mask` the frame's mask as a grey picture (CurrentMaskBMP: the blue byte is
// the mask value). Outside the frame every colour becomes value x 80 / 255;
// inside it the weight is (335 - m) x 255 / 335 for the mask value m under the
// pixel, so 0 leaves the photo as it is and 255 darkens it to weight 60.
void ShadeOutsideFrame(QImage& buffer, const QRect& area, const QRectF& frame, const TBitmap32& mask);

// Blackens, in `buffer` (as above), what the vignette shows black: the part
// of the frame's place that lies past the photo, where the page, the print
// and the layered export have nothing but black under the frame. Within
// `area`, each pixel of the frame (rounded inwards as ShadeOutsideFrame
// rounds it) outside `photo` (the buffer pixels the photo covers) is covered
// with black as opaque as the vignette is there: 255 - m for the mask value
// m under it, fully where the frame has no mask. Drawn under the frame layer.
void BlackenPastPhoto(QImage& buffer, const QRect& area, const QRectF& frame, const QRect& photo,
                      const TBitmap32& mask);

// ---- Edits ----

// An integer typed into the caption's angle (limit 180) or arc (limit 100)
// edit: `valid` false for text that is no integer; otherwise `value` brought
// into -limit..limit, `clamped` telling that the edit must show the bound.
struct TBoundedValue {
  bool valid = false;
  bool clamped = false;
  int value = 0;
};
TBoundedValue ParseBoundedValue(const QString& text, int limit);


// ---- The frame colour dialog ----

// Where a picture of size `picture` is drawn, fitted and centred, in a box of
// size `box`: the side that limits it is filled, the other is centred.
QRect LetterboxRect(QSize box, QSize picture);
