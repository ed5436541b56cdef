#pragma once
// The pictures the framing view is made of, built without widgets: the
// person's photo decoded only as finely as the view shows it, the frame
// layer's picture (the frame at one fifth of its size through the person's
// colour tables, cut by its mask) and the caption preview.

#include <QByteArray>
#include <QSize>

#include "core/base/bitmap32.h"

class TalbPerson;
class TAlboFrame;

// A person's photo as the framing view holds it: turned as shown, maybe at a
// reduced resolution. Kx and Ky are its pixels per photo pixel; layers are
// placed in its pixels, the person's crop is kept in photo pixels.
struct TFramingPhoto {
  TBitmap32 Bitmap;
  QSize FullSize;  // the photo's own size, turned
  double Kx = 1;
  double Ky = 1;

  // What the picture was decoded from (JPEG photos only): the bytes (shared,
  // so they cannot be replaced unnoticed) and the quarter turns.
  QByteArray Source;
  int Angle = -1;

  bool Empty() const { return Bitmap.Empty(); }
  void Clear() { *this = TFramingPhoto(); }
};

// The photo's own size as shown (after its quarter turns), read from the
// JPEG header without decoding. False when it is not known that way (a photo
// kept as a file, a damaged header).
bool FramingPhotoSize(const TalbPerson& p, QSize& size);

// Whether `photo` was decoded from p's photo as it is now (same bytes, same
// turns) at `minScale` of its resolution or finer. Its Bitmap is not looked
// at: a holder may have moved the picture elsewhere.
bool FramingPhotoCurrent(const TalbPerson& p, double minScale, const TFramingPhoto& photo);

// Decodes p's photo at no less than `minScale` (0..1) of its resolution into
// `photo`. A photo that cannot be had (no picture, a missing file, a broken
// JPEG) gives false and an empty `photo`; nothing is thrown.
bool LoadFramingPhoto(TalbPerson& p, double minScale, TFramingPhoto& photo);

// The frame layer's picture from the fifth-size frame `small`: its picture
// through p's colour tables, alpha limited by the mask (where the frame has a
// mask of its size), in blend mode; `maskBmp` the mask as a grey picture
// (empty when the frame has none).
void BuildFrameLayerPicture(const TAlboFrame& small, const TalbPerson& p, TBitmap32& picture, TBitmap32& maskBmp);

// The caption preview: p's caption rendered with its own style, angle and arc
// at `quality` times the frame picture's resolution (CaptionPreviewDpi), then
// shrunk by `quality` with the linear resampler. `framePictureWidth` is the
// frame layer picture's width, `frameWidthMm` the frame width of p's level.
// False, with `out` emptied, when there is no resolution to render at (a
// frame without width) or the rendering fails.
bool RenderCaptionPreview(TalbPerson& p, int framePictureWidth, double frameWidthMm, int quality, TBitmap32& out);

// The two slow parts of showing a person, made at once on two cores: the
// photo at `minScale` (when `decode`) and the caption preview (when
// `caption`; see RenderCaptionPreview for the other arguments). Neither
// throws; what could not be made is reported false.
struct TFramingLoad {
  TFramingPhoto Photo;
  bool PhotoLoaded = false;
  TBitmap32 Caption;
  bool CaptionMade = false;
};
void LoadPhotoAndCaption(TalbPerson& p, double minScale, bool decode, bool caption, int framePictureWidth,
                         double frameWidthMm, int quality, TFramingLoad& out);
