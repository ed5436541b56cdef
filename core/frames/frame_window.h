#pragma once
// The window of a frame: the part of its picture through which the photo
// shows. The vignette draws the cropped photo, then the frame picture over it,
// then cuts its outline by the mask; so a photo pixel can show only where the
// picture is not opaque (alpha below 255) and the mask does not cut it away
// (below 255). What lies under the opaque border never shows: the crop that
// is drawn may reach past the photo there without anything black showing.

#include "core/base/bitmap32.h"
#include "core/frames/frame_mask.h"

// The box around every pixel through which the photo shows, as fractions of
// the picture's width and height (0..1, y down; Right and Bottom are the far
// edges of the last pixels, so a picture the photo shows through everywhere
// gives 0, 0, 1, 1).
struct TFrameWindow {
  double Left = 0;
  double Top = 0;
  double Right = 1;
  double Bottom = 1;
  bool operator==(const TFrameWindow&) const = default;
};

// The window of a frame that shows the photo through all of its picture (and
// of one whose picture shows it nowhere, which leaves nothing to keep inside).
inline constexpr TFrameWindow kWholeFrameWindow{};

// The window of a frame picture and its mask (a mask of another size cuts
// nothing, as the vignette ignores it). kWholeFrameWindow for an empty picture
// and for one that shows the photo nowhere.
TFrameWindow FrameWindow(const TBitmap32& picture, const TMask8& mask);
