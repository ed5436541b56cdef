#pragma once
// Keeping a portrait fitted when its frame changes, and the crop it gets
// before the user frames it. Every frame says where the face belongs in its
// picture: a face scale (the head fills kHeadShareOfCrop x Scale of the
// picture's height) and a horizontal and vertical shift X and Y, in halves of
// the picture's width and height (-1..1): the face's centre lies X halves of
// the width left of the picture's centre and Y halves of the height below it
// (y down; put the other way, the picture's centre lies X halves right of the
// face and Y halves above it). A frame with a border sets the face in its
// window this way: the shipped frames' placement is their window's (Scale the
// window's share of the picture's height, X and Y its centre's shift). A crop
// made for one frame is carried over to another by scaling it about its
// centre by the ratio of the two face scales and moving it so that the face
// lands where the new frame wants it.

#include <QPoint>
#include <QSize>

#include "core/frames/frame_window.h"
#include "core/geometry/geometry.h"

// A frame's face placement: its face scale and its horizontal and vertical
// face shift (the shift as above: X leftwards, Y downwards).
struct TFacePlacement {
  double Scale = 0;
  double X = 0;
  double Y = 0;
};

// Refits the crop (leftTop, rightBottom; photo pixels) made for a frame placed
// like `from` to a frame placed like `to`. With the crop's centre (cx, cy),
// width W and height H, q = from.Scale / to.Scale, W' = W q and H' = H q:
//   dx = to.X W' / 2 - from.X W / 2,  dy = to.Y H' / 2 - from.Y H / 2,
//   left = cx - W'/2 + dx, right = cx + W'/2 + dx,
//   top = cy - H'/2 - dy,  bottom = cy + H'/2 - dy,
// each rounded half to even. `aspect` is that (width / height) of the
// vignette the crop is drawn into, 0 when not known: on one of 4 : 5 the
// refitted crop is then given the proportion a project file keeps
// (FitCropProportion), so that it reads back as it was stored. Returns false
// and leaves the crop unchanged when the crop is not set (it has no area,
// CropHasArea), when either face scale is not a positive number, when a shift
// is not finite, or when the new crop would not fit the range of pixel
// coordinates.
bool RefitCrop(QPoint& leftTop, QPoint& rightBottom, const TFacePlacement& from, const TFacePlacement& to,
               double aspect = 0);

// The proportion every crop read from a project file is given: unless its
// width dx and height dy are exactly 4 : 5 (dx * 5 = dy * 4), it gets the
// height that belongs to its width about its vertical centre c = (top +
// bottom) / 2 (cut toward zero): top = c - h and bottom = c + h with h =
// Round(dx / 0.8 / 2); left and right stay. A crop never set (all zero)
// stays, and so does any crop this gave once (but at the int32 limits, where
// the edges are clamped).
void FitCropProportion(QPoint& leftTop, QPoint& rightBottom);

// A crop to be stored for a vignette of `aspect` (width / height, 0 when not
// known): on one of 4 : 5 it is given the proportion a project file keeps
// (FitCropProportion), so that it reads back as it was stored, and the result
// is true (also when the crop had that proportion already); on any other it
// stays as it is and the result is false.
bool FitCropForVignette(QPoint& leftTop, QPoint& rightBottom, double aspect);

// The share of a crop's height that a head area fills on a frame of face
// scale 1 without shift: a school portrait shows the head, from the top of
// the hair to the chin, at about three fifths of the picture's height.
inline constexpr double kHeadShareOfCrop = 0.6;

// A whole upright head area as the face search measures it, from the top of
// the hair to below the chin and from the hair on one side to the hair on the
// other, is this many times as high as it is wide. A head area cut by the
// photo's top edge is taken back to this proportion, so that a portrait whose
// hair the photo cuts is framed from its whole head, like its classmates.
inline constexpr double kHeadHeightPerWidth = 3.565 / 3.4;

// The placement of a frame that says nothing of the face (older frame files,
// frames outside the catalogue): the face as it is, centred.
inline constexpr TFacePlacement kNeutralFacePlacement{1, 0, 0};

// The crop a portrait gets before the user frames it: the head area (`head`,
// fractions 0..1 of the photo; null or not a proper area: none) put where a
// frame of `aspect` (width / height) placed like `placement` wants the face,
// with the meaning RefitCrop gives the placement:
//   height H = head height / (kHeadShareOfCrop x Scale), width W = H x aspect,
//   the head's centre at (cx - X W / 2, cy + Y H / 2) of the crop's centre
//   (cx, cy), in photo pixels (y down).
// A head area whose top lies on the photo's top edge (and whose sides lie
// inside) is measured as the whole head would be (kHeadHeightPerWidth).
// Only what shows through the frame's window (`window`, fractions of the
// crop; FrameWindow) must lie inside the photo: what lies under the frame's
// opaque border never shows, so the crop may reach past the photo there (the
// vignette draws it black, and the border covers it). So the head keeps the
// size and the place the frame wants wherever the photo holds the window: a
// window larger than the photo shrinks the crop about the head's centre to
// the largest whose window the photo holds, and a window reaching past the
// photo moves the crop until its window lies inside (to whole pixels, rounded
// outwards). A window that is not a proper part of the crop counts as the
// whole crop, which then lies inside the photo as before. Without a head
// area: the largest rectangle of the aspect centred on the photo, all of it
// inside. A placement whose scale is not positive counts as neutral. On a
// frame of 4 : 5 the crop is 4k x 5k pixels (4 x 5 at least, wherever the
// photo holds that much of the window), so that reading it back keeps it as
// it is. False, with the crop unchanged, for an empty photo or an aspect that
// is not a positive number.
bool DefaultCrop(QSize photo, const TFloatRect* head, double aspect, const TFacePlacement& placement,
                 const TFrameWindow& window, QPoint& leftTop, QPoint& rightBottom);

// The aspect (width / height) of a crop drawn into a vignette of widthMm x
// heightMm, or, when that size is not set, into a frame picture of frameW x
// frameH pixels; 0 when neither is known.
double CropAspect(double widthMm, double heightMm, int frameW, int frameH);

// Whether a crop has an area to draw (a positive width and height). This is
// what "the crop is set" means everywhere: a crop without an area is drawn
// from the head, as one never set (all zero) is.
inline bool CropHasArea(const QPoint& leftTop, const QPoint& rightBottom) {
  return rightBottom.x() > leftTop.x() && rightBottom.y() > leftTop.y();
}
