#include "widgets/display_resample.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"
#include "core/base/parallel.h"

namespace {

// Heavier per-pixel work (blending, display filters, halving) is split over
// the cores in bands of at least this many rows.
constexpr int kMinRowsPerThread = 32;

QImage ViewOf(const TBitmap32& b, bool opaque) {
  return QImage(reinterpret_cast<const uchar*>(b.Bits()), b.Width(), b.Height(), qsizetype(b.Width()) * 4,
                opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32);
}

int HalfUp(int v) { return (v + 1) / 2; }

// Saturating conversion of a coordinate that may be far off screen.
int ToInt(double v) {
  if (!(v > -1e9)) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(v);
}

}  // namespace

QRect CoveredPixels(const QRectF& r) {
  const int x0 = ToInt(std::ceil(r.left() - 0.5)), x1 = ToInt(std::ceil(r.right() - 0.5));
  const int y0 = ToInt(std::ceil(r.top() - 0.5)), y1 = ToInt(std::ceil(r.bottom() - 0.5));
  if (x1 <= x0 || y1 <= y0) return {};
  return QRect(x0, y0, x1 - x0, y1 - y0);
}

// ---- Halved copies ----

void TScaledImageCache::Invalidate() {
  fLevels.clear();
  fDirty = QRect();
  fBits = nullptr;
}

void TScaledImageCache::Invalidate(const QRect& area) {
  if (fLevels.empty()) return;
  fDirty |= area.intersected(QRect(0, 0, fWidth, fHeight));
}

void TScaledImageCache::Reset(const TBitmap32& src, bool opaque) {
  fLevels.clear();
  fDirty = QRect();
  fBits = src.Bits();
  fWidth = src.Width();
  fHeight = src.Height();
  fOpaque = opaque;
}

// Each pixel of `to` in the area below `fromArea` becomes the average of the
// (up to) four pixels of `from` it covers. Straight input is premultiplied
// first unless the copies are opaque.
void TScaledImageCache::Build(const QImage& from, QImage& to, const QRect& fromArea, bool fromStraight) const {
  const int fw = from.width(), fh = from.height();
  const int tw = HalfUp(fw), th = HalfUp(fh);
  if (to.isNull() || to.width() != tw || to.height() != th)
    to = QImage(tw, th, fOpaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  if (to.isNull()) return;
  const QRect a = fromArea.intersected(QRect(0, 0, fw, fh));
  if (a.isEmpty()) return;
  const int x0 = a.left() / 2, x1 = a.right() / 2;  // inclusive
  const int y0 = a.top() / 2, y1 = a.bottom() / 2;
  const uchar* fromBits = from.constBits();
  const qsizetype fromStride = from.bytesPerLine();
  uchar* toBits = to.bits();
  const qsizetype toStride = to.bytesPerLine();
  const bool opaque = fOpaque, premultiply = fromStraight && !fOpaque;
  ParallelFor(y1 - y0 + 1, kMinRowsPerThread, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const int y = y0 + j;
      const int sy0 = 2 * y, sy1 = std::min(2 * y + 1, fh - 1);
      const auto* r0 = reinterpret_cast<const TColor32*>(fromBits + fromStride * sy0);
      const auto* r1 = reinterpret_cast<const TColor32*>(fromBits + fromStride * sy1);
      auto* out = reinterpret_cast<TColor32*>(toBits + toStride * y);
      const int rows = sy1 > sy0 ? 2 : 1;
      for (int x = x0; x <= x1; ++x) {
        const int sx0 = 2 * x, sx1 = std::min(2 * x + 1, fw - 1);
        const int cols = sx1 > sx0 ? 2 : 1;
        const TColor32 px[4] = {r0[sx0], r0[sx1], r1[sx0], r1[sx1]};
        uint32_t sa = 0, sr = 0, sg = 0, sb = 0;
        for (int k = 0; k < 4; ++k) {
          // Duplicated edge pixels are counted once.
          if ((k & 1) && cols == 1) continue;
          if ((k & 2) && rows == 1) continue;
          const TColor32 c = px[k];
          uint32_t a = AlphaOf(c), r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
          if (premultiply) {
            r = (r * a + 127) / 255;
            g = (g * a + 127) / 255;
            b = (b * a + 127) / 255;
          }
          sa += a;
          sr += r;
          sg += g;
          sb += b;
        }
        const uint32_t n = uint32_t(rows * cols), h = n / 2;
        const uint8_t oa = opaque ? 255 : uint8_t((sa + h) / n);
        out[x] = Color32(uint8_t((sr + h) / n), uint8_t((sg + h) / n), uint8_t((sb + h) / n), oa);
      }
    }
  });
}

