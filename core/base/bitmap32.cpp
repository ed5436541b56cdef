/*
 * Pixel storage, sizing, clipped drawing, exact quarter turns and QImage conversion for TBitmap32.
 * Allocate sets width, height and the pixel vector together, and the rotations swap them together,
 * so the vector always holds width times height words. Drawing and copying clip the requested
 * rectangles against both bitmaps before touching rows through ScanLine. Blending goes pixel by
 * pixel through BlendPixel, using the source's DrawMode and MasterAlpha.
 */
#include "core/base/bitmap32.h"

#include <algorithm>
#include <new>

TResamplerKind ResamplerFromCode(int code) {
  // Codes 0 to 4 map one to one onto the enum; anything else, such as -1 or 7, gives nearest.
  if (code < 0 || code > 4) return TResamplerKind::rkNearest;
  return static_cast<TResamplerKind>(code);
}

bool BitmapSizeAllowed(int64_t width, int64_t height) {
  if (width < 0 || height < 0) return false;
  if (width > kMaxBitmapSide || height > kMaxBitmapSide) return false;
  // Each side is capped before multiplying, so the 64-bit product cannot overflow: 20000 by 20000
  // is exactly 400 million and passes, while 20001 by 20000 fails.
  return width * height <= kMaxBitmapPixels;
}

TBitmap32::TBitmap32(int width, int height) {
  // A refused size becomes an exception, so a constructed bitmap always has the size asked for.
  if (!SetSize(width, height)) throw std::bad_alloc();
}

bool TBitmap32::SetSize(int width, int height) { return Allocate(width, height, true); }

bool TBitmap32::SetSizeForOverwrite(int width, int height) { return Allocate(width, height, false); }

bool TBitmap32::Allocate(int width, int height, bool zero) {
  if (!BitmapSizeAllowed(width, height)) {
    // A refused size frees the memory and leaves width, height and vector all zero.
    fWidth = fHeight = 0;
    fBits.clear();
    fBits.shrink_to_fit();
    return false;
  }
  // A zero side zeroes both, so 0 by 500 becomes 0 by 0 and Width, Height and Empty agree.
  if (width == 0 || height == 0) width = height = 0;
  fWidth = width;
  fHeight = height;
  const size_t n = static_cast<size_t>(width) * height;
  // With an unchanged pixel count the buffer is reused, so SetSizeForOverwrite then keeps the old
  // pixel values.
  if (fBits.size() != n) {
    // A fresh buffer rather than resize(): no copy of the old pixels.
    decltype(fBits) fresh(n);
    fBits.swap(fresh);
  }
  // Zeroing must be explicit because the allocator leaves new elements uninitialised.
  if (zero) std::fill(fBits.begin(), fBits.end(), 0u);
  return true;
}

TColor32 TBitmap32::PixelS(int x, int y) const {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
  return Pixel(x, y);
}

void TBitmap32::SetPixelS(int x, int y, TColor32 c) {
  if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return;
  SetPixel(x, y, c);
}

void TBitmap32::Clear(TColor32 c) { std::fill(fBits.begin(), fBits.end(), c); }

void TBitmap32::FillRect(const QRect& r, TColor32 c) {
  const QRect clip = r.intersected(BoundsRect());
  if (clip.isEmpty()) return;
  for (int y = clip.top(); y <= clip.bottom(); ++y) {
    TColor32* row = ScanLine(y);
    // QRect's right() is inclusive, hence the plus one.
    std::fill(row + clip.left(), row + clip.right() + 1, c);
  }
}

void TBitmap32::SetAlpha(uint8_t alpha) {
  for (TColor32& p : fBits) p = (p & 0x00FFFFFFu) | (TColor32(alpha) << 24);
}

TColor32 BlendPixel(TColor32 src, TColor32 dst, uint8_t masterAlpha) {
  // Work in 0..255*255 fixed point; divisions are rounded.
  const uint32_t sa = (AlphaOf(src) * masterAlpha + 127) / 255;
  if (sa == 0) return dst;
  if (sa == 255) return src | 0xFF000000u;
  const uint32_t da = AlphaOf(dst);
  // With sa 100 over an opaque destination, dw = (255 * 155 + 127) / 255 = 155, so oa is 255.
  const uint32_t dw = (da * (255 - sa) + 127) / 255;  // destination weight
  const uint32_t oa = sa + dw;
  if (oa == 0) return 0;
  // Each channel is the alpha-weighted average of source and destination, rounded by adding half
  // the divisor. Dividing by oa yields straight, not premultiplied, colour.
  auto mix = [&](uint32_t s, uint32_t d) { return (s * sa + d * dw + oa / 2) / oa; };
  return Color32(static_cast<uint8_t>(mix(RedOf(src), RedOf(dst))), static_cast<uint8_t>(mix(GreenOf(src), GreenOf(dst))),
                 static_cast<uint8_t>(mix(BlueOf(src), BlueOf(dst))), static_cast<uint8_t>(oa));
}

void TBitmap32::Draw(int dstX, int dstY, const TBitmap32& src) { Draw(dstX, dstY, src.BoundsRect(), src); }

