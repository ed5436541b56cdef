#pragma once
// Head areas: the automatic search for a portrait's head area through the face
// layer (facelib.h), and the pixel work of the dialog in which the user sets the
// area by hand (the darkened surround, the ellipse marks, the limits of the
// band). Nothing here needs a window.
//
// A head area is a TFloatRect of fractions 0..1 of the photo's width and height
// (TalbPerson::HeadRect); a person's head area is defined when all four values
// lie within 0..1.

#include <QRect>
#include <QSize>
#include <QString>

#include "core/base/bitmap32.h"
#include "core/document/photo_import.h"
#include "core/filters/twlut.h"
#include "core/geometry/geometry.h"

// ---- The automatic search -----------------------------------------------------

// The longer side of the working copy the face layer searches on.
constexpr int kHeadSearchSide = 170;

// The longer side of the copy the search looks on again when the working copy
// shows no face. A face a fifth of the photo's longer side (a person standing
// back in a landscape photo, or a portrait framed loosely) is only about 34
// pixels wide on the working copy, less than twice the face cascade's 20-pixel
// window; at those sizes the cascade moves its window two pixels at a time, so
// it hits such a face only a few times, often too few to count. On a copy twice
// as large the window moves pixel by pixel over that face, which then gathers
// several times as many hits. The retry looks for no face smaller than the
// working copy could hold, and takes one only when both its eyes are found
// where eyes belong (see FindHeadArea).
constexpr int kHeadRetrySide = 2 * kHeadSearchSide;

// Messages of the search, all shown with the caption kHeadErrorCaption.
inline const QString kHeadErrorCaption = QStringLiteral("Error");
inline const QString kHeadLoadErrorText = QStringLiteral("Error loading file");
inline const QString kHeadParametersErrorText = QStringLiteral("Error setting face detection parameters!");
inline const QString kHeadNotFoundText =
    QStringLiteral("Невозможно определить черты лица. Установите рамку кадрирования самостоятельно. ");

// A found area may reach this far outside the photo (as a fraction of its own
// width or height) and is then clamped to the photo's edge: that much is the
// margin around the head and the spread of the detection. Further out, an area
// measured from the face box alone is refused (a head cut by the edge, or a
// wrong finding). An area measured from both eyes is trusted more: as long as
// its bottom (the chin) lies inside, it is clamped to the photo however far its
// top or sides reach out, since tight school portraits cut the hair.
constexpr double kHeadAreaOvershoot = 0.05;

// The size of the working copy of a width x height photo: the longer side
// `side` (kHeadSearchSide, or kHeadRetrySide for the retry's copy), the other
// one in proportion, cut toward zero. Empty when a side comes out 0 (a photo
// more than `side` times wider than high, or higher than wide) or the photo is
// empty.
QSize HeadSearchSize(int width, int height, int side = kHeadSearchSide);

// The working copy: the photo shrunk (or enlarged) with a filter to
// HeadSearchSize. Empty when that size is empty.
TBitmap32 MakeHeadSearchCopy(const TBitmap32& photo, int side = kHeadSearchSide);

// The JPEG decode scale (scale index of LoadImageFile: 0..3 for 1/1..1/8) that
// is enough for a head search on a width x height JPEG: the smallest picture
// still at least twice the working copy on each side, so the shrink to it
// still averages. A 12-megapixel photo decodes at 1/8 (the entropy decoding
// still reads every block, so that is about a third of the whole decode's time)
// and gives the same head area within a pixel of the working copy.
int HeadSearchJpegScale(int width, int height);

// The outcome of one search.
struct THeadSearch {
  // A head area was found; `rect` holds it, inside the photo, Left < Right and
  // Top < Bottom.
  bool found = false;
  // `rect` holds what the face layer's points gave: the area found, or, when it
  // was refused for lying outside the photo, the values as computed.
  bool computed = false;
  TFloatRect rect{-1, -1, -1, -1};
  // The text of the message box this search shows (caption kHeadErrorCaption),
  // empty for none. Without `silent` every failure except an unusable picture
  // has one; with it only a picture the face layer could not load.
  QString error;
};

