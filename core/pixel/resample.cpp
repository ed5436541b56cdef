#include "core/pixel/resample.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/pixel/separable.h"

using namespace pixel_detail;

namespace {

// The destination pixels of one axis that get drawn, as indices into the
// destination rectangle: those inside the destination bitmap whose centre
// falls on a source pixel in [clipLo, clipHi).
struct TSpan {
  int first = 0, count = 0;
};

// The source pixel under the centre of destination pixel i (exact integers).
inline int64_t CentreSource(int64_t i, int64_t srcStart, int64_t srcLen, int64_t dstLen) {
  // 128 bits: rectangles of any int size must not overflow.
  return srcStart + static_cast<int64_t>((__int128(2 * i + 1) * srcLen) / (2 * __int128(dstLen)));
}

TSpan DrawnSpan(int dstStart, int dstLen, int dstLimit, int srcStart, int srcLen, int clipLo, int clipHi) {
  TSpan s;
  int64_t lo = std::max<int64_t>(0, -int64_t(dstStart));
  int64_t hi = std::min<int64_t>(dstLen, int64_t(dstLimit) - dstStart);
  if (lo >= hi || clipLo >= clipHi) return s;
  // CentreSource grows with i: find the first i reaching clipLo and the first
  // reaching clipHi.
  auto firstReaching = [&](int64_t target, int64_t a, int64_t b) {
    while (a < b) {
      const int64_t m = a + (b - a) / 2;
      if (CentreSource(m, srcStart, srcLen, dstLen) >= target) b = m;
      else a = m + 1;
    }
    return a;
  };
  const int64_t b = firstReaching(clipLo, lo, hi);
  const int64_t e = firstReaching(clipHi, b, hi);
  if (b < e) {
    s.first = static_cast<int>(b);
    s.count = static_cast<int>(e - b);
  }
  return s;
}

inline void PutBlended(TColor32& d, TColor32 s, uint8_t ma) {
  const uint32_t a = s >> 24;
  if (a == 0 || ma == 0) return;
  if (a == 255 && ma == 255) {
    d = s;
    return;
  }
  d = BlendPixel(s, d, ma);
}

// The destination pixels of one axis inside `area` [areaLo, areaHi), the
// destination rectangle and the destination bitmap.
TSpan AreaSpan(int dstStart, int dstLen, int dstLimit, int areaLo, int areaHi) {
  TSpan s;
  const int64_t lo = std::max<int64_t>({0, -int64_t(dstStart), int64_t(areaLo) - dstStart});
  const int64_t hi = std::min<int64_t>({dstLen, int64_t(dstLimit) - dstStart, int64_t(areaHi) - dstStart});
  if (lo < hi) {
    s.first = static_cast<int>(lo);
    s.count = static_cast<int>(hi - lo);
  }
  return s;
}

// `area`, when given, is the destination area to draw with the source's edge
// extended; otherwise the pixels whose centre maps into the source are drawn.
void StretchImpl(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                 TResamplerKind kind, bool blend, uint8_t masterAlpha, const QRect* area = nullptr) {
  if (dst.Empty() || src.Empty() || dstRect.width() <= 0 || dstRect.height() <= 0 || srcRect.width() <= 0 ||
      srcRect.height() <= 0)
    return;
  if (blend && masterAlpha == 0) return;
  const QRect clip = srcRect.intersected(src.BoundsRect());
  if (clip.isEmpty()) return;
  const TSpan sx = area ? AreaSpan(dstRect.left(), dstRect.width(), dst.Width(), area->left(), area->right() + 1)
                        : DrawnSpan(dstRect.left(), dstRect.width(), dst.Width(), srcRect.left(), srcRect.width(),
                                    clip.left(), clip.right() + 1);
  const TSpan sy = area ? AreaSpan(dstRect.top(), dstRect.height(), dst.Height(), area->top(), area->bottom() + 1)
                        : DrawnSpan(dstRect.top(), dstRect.height(), dst.Height(), srcRect.top(), srcRect.height(),
                                    clip.top(), clip.bottom() + 1);
  if (sx.count <= 0 || sy.count <= 0) return;
  const int dx0 = dstRect.left() + sx.first, dy0 = dstRect.top() + sy.first;
  const bool sameW = srcRect.width() == dstRect.width(), sameH = srcRect.height() == dstRect.height();

  if (kind == TResamplerKind::rkNearest || (sameW && sameH)) {
    // The pixel under each centre, held to the part of the source drawn.
    std::vector<int> col(static_cast<size_t>(sx.count));
    for (int n = 0; n < sx.count; ++n)
      col[static_cast<size_t>(n)] = static_cast<int>(std::clamp<int64_t>(
          CentreSource(sx.first + n, srcRect.left(), srcRect.width(), dstRect.width()), clip.left(), clip.right()));
    const bool runs = sameW && col.back() - col.front() == sx.count - 1;  // no edge pixel repeated
    RunRows(sy.count, std::max(1, 65536 / sx.count), [&](int b, int e) {
      for (int n = b; n < e; ++n) {
        const int sy0 = static_cast<int>(std::clamp<int64_t>(
            CentreSource(sy.first + n, srcRect.top(), srcRect.height(), dstRect.height()), clip.top(), clip.bottom()));
        const TColor32* s = src.ScanLine(sy0);
        TColor32* d = dst.ScanLine(dy0 + n) + dx0;
        if (runs) {
          const TColor32* sp = s + col[0];
          if (!blend) {
            std::copy(sp, sp + sx.count, d);
          } else {
            for (int x = 0; x < sx.count; ++x) PutBlended(d[x], sp[x], masterAlpha);
          }
        } else if (!blend) {
          for (int x = 0; x < sx.count; ++x) d[x] = s[col[static_cast<size_t>(x)]];
        } else {
          for (int x = 0; x < sx.count; ++x) PutBlended(d[x], s[col[static_cast<size_t>(x)]], masterAlpha);
        }
      }
    });
    return;
  }

  const TAxisWeights xw =
      sameW ? BuildCopyWeights(sx.first, sx.count, srcRect.left(), clip.left(), clip.right() + 1)
            : BuildResampleWeights(kind, dstRect.width(), sx.first, sx.count, srcRect.left(), srcRect.width(),
                                   clip.left(), clip.right() + 1);
  const TAxisWeights yw =
      sameH ? BuildCopyWeights(sy.first, sy.count, srcRect.top(), clip.top(), clip.bottom() + 1)
            : BuildResampleWeights(kind, dstRect.height(), sy.first, sy.count, srcRect.top(), srcRect.height(),
                                   clip.top(), clip.bottom() + 1);
  const bool premul = !UniformAlpha(src, clip);
  const int n = sx.count;
  if (!blend) {
    SeparableFilter(src, xw, yw, premul,
                    [&](int y, const v4f* row) { ResolveRow(row, n, premul, dst.ScanLine(dy0 + y) + dx0); });
  } else {
    SeparableFilter(src, xw, yw, premul, [&](int y, const v4f* row) {
      TColor32* d = dst.ScanLine(dy0 + y) + dx0;
      for (int x = 0; x < n; ++x) PutBlended(d[x], Resolve(row[x], premul), masterAlpha);
    });
  }
}

// A draw with src's own draw mode and master alpha; a bitmap drawn onto
// itself is drawn from a copy, as its rows would be read after being written.
void DrawWithSourceMode(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                        TResamplerKind kind, const QRect* area) {
  const bool blend = src.DrawMode == TDrawMode::dmBlend;
  if (&dst == &src) {
    const TBitmap32 copy = src;
    StretchImpl(dst, dstRect, copy, srcRect, kind, blend, src.MasterAlpha, area);
    return;
  }
  StretchImpl(dst, dstRect, src, srcRect, kind, blend, src.MasterAlpha, area);
}

}  // namespace

void StretchDraw(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                 TResamplerKind kind) {
  DrawWithSourceMode(dst, dstRect, src, srcRect, kind, nullptr);
}

void StretchDrawExtended(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src, const QRect& srcRect,
                         const QRect& area, TResamplerKind kind) {
  if (area.isEmpty()) return;
  DrawWithSourceMode(dst, dstRect, src, srcRect, kind, &area);
}

void StretchDraw(TBitmap32& dst, const QRect& dstRect, const TBitmap32& src) {
  StretchDraw(dst, dstRect, src, src.BoundsRect(), src.Resampler);
}

TBitmap32 ResizeBitmap(const TBitmap32& src, int width, int height, TResamplerKind kind) {
  TBitmap32 out;
  if (width <= 0 || height <= 0 || !out.SetSize(width, height)) return out;
  StretchImpl(out, out.BoundsRect(), src, src.BoundsRect(), kind, false, 255);
  out.DrawMode = src.DrawMode;
  out.MasterAlpha = src.MasterAlpha;
  out.Resampler = src.Resampler;
  return out;
}