void TBitmap32::Draw(int dstX, int dstY, const QRect& srcRect, const TBitmap32& src) {
  QRect s = srcRect.intersected(src.BoundsRect());
  if (s.isEmpty() || Empty()) return;
  // Shift the destination with the clipped source, then clip to this bitmap.
  dstX += s.left() - srcRect.left();
  dstY += s.top() - srcRect.top();
  QRect d(dstX, dstY, s.width(), s.height());
  const QRect dc = d.intersected(BoundsRect());
  if (dc.isEmpty()) return;
  // Clipping to this bitmap moves the destination corner too, so the source rectangle shifts by
  // the same amount and takes the destination's size, keeping both aligned pixel for pixel.
  s.translate(dc.left() - d.left(), dc.top() - d.top());
  s.setSize(dc.size());
  // Opaque mode copies rows including their alpha; any other mode blends.
  const bool opaque = src.DrawMode == TDrawMode::dmOpaque;
  const uint8_t ma = src.MasterAlpha;
  for (int y = 0; y < dc.height(); ++y) {
    const TColor32* sp = src.ScanLine(s.top() + y) + s.left();
    TColor32* dp = ScanLine(dc.top() + y) + dc.left();
    if (opaque) {
      std::copy(sp, sp + dc.width(), dp);
    } else {
      for (int x = 0; x < dc.width(); ++x) dp[x] = BlendPixel(sp[x], dp[x], ma);
    }
  }
}

TBitmap32 TBitmap32::Copy(const QRect& r) const {
  const QRect c = r.intersected(BoundsRect());
  TBitmap32 out;
  if (c.isEmpty()) return out;
  // The clipped rectangle lies inside this bitmap, so its size always passes the check.
  out.SetSize(c.width(), c.height());
  for (int y = 0; y < c.height(); ++y) {
    const TColor32* sp = ScanLine(c.top() + y) + c.left();
    std::copy(sp, sp + c.width(), out.ScanLine(y));
  }
  return out;
}

void TBitmap32::Rotate90() {
  if (Empty()) return;
  decltype(fBits) out(fBits.size());
  // A 3 by 2 bitmap becomes 2 by 3, and its new top-left comes from old (0, 1), the bottom-left
  // corner.
  const int w = fWidth, h = fHeight;
  // New size h x w; new (x, y) comes from old (y, h - 1 - x).
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x) out[static_cast<size_t>(y) * h + x] = fBits[static_cast<size_t>(h - 1 - x) * w + y];
  fBits.swap(out);
  // The buffer already holds w times h words, so only the sides swap.
  std::swap(fWidth, fHeight);
}

void TBitmap32::Rotate270() {
  if (Empty()) return;
  decltype(fBits) out(fBits.size());
  // For a 3 by 2 bitmap the new top-left comes from old (2, 0), the top-right corner.
  const int w = fWidth, h = fHeight;
  // New (x, y) comes from old (w - 1 - y, x).
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < h; ++x) out[static_cast<size_t>(y) * h + x] = fBits[static_cast<size_t>(x) * w + (w - 1 - y)];
  fBits.swap(out);
  std::swap(fWidth, fHeight);
}

// Reversing the whole row-major buffer reverses both rows and columns, which is a half turn.
void TBitmap32::Rotate180() { std::reverse(fBits.begin(), fBits.end()); }

void TBitmap32::FlipHorz() {
  for (int y = 0; y < fHeight; ++y) std::reverse(ScanLine(y), ScanLine(y) + fWidth);
}

void TBitmap32::FlipVert() {
  // Only the top half loops, swapping each row with its mirror; an odd middle row stays in place.
  for (int y = 0; y < fHeight / 2; ++y) std::swap_ranges(ScanLine(y), ScanLine(y) + fWidth, ScanLine(fHeight - 1 - y));
}

QImage TBitmap32::ImageView() {
  if (Empty()) return QImage();
  // The stride is width times four because rows have no padding; the QImage does not own the
  // buffer.
  return QImage(reinterpret_cast<uchar*>(fBits.data()), fWidth, fHeight, fWidth * 4, QImage::Format_ARGB32);
}

QImage TBitmap32::ToQImage() const {
  if (Empty()) return QImage();
  QImage img(fWidth, fHeight, QImage::Format_ARGB32);
  // Rows go through QImage's own scanLine rather than assuming its stride.
  for (int y = 0; y < fHeight; ++y) std::copy(ScanLine(y), ScanLine(y) + fWidth, reinterpret_cast<TColor32*>(img.scanLine(y)));
  return img;
}

TBitmap32 TBitmap32::FromQImage(const QImage& image) {
  TBitmap32 out;
  // A null image or a refused size gives an empty bitmap.
  if (image.isNull() || !out.SetSize(image.width(), image.height())) return out;
  // Conversion to Format_ARGB32 turns premultiplied or other formats into the straight ARGB this
  // bitmap holds.
  const QImage src = image.format() == QImage::Format_ARGB32 ? image : image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.Height(); ++y) {
    const auto* sp = reinterpret_cast<const TColor32*>(src.constScanLine(y));
    std::copy(sp, sp + out.Width(), out.ScanLine(y));
  }
  return out;
}