TScaledImageCache::TLevel TScaledImageCache::Level(const TBitmap32& src, double scale, bool opaque) {
  if (src.Empty()) return {};
  if (src.Bits() != fBits || src.Width() != fWidth || src.Height() != fHeight || opaque != fOpaque)
    Reset(src, opaque);
  // The smallest level whose size factor is not below the scale; levels stop
  // at a single pixel.
  int shift = 0;
  while (std::ldexp(1.0, -(shift + 1)) >= scale && ((fWidth - 1) >> shift > 0 || (fHeight - 1) >> shift > 0) &&
         shift < 30)
    ++shift;
  const QImage base = ViewOf(src, opaque);
  // Bring the existing copies up to date, level by level.
  if (!fDirty.isEmpty()) {
    QRect area = fDirty;
    for (size_t k = 0; k < fLevels.size(); ++k) {
      Build(k == 0 ? base : fLevels[k - 1], fLevels[k], area, k == 0);
      area = QRect(QPoint(area.left() / 2, area.top() / 2), QPoint(area.right() / 2, area.bottom() / 2));
    }
    fDirty = QRect();
  }
  while (static_cast<int>(fLevels.size()) < shift) {
    const QImage& from = fLevels.empty() ? base : fLevels.back();
    QImage to;
    Build(from, to, from.rect(), fLevels.empty());
    if (to.isNull()) break;  // out of memory: draw from the largest copy there is
    fLevels.push_back(std::move(to));
  }
  shift = std::min<int>(shift, static_cast<int>(fLevels.size()));
  return {shift == 0 ? base : fLevels[shift - 1], shift};
}

// ---- Drawing ----

