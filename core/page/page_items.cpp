/*
 * Builds page content in pixels: the background from the project's ground settings and JPEG
 * buffer, and layers for graphics, texts and ready-made pictures. For the background,
 * DecodePageGround picks the coarsest JPEG decode that the drawing style allows. DrawDecodedGround
 * then paints white, the chosen style and the colour tables, and DrawGround runs the two in turn.
 * Failures while decoding or making layer pictures are caught and turned into reason texts by
 * PageErrorText.
 */
#include "core/page/page_items.h"

#include <QRect>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/filters/filters.h"
#include "core/frames/frame_draw.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/resample.h"

namespace {

// Corrections that are all zero mean the tables change nothing, so applying them is skipped.
bool IdentityCorrection(const TColorCorrected& c) {
  return c.RCorr() == 0 && c.GCorr() == 0 && c.BCorr() == 0 && c.Bright() == 0;
}

void ApplyTables(TBitmap32& bmp, const TColorCorrected& c) {
  // The tables are applied in place: source and destination are the same bitmap.
  if (!IdentityCorrection(c)) ApplyRGBLUTs(&bmp, &bmp, c.RLut(), c.GLut(), c.BLut());
}

// The background picture, decoded at least `minScale` of its size (JPEG
// decodes a reduced picture when that is enough).
bool DecodeGround(const TalbProject& project, TBitmap32& dst, double minScale) {
  // Without a JPEG buffer there is no picture: false, and `dst` is not touched.
  if (project.GroundJPEGBuf.isEmpty()) return false;
  int index = 0, w = 0, h = 0;
  // A minScale of 1 or more keeps index 0. Only a smaller scale asks the codec for the reduced
  // decode that still covers ceil(w*s) x ceil(h*s).
  if (minScale < 1.0 && ReadJPEGSize(project.GroundJPEGBuf, w, h) && w > 0 && h > 0) {
    // A negative scale is treated as 0.
    const double s = std::max(minScale, 0.0);
    index = JPEGScaleIndexFor(w, h, static_cast<int>(std::ceil(w * s)), static_cast<int>(std::ceil(h * s)));
  }
  return project.GetGround(dst, index);
}

}  // namespace

QString PageErrorText(const std::exception& e) {
  // Out of memory gets its own message; any other exception passes its what() text on, read as
  // UTF-8.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("Недостаточно памяти.");
  return QString::fromUtf8(e.what());
}

bool DecodePageGround(const TalbProject& project, int W, int H, TBitmap32& ground, QString* error) {
  ground.Delete();
  const int style = project.GroundDrawStyle;
  // Styles outside 0..3, the plain colour 4 among them, need no picture: the result is true with
  // `ground` left empty.
  if (style < 0 || style > 3) return true;
  // Tiled and centred pictures are drawn pixel for pixel; stretched and
  // filled ones need no more pixels than the page has.
  try {
    double minScale = 1.0;
    // Example: a 2000x1500 picture on a 1000x1000 page gives max(0.5, 0.667) = 0.667, so a decode
    // of at least 1334x1000. Tiled and centred styles keep 1.0.
    if ((style == 2 || style == 3) && !project.GroundJPEGBuf.isEmpty()) {
      int w = 0, h = 0;
      if (ReadJPEGSize(project.GroundJPEGBuf, w, h) && w > 0 && h > 0)
        minScale = std::max(double(W) / w, double(H) / h);
    }
    // Its result is not used; a `ground` left empty is what DrawDecodedGround treats as no
    // picture.
    DecodeGround(project, ground, minScale);
  } catch (const std::exception& e) {
    ground.Delete();
    if (error) *error = PageErrorText(e);
    return false;
  }
  return true;
}

void DrawDecodedGround(const TalbProject& project, TBitmap32& page, TBitmap32& s, bool decoded, TResamplerKind kind) {
  // White first, so every early return below still leaves the page in a known state.
  page.Clear(0xFFFFFFFF);
  const int W = page.Width(), H = page.Height();
  const int style = project.GroundDrawStyle;
  if (style == 4) {
    page.Clear(WinColorToColor32(project.GroundColor));
    return;
  }
  // A picture that failed to decode leaves the page white.
  if (style < 0 || style > 3 || !decoded) return;
  if (s.Width() < 1 || s.Height() < 1) {
    // Style 3 without a picture stays white; tile, centre and stretch get the see-through grey.
    if (style != 3) page.Clear(kGroundMissingColor);
    return;
  }
  // Opaque mode makes the picture's pixels replace the white rather than blend with it.
  s.DrawMode = TDrawMode::dmOpaque;
  const int sw = s.Width(), sh = s.Height();
  switch (style) {
    case 0: {
      // One band of tiles across the page, then that band copied downwards.
      for (int x = 0; x < W; x += sw) page.Draw(x, 0, s);
      // Example: a 300-pixel-high tile on a 1000-pixel page copies rows 300..999 from row y % 300.
      // A tile taller than the page makes the band H, so nothing is copied.
      const int band = std::min(sh, H);
      for (int y = band; y < H; ++y) {
        const TColor32* from = page.ScanLine(y % band);
        std::copy(from, from + W, page.ScanLine(y));
      }
      break;
    }
    case 1:
      // Integer halves; a picture larger than the page gets negative offsets and is cut on every
      // side.
      page.Draw((W - sw) / 2, (H - sh) / 2, s);
      break;
    case 2:
      StretchDraw(page, page.BoundsRect(), s, s.BoundsRect(), kind);
      break;
    default: {
      // Cover the page; the source is cut evenly on the sides that stick out.
      QRect src;
      // The page is relatively wider: the full source width is used and the height trimmed.
      // Example: a 1000x500 page and an 800x800 picture keep 400 rows, t = 200 and b = 600.
      if (double(W) / H >= double(sw) / sh) {
        const int t = Round(sh - double(sw) * H / W) / 2;
        const int b = Round(sh + double(sw) * H / W) / 2;
        src = QRect(0, t, sw, b - t);
      } else {
        const int l = Round(sw - double(sh) * W / H) / 2;
        const int r = Round(sw + double(sh) * W / H) / 2;
        src = QRect(l, 0, r - l, sh);
      }
      // Rounding on a tiny source can leave an empty rectangle, which is not drawn.
      if (!src.isEmpty()) StretchDraw(page, page.BoundsRect(), s, src, kind);
      break;
    }
  }
  // The tables go over the whole drawn page. The plain colour and the missing-picture cases
  // returned earlier and are not corrected.
  ApplyTables(page, project);
}

