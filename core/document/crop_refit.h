#pragma once
// Keeping a portrait fitted when its frame changes. Every frame says where the
// face belongs in it: a face scale (the share of the frame the face fills) and
// a horizontal and vertical shift of the face from the frame's centre, in
// halves of the frame's width and height (-1..1, y upwards). A crop made for
// one frame is carried over to another by scaling it about its centre by the
// ratio of the two face scales and moving it so that the face lands where the
// new frame wants it.

#include <QPoint>

// A frame's face placement: its face scale and its horizontal and vertical
// face shift.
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
// each rounded half to even. Returns false and leaves the crop unchanged when
// the crop is not set (all four coordinates 0), when either face scale is not
// a positive number, when a shift is not finite, or when the new crop would
// not fit the range of pixel coordinates.
bool RefitCrop(QPoint& leftTop, QPoint& rightBottom, const TFacePlacement& from, const TFacePlacement& to);
