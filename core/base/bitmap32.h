#pragma once
// TBitmap32: the 32-bit picture every part of the program passes around (photos,
// frames, layers, the page). Pixels are straight (not premultiplied) ARGB words
// 0xAARRGGBB, rows top to bottom without padding: the layout of
// QImage::Format_ARGB32, so QPainter can draw into a zero-copy view of it.
// A new or resized bitmap is all zeros (transparent black).

#include <QImage>
#include <QRect>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/wincolor.h"

enum class TDrawMode { dmOpaque, dmBlend };

// The resampler codes stored in settings: 0 nearest, 1 linear, 2 cubic, 3 Lanczos, 4 Gaussian.
enum class TResamplerKind { rkNearest = 0, rkLinear = 1, rkCubic = 2, rkLanczos = 3, rkGaussian = 4 };
TResamplerKind ResamplerFromCode(int code);  // out-of-range codes give rkNearest

// The largest picture the program allocates (in pixels). Decoders and renderers
// check sizes against it with 64-bit arithmetic before allocating.
constexpr int64_t kMaxBitmapPixels = int64_t(400) * 1000 * 1000;
constexpr int kMaxBitmapSide = 65535;
bool BitmapSizeAllowed(int64_t width, int64_t height);

// Leaves new elements uninitialised, so a decoder that writes every pixel does
// not pay for zeroing a large picture first. TBitmap32 zeroes explicitly where
// it promises zeros.
template <class T>
struct TNoInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = TNoInitAllocator<U>;
  };
  TNoInitAllocator() = default;
  template <class U>
  TNoInitAllocator(const TNoInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class TBitmap32 {
 public:
  TBitmap32() = default;
  TBitmap32(int width, int height);  // throws std::bad_alloc when the size is not allowed

  // Sets the size and clears every pixel to 0. Returns false (and leaves the
  // bitmap empty) when the size is negative or over the pixel cap.
  bool SetSize(int width, int height);
  // As SetSize, but the pixels are left undefined: for code that writes every
  // pixel before anything reads one (decoders, full-picture renders).
  bool SetSizeForOverwrite(int width, int height);
  void Delete() { SetSize(0, 0); }

  int Width() const { return fWidth; }
  int Height() const { return fHeight; }
  bool Empty() const { return fWidth <= 0 || fHeight <= 0; }
  QRect BoundsRect() const { return QRect(0, 0, fWidth, fHeight); }

  TColor32* Bits() { return fBits.data(); }
  const TColor32* Bits() const { return fBits.data(); }
  TColor32* ScanLine(int y) { return fBits.data() + static_cast<size_t>(y) * fWidth; }
  const TColor32* ScanLine(int y) const { return fBits.data() + static_cast<size_t>(y) * fWidth; }

  TColor32 Pixel(int x, int y) const { return fBits[static_cast<size_t>(y) * fWidth + x]; }
  void SetPixel(int x, int y, TColor32 c) { fBits[static_cast<size_t>(y) * fWidth + x] = c; }
  // Bounds-checked forms: outside pixels read as 0 and are not written.
  TColor32 PixelS(int x, int y) const;
  void SetPixelS(int x, int y, TColor32 c);

  void Clear(TColor32 c = 0);
  void FillRect(const QRect& r, TColor32 c);  // plain fill, clipped
  // Sets the alpha of every pixel, keeping colour.
  void SetAlpha(uint8_t alpha);

  // Draw settings used when this bitmap is drawn onto another one.
  TDrawMode DrawMode = TDrawMode::dmOpaque;
  uint8_t MasterAlpha = 255;
  TResamplerKind Resampler = TResamplerKind::rkNearest;

  // Draws `src` (or its `srcRect`) with its top-left at (dstX, dstY), without
  // scaling, using src's DrawMode and MasterAlpha. Clipped on both sides.
  void Draw(int dstX, int dstY, const TBitmap32& src);
  void Draw(int dstX, int dstY, const QRect& srcRect, const TBitmap32& src);

  // A copy of part of the picture (clipped to the bitmap).
  TBitmap32 Copy(const QRect& r) const;

  // Quarter turns clockwise as seen on screen, and mirrors. Exact.
  void Rotate90();   // clockwise
  void Rotate180();
  void Rotate270();  // counter-clockwise
  void FlipHorz();
  void FlipVert();

  // A QImage (Format_ARGB32) sharing this bitmap's pixels, for QPainter. Valid
  // until the bitmap is resized or destroyed.
  QImage ImageView();
  // Copies to and from QImage (any format; converted to straight ARGB).
  QImage ToQImage() const;
  static TBitmap32 FromQImage(const QImage& image);

  bool operator==(const TBitmap32& o) const {
    return fWidth == o.fWidth && fHeight == o.fHeight && fBits == o.fBits;
  }

 private:
  int fWidth = 0;
  int fHeight = 0;
  bool Allocate(int width, int height, bool zero);

  std::vector<TColor32, TNoInitAllocator<TColor32>> fBits;
};

// Straight-alpha source-over of one pixel: the destination alpha is computed.
// `masterAlpha` multiplies the source alpha.
TColor32 BlendPixel(TColor32 src, TColor32 dst, uint8_t masterAlpha = 255);