bool DrawGround(const TalbProject& project, TBitmap32& page, TResamplerKind kind, QString* error) {
  TBitmap32 s;
  // Whatever the decode gives is drawn, and its outcome is also the result.
  const bool decoded = DecodePageGround(project, page.Width(), page.Height(), s, error);
  DrawDecodedGround(project, page, s, decoded, kind);
  return decoded;
}

TPageLayer MakeGraphLayer(const TalbImage& graphic, int pageW, int pageH, TResamplerKind kind) {
  TPageLayer layer;
  // A Width of 1 covers half the page width, and likewise for Height.
  layer.Size = QSizeF(graphic.Width * pageW / 2, graphic.Height * pageH / 2);
  layer.Centre = PageCentrePx(graphic.X, graphic.Y, pageW, pageH);
  layer.Angle = graphic.Angle();
  layer.Opacity = graphic.Transparent;
  const int w = Round(layer.Size.width()), h = Round(layer.Size.height());
  // A layer without a picture still keeps its centre, angle and opacity, so it holds its place.
  if (w <= 0 || h <= 0 || graphic.OrigBMP.Empty()) return layer;  // nothing to show
  try {
    TBitmap32 picture;
    if (!picture.SetSize(w, h)) throw std::bad_alloc();
    // Transparent white, so whatever the blended stretch leaves uncovered stays see-through.
    picture.Clear(0x00FFFFFF);
    StretchDrawAs(picture, picture.BoundsRect(), graphic.OrigBMP, kind, TDrawMode::dmBlend);
    ApplyTables(picture, graphic);
    // The layer's own resampler is used when it is later turned and placed.
    picture.Resampler = kind;
    layer.Picture = std::move(picture);
  } catch (const std::exception& e) {
    // A half-made picture is dropped, so the error layer stays empty.
    layer.Picture.Delete();
    layer.Error = PageErrorText(e);
  }
  return layer;
}

TPageLayer PictureLayer(const TBitmap32& picture, QPointF centre, int angle, uint8_t opacity) {
  TPageLayer layer;
  layer.Centre = centre;
  layer.Angle = angle;
  layer.Opacity = opacity;
  try {
    layer.Picture = picture;
  } catch (const std::exception& e) {
    layer.Error = PageErrorText(e);
  }
  // The size is read after the copy, so a failed copy gives a 0x0 layer.
  layer.Size = QSizeF(layer.Picture.Width(), layer.Picture.Height());
  return layer;
}

TPageLayer TextLayerOf(const TalbText& text, const TBitmap32& picture, int pageW, int pageH) {
  return PictureLayer(picture, PageCentrePx(text.X, text.Y, pageW, pageH), text.Angle(), text.Transparent);
}

TPageLayer MakeTextLayer(const TalbText& text, int dpi, int pageW, int pageH, bool noEffects) {
  // A text without lines keeps the picture it had.
  if (text.Text.isEmpty()) return TextLayerOf(text, text.ReadyBMP, pageW, pageH);
  TBitmap32 picture;
  QString error;
  try {
    TEFont font = text.EFont;
    // The font is a copy, so the text's own shadow and glow settings stay as they are.
    if (noEffects) font.Shadow = font.Glow = false;
    RenderTextLayerPicture(picture, text.Text, font, text.TextArc, dpi);
  } catch (const std::exception& e) {
    picture.Delete();
    error = PageErrorText(e);
  }
  // The placement is built around an empty bitmap and the rendered picture is moved in after, so
  // PictureLayer makes no copy of it.
  TPageLayer layer = TextLayerOf(text, TBitmap32(), pageW, pageH);
  layer.Picture = std::move(picture);
  layer.Size = QSizeF(layer.Picture.Width(), layer.Picture.Height());
  layer.Error = error;
  return layer;
}
