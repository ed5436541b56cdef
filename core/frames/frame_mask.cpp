/*
 * Stores the frame mask as one byte per pixel and combines it with 32-bit pictures: mask into
 * alpha, alpha from one picture to another, and grey conversions both ways. Each combining
 * operation first compares sizes and returns false without changing anything when they differ.
 * BitmapToMask therefore needs a mask already sized, while MaskToBitmap resizes its bitmap itself.
 * The alpha operations split rows across threads; the two conversions run on the calling thread.
 */
#include "core/frames/frame_mask.h"

#include <algorithm>

#include "core/base/parallel.h"

bool TMask8::SetSize(int width, int height) {
  // A refused size also releases the old bytes, so the mask ends up empty rather than stale.
  if (!BitmapSizeAllowed(width, height)) {
    fWidth = fHeight = 0;
    std::vector<uint8_t>().swap(fBits);
    return false;
  }
  // A zero on one side makes both zero, so 5 x 0 becomes 0 x 0 and Width, Height and Empty agree.
  if (width == 0 || height == 0) width = height = 0;
  fWidth = width;
  fHeight = height;
  // Swapping in a fresh zeroed buffer makes every byte 0 after a successful call, even when the
  // size did not change.
  std::vector<uint8_t> fresh(static_cast<size_t>(width) * height, 0);
  fBits.swap(fresh);
  return true;
}

void TMask8::Fill(uint8_t v) { std::fill(fBits.begin(), fBits.end(), v); }

namespace {

bool SameSize(const TBitmap32& b, const TMask8& m) { return b.Width() == m.Width() && b.Height() == m.Height(); }

// Rows of a frame-sized picture are independent; a few hundred at a time keep
// the threads busy on print-size frames without overhead on icons.
constexpr int kRowChunk = 64;

// Every pixel of a same-sized picture becomes op(pixel, mask value), rows in
// parallel; false and nothing changed when the sizes differ.
template <class PixelOp>
bool CombineWithMask(TBitmap32& bitmap, const TMask8& mask, PixelOp op) {
  if (!SameSize(bitmap, mask)) return false;
  const int w = bitmap.Width();
  ParallelFor(bitmap.Height(), kRowChunk, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      TColor32* p = bitmap.ScanLine(y);
      const uint8_t* m = mask.ScanLine(y);
      for (int x = 0; x < w; ++x) p[x] = op(p[x], m[x]);
    }
  });
  return true;
}

}  // namespace

bool MaskToAlpha(TBitmap32& bitmap, const TMask8& mask) {
  // Alpha sits in the top byte. Mask 0 gives alpha 255, mask 255 gives alpha 0 and mask 100 gives
  // 155; the colour bytes are kept.
  return CombineWithMask(bitmap, mask,
                         [](TColor32 p, uint8_t m) { return (p & 0x00FFFFFFu) | (TColor32(255 - m) << 24); });
}

bool ApplyMaskToAlpha(TBitmap32& bitmap, const TMask8& mask, uint8_t floor) {
  return CombineWithMask(bitmap, mask, [floor](TColor32 p, uint8_t m) {
    // Alpha is only ever lowered. A pixel with alpha 200 under mask 100 gets limit 155 and becomes
    // 155, while a pixel with alpha 120 stays as it is. A nonzero floor keeps the mask from
    // cutting alpha below it.
    const uint32_t limit = std::max<uint32_t>(255u - m, floor);
    return (p >> 24) > limit ? (p & 0x00FFFFFFu) | (limit << 24) : p;
  });
}

bool CopyAlpha(TBitmap32& dst, const TBitmap32& src) {
  if (dst.Width() != src.Width() || dst.Height() != src.Height()) return false;
  const int w = dst.Width();
  ParallelFor(dst.Height(), kRowChunk, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      TColor32* d = dst.ScanLine(y);
      const TColor32* s = src.ScanLine(y);
      // Keeps dst's three colour bytes and takes only src's top byte.
      for (int x = 0; x < w; ++x) d[x] = (d[x] & 0x00FFFFFFu) | (s[x] & 0xFF000000u);
    }
  });
  return true;
}

bool BitmapToMask(const TBitmap32& bitmap, TMask8& mask) {
  if (!SameSize(bitmap, mask)) return false;
  const int w = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const TColor32* s = bitmap.ScanLine(y);
    uint8_t* m = mask.ScanLine(y);
    // The low byte becomes the mask value, so a grey picture made by MaskToBitmap gives back the
    // same bytes.
    for (int x = 0; x < w; ++x) m[x] = static_cast<uint8_t>(s[x] & 0xFF);
  }
  return true;
}

void MaskToBitmap(const TMask8& mask, TBitmap32& bitmap) {
  bitmap.SetSize(mask.Width(), mask.Height());
  const int w = mask.Width();
  for (int y = 0; y < mask.Height(); ++y) {
    const uint8_t* m = mask.ScanLine(y);
    TColor32* d = bitmap.ScanLine(y);
    // Multiplying by 0x010101 copies the byte into all three colour bytes and leaves alpha at 0;
    // mask 0x40 gives 0x00404040.
    for (int x = 0; x < w; ++x) d[x] = TColor32(m[x]) * 0x010101u;
  }
}