// The head area from the face layer's points, in pixels of a `work`-sized
// working copy: the left and right limits, the top of the head and the bottom
// below the chin, as fractions. Found when it is a proper rectangle (Left <
// Right, Top < Bottom) that lies inside the copy, up to kHeadAreaOvershoot, and
// then clamped into 0..1; with `eyesPaired` (the area was measured from both
// eyes) the top and the sides may reach out any distance, only the bottom is
// held to the overshoot. Otherwise refused with the computed values kept.
// Nothing is computed for an empty `work`.
THeadSearch HeadAreaFromPoints(int left, int top, int right, int bottom, QSize work, bool silent,
                               bool eyesPaired = false);

// Searches the head area of `photo` (its alpha is ignored): on the working copy,
// and when that shows no face at all, again on the kHeadRetrySide copy. A face
// found there is measured on the working copy, as the first look measures the
// faces it finds, so that a head comes out the same size whichever look found
// it; only when the working copy does not show both its eyes is it measured on
// the larger copy. Safe to call from several threads at
// once, with the same or different photos; it shows nothing and touches no
// state but the face layer's, whose settings on the calling thread it leaves as
// the working copy's search set them (threshold 1, no rotations, no smallest
// face). Not found, without a message, when the face layer is not initialised
// (it found no cascades at start) and when the photo is empty or too narrow for
// a working copy.
THeadSearch FindHeadArea(const TBitmap32& photo, bool silent);

// FindHeadArea without messages, in the form the photo import takes it.
THeadFinding FindHeadForImport(const TBitmap32& photo);

// The detection as the windows run it, on the GUI thread: false at once, with no
// message, when `faceLibraryReady` is false (FSDK_Initialize failed or was not
// called), when no project is open or when the bitmap has no rows; otherwise
// FindHeadArea, whose message (if any) goes to the user through Ui(). `rect`
// receives the computed area (THeadSearch::computed) and is left alone
// otherwise. True when a head area was found.
bool DetectFace(const TBitmap32& bitmap, TFloatRect& rect, bool silent, bool faceLibraryReady);

// ---- The manual dialog's pixel work ------------------------------------------------

// The table that dims the photo outside the head ellipse to about three
// quarters of its brightness (levels 0, 128, 255 to 0..191 on three channels).
TTWLUT HeadDarkeningTable();

// The box of the ellipse in pixels of the view's buffer: `shown` is where the
// view shows the photo; with a defined head area the box is the area's part of
// it (rounded half to even), otherwise all of it.
QRect HeadEllipseBox(const QRect& shown, const TFloatRect& head, bool headDefined);

// Dims every pixel of `buffer` outside the ellipse of `box` (a QRect whose
// right() and bottom() are the box's Right and Bottom) through `table`, alpha
// kept. Rows through the ellipse keep a span around its centre column; every
// other row is dimmed whole. Spans are cut to the buffer, so an ellipse reaching
// past any edge, or lying wholly outside, is safe.
void DarkenOutsideEllipse(TBitmap32& buffer, const QRect& box, const TTWLUT& table);

// Draws the ellipse of `box` and a cross through its centre (a line across the
// whole buffer at the centre row and one down it at the centre column), stippled
// four white pixels, four grey. Nothing when the ellipse is a single point.
void DrawHeadEllipseMarks(TBitmap32& buffer, const QRect& box);

// The band's new place while the user drags it (edges in photo pixels, Right and
// Bottom included, so QRect::right() and bottom()), kept on a width x height
// photo: an edge dragged past the photo stops at it, and the band keeps at
// least 15 pixels (fewer on a photo smaller than that) from that edge. The
// result always lies within the photo. `width` and `height` must be positive.
QRect ClampHeadBand(const QRect& band, int width, int height);

// The head area of a band on a width x height photo: (Left / width,
// Top / height, Right / width, Bottom / height).
TFloatRect HeadRectOfBand(const QRect& band, int width, int height);