namespace {

void CompositeRow(TColor32* dst, TColor32* px, int n, const TBitmapDraw& d, bool skipUncovered) {
  // Rows may be worked on other threads, where nothing may be thrown: a
  // failing filter leaves its row as it is.
  if (d.Filter && *d.Filter) {
    try {
      (*d.Filter)(px, n);
    } catch (...) {
    }
  }
  if (d.Mode == TDrawMode::dmOpaque) {
    for (int i = 0; i < n; ++i)
      if (!skipUncovered || AlphaOf(px[i]) != 0) dst[i] = px[i] | 0xFF000000u;
  } else {
    for (int i = 0; i < n; ++i) dst[i] = BlendPixel(px[i], dst[i] | 0xFF000000u, d.MasterAlpha);
  }
}

// Magnified or 1:1: each device pixel takes the bitmap pixel under its centre.
void DrawNearest(QImage& buffer, const QRect& area, const TBitmapDraw& d) {
  const TBitmap32& b = *d.Bitmap;
  const double sx = d.Target.width() / b.Width(), sy = d.Target.height() / b.Height();
  std::vector<int> cols(area.width());
  for (int i = 0; i < area.width(); ++i) {
    const double u = std::floor((area.left() + i + 0.5 - d.Target.left()) / sx);
    cols[i] = ClampInt(ToInt(u), 0, b.Width() - 1);
  }
  uchar* bits = buffer.bits();
  const qsizetype stride = buffer.bytesPerLine();
  const bool direct = d.Mode == TDrawMode::dmOpaque && !(d.Filter && *d.Filter);
  // At 1:1 the columns are consecutive and a row is one straight copy.
  const bool unit = area.width() > 0 && cols.back() - cols.front() == area.width() - 1;
  // A plain copy of a screenful takes well under a millisecond: starting
  // threads for it would cost more than it saves.
  ParallelFor(area.height(), direct ? area.height() + 1 : kMinRowsPerThread, [&](int begin, int end) {
    std::vector<TColor32> tmp;
    try {
      tmp.resize(direct ? 0 : area.width());
    } catch (...) {
      return;  // out of memory on a worker thread: these rows stay as they were
    }
    for (int j = begin; j < end; ++j) {
      const int y = area.top() + j;
      const double v = std::floor((y + 0.5 - d.Target.top()) / sy);
      const TColor32* src = b.ScanLine(ClampInt(ToInt(v), 0, b.Height() - 1));
      auto* dst = reinterpret_cast<TColor32*>(bits + stride * y) + area.left();
      if (direct && unit) {
        const TColor32* run = src + cols[0];
        for (int i = 0; i < area.width(); ++i) dst[i] = run[i] | 0xFF000000u;
      } else if (direct) {
        for (int i = 0; i < area.width(); ++i) dst[i] = src[cols[i]] | 0xFF000000u;
      } else {
        for (int i = 0; i < area.width(); ++i) tmp[i] = src[cols[i]];
        CompositeRow(dst, tmp.data(), area.width(), d, false);
      }
    }
  });
}

// Shrunk: bilinear from the halved copy just larger than the wanted size.
void DrawFiltered(QPainter& painter, QImage& buffer, const QRect& area, const QRect& clip, const TBitmapDraw& d) {
  const TBitmap32& b = *d.Bitmap;
  const double scale = std::max(d.Target.width() / b.Width(), d.Target.height() / b.Height());
  const bool opaque = d.Mode == TDrawMode::dmOpaque;
  TScaledImageCache local;
  TScaledImageCache& cache = d.Cache ? *d.Cache : local;
  const TScaledImageCache::TLevel level = cache.Level(b, scale, opaque);
  if (level.Image.isNull()) return;
  const double f = std::ldexp(1.0, -level.Shift);
  const QRectF source(0, 0, b.Width() * f, b.Height() * f);
  if (!(d.Filter && *d.Filter)) {
    painter.save();
    painter.resetTransform();
    painter.setClipRect(clip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(opaque ? 1.0 : d.MasterAlpha / 255.0);
    painter.drawImage(d.Target, level.Image, source);
    painter.restore();
    return;
  }
  // With a display filter the scaled pixels are made first, filtered, then
  // put on the buffer.
  QImage scratch(area.size(), QImage::Format_ARGB32);
  if (scratch.isNull()) return;
  scratch.fill(0);
  {
    QPainter sp(&scratch);
    sp.setRenderHint(QPainter::SmoothPixmapTransform, true);
    sp.setCompositionMode(QPainter::CompositionMode_Source);
    sp.translate(-area.left(), -area.top());
    sp.drawImage(d.Target, level.Image, source);
  }
  // Row addresses are taken here: QImage's own accessors are not for threads.
  uchar* bits = buffer.bits();
  const qsizetype stride = buffer.bytesPerLine();
  uchar* scratchBits = scratch.bits();
  const qsizetype scratchStride = scratch.bytesPerLine();
  ParallelFor(area.height(), kMinRowsPerThread, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      auto* px = reinterpret_cast<TColor32*>(scratchBits + scratchStride * j);
      auto* dst = reinterpret_cast<TColor32*>(bits + stride * (area.top() + j)) + area.left();
      CompositeRow(dst, px, area.width(), d, true);
    }
  });
}

bool Drawable(const TBitmapDraw& d) {
  return d.Bitmap && !d.Bitmap->Empty() && d.Target.width() > 0 && d.Target.height() > 0 &&
         !(d.Mode == TDrawMode::dmBlend && d.MasterAlpha == 0);
}
// Magnified or 1:1 on both axes.
bool PixelForPixel(const TBitmapDraw& d) {
  constexpr double kOne = 1.0 - 1e-9;
  return d.Target.width() / d.Bitmap->Width() >= kOne && d.Target.height() / d.Bitmap->Height() >= kOne;
}

}  // namespace

QRect OpaqueCover(const TBitmapDraw& d) {
  if (!Drawable(d) || d.Mode != TDrawMode::dmOpaque || !PixelForPixel(d)) return {};
  return CoveredPixels(d.Target);
}

void DrawScaledBitmap(QPainter& painter, QImage& buffer, const QRect& clip, const TBitmapDraw& d) {
  if (!Drawable(d)) return;
  const QRect area = CoveredPixels(d.Target).intersected(clip).intersected(buffer.rect());
  if (area.isEmpty()) return;
  if (PixelForPixel(d))
    DrawNearest(buffer, area, d);
  else
    DrawFiltered(painter, buffer, area, clip, d);
}
