/*
 * Produces the pictures the framing view shows, none of them tied to widgets: the person's photo
 * decoded at a reduced resolution, the frame layer picture coloured by the person's tables and cut
 * by its mask, and the caption preview. A check tells whether a held decode still matches the
 * person. LoadPhotoAndCaption runs the photo decode and the caption render side by side and
 * reports each result through a flag rather than an exception.
 */
#include "mainwindow/tabs/framing/framing_scene.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/base/parallel.h"
#include "core/document/person.h"
#include "core/filters/filters.h"
#include "core/frames/albo_frame.h"
#include "core/frames/frame_mask.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"
#include "mainwindow/tabs/framing/framing_geometry.h"

bool FramingPhotoSize(const TalbPerson& p, QSize& size) {
  int w = 0, h = 0;
  if (p.JPEGBuf.isEmpty() || !ReadJPEGSize(p.JPEGBuf, w, h) || w <= 0 || h <= 0) return false;
  // An odd number of quarter turns swaps width and height.
  if (p.AngleOfSrcFile() & 1) std::swap(w, h);
  size = QSize(w, h);
  return true;
}

bool FramingPhotoCurrent(const TalbPerson& p, double minScale, const TFramingPhoto& photo) {
  if (photo.Source.isEmpty()) return false;
  // The data pointer and size must both match, so the held bytes must be the person's own buffer,
  // not merely equal bytes.
  if (photo.Source.constData() != p.JPEGBuf.constData() || photo.Source.size() != p.JPEGBuf.size()) return false;
  if (photo.Angle != p.AngleOfSrcFile()) return false;
  const double need = std::min(minScale, 1.0);
  // The decode counts as current when it is at least as fine as asked (capped at full resolution,
  // with a small tolerance) or at full resolution in both directions.
  return std::min(photo.Kx, photo.Ky) >= need - 1e-9 || (photo.Kx >= 1 && photo.Ky >= 1);
}

bool LoadFramingPhoto(TalbPerson& p, double minScale, TFramingPhoto& photo) {
  // The photo is cleared first so every false return leaves it empty.
  photo.Clear();
  TBitmap32 bmp;
  double sx = 1, sy = 1;
  try {
    if (!p.GetBitmapAtLeast(bmp, std::clamp(minScale, 0.0, 1.0), sx, sy) || bmp.Empty()) return false;
  } catch (const std::exception&) {
    return false;  // a missing or unreadable photo shows nothing
  }
  photo.Bitmap = std::move(bmp);
  photo.Kx = sx > 0 ? sx : 1;
  photo.Ky = sy > 0 ? sy : 1;
  // FullSize falls back to the decoded picture's size when the person has no stored size.
  photo.FullSize = p.BitmapWidth > 0 && p.BitmapHeight > 0 ? QSize(p.BitmapWidth, p.BitmapHeight)
                                                           : QSize(photo.Bitmap.Width(), photo.Bitmap.Height());
  photo.Source = p.JPEGBuf;
  photo.Angle = p.AngleOfSrcFile();
  return true;
}

void BuildFrameLayerPicture(const TAlboFrame& small, const TalbPerson& p, TBitmap32& picture, TBitmap32& maskBmp) {
  picture = small.Frame;
  if (!picture.Empty()) ApplyRGBLUTs(&picture, &picture, p.RLut(), p.GLut(), p.BLut());
  picture.DrawMode = TDrawMode::dmBlend;
  picture.MasterAlpha = 255;
  // Without a mask the picture keeps its own alpha and the grey mask is emptied.
  if (small.MaskBMP.Empty()) {
    maskBmp.Delete();
    return;
  }
  ApplyMaskToAlpha(picture, small.MaskBMP, 0);
  MaskToBitmap(small.MaskBMP, maskBmp);
}

bool RenderCaptionPreview(TalbPerson& p, int framePictureWidth, double frameWidthMm, int quality, TBitmap32& out) {
  // Example: quality 2 renders at twice the preview resolution, and the result is then shrunk by 2
  // to the preview size.
  const int f = std::max(quality, 1);
  const int dpi = CaptionPreviewDpi(framePictureWidth, frameWidthMm, f);
  if (dpi <= 0) {
    out.Delete();
    return false;
  }
  TBitmap32 rendering;
  p.MakeText(dpi, false, p.EFont, 1.0, 0, 0, 0, &rendering);
  const int w = rendering.Width() / f, h = rendering.Height() / f;
  if (!out.SetSize(std::max(w, 0), std::max(h, 0))) {
    out.Delete();
    return false;
  }
  out.Resampler = TResamplerKind::rkLinear;
  out.DrawMode = TDrawMode::dmBlend;
  if (w > 0 && h > 0) {
    // The rendering is drawn in opaque mode rather than blended onto the new picture.
    rendering.DrawMode = TDrawMode::dmOpaque;
    StretchDraw(out, out.BoundsRect(), rendering, rendering.BoundsRect(), TResamplerKind::rkLinear);
  }
  return true;
}

void LoadPhotoAndCaption(TalbPerson& p, double minScale, bool decode, bool caption, int framePictureWidth,
                         double frameWidthMm, int quality, TFramingLoad& out) {
  // The decode writes only the person's photo fields, the caption reads only
  // its text and style: the two may run side by side.
  ParallelFor(2, 1, [&](int begin, int end) {
    // Item 0 decodes and item 1 renders, each writing its own fields of out; an exception leaves
    // that item's flag false.
    for (int k = begin; k < end; ++k) {
      try {
        if (k == 0 && decode) out.PhotoLoaded = LoadFramingPhoto(p, minScale, out.Photo);
        if (k == 1 && caption)
          out.CaptionMade = RenderCaptionPreview(p, framePictureWidth, frameWidthMm, quality, out.Caption);
      } catch (const std::exception&) {
        // Reported as not made.
      }
    }
  });
}
