#include "editor/core/dab_kernels.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/filters/filters.h"

void EnsureBrushToneTables() {
  static std::once_flag built;
  std::call_once(built, [] {
    MakeDodgeTables(DodgeTables[0], DodgeTables[1], DodgeTables[2], DodgeTables[3]);
    MakeBurnTables(BurnTables[0], BurnTables[1], BurnTables[2], BurnTables[3]);
  });
}

namespace {

// The pixels of `r` from `src`, coordinates outside the picture clamped to its
// nearest edge pixel. `src` must not be empty.
TBitmap32 FetchClamped(const TBitmap32& src, const QRect& r) {
  TBitmap32 tile;
  tile.SetSizeForOverwrite(r.width(), r.height());
  const int w = src.Width(), h = src.Height();
  // Columns left of the picture, inside it and right of it.
  const int inFrom = ClampInt(-r.left(), 0, r.width()), inTo = ClampInt(w - r.left(), inFrom, r.width());
  for (int j = 0; j < r.height(); ++j) {
    const TColor32* line = src.ScanLine(ClampInt(r.top() + j, 0, h - 1));
    TColor32* out = tile.ScanLine(j);
    for (int i = 0; i < inFrom; ++i) out[i] = line[0];
    if (inTo > inFrom) std::copy(line + r.left() + inFrom, line + r.left() + inTo, out + inFrom);
    for (int i = inTo; i < r.width(); ++i) out[i] = line[ClampInt(r.left() + i, 0, w - 1)];
  }
  return tile;
}

// The pixels of `r` from `src`; pixels outside it are transparent black.
TBitmap32 FetchPlain(const TBitmap32& src, const QRect& r) {
  TBitmap32 tile(r.width(), r.height());
  const QRect inside = r.intersected(src.BoundsRect());
  if (!inside.isEmpty()) tile.Draw(inside.left() - r.left(), inside.top() - r.top(), inside, src);
  return tile;
}

// Runs `filter` over bands of the tile's rows on all cores. A band is filtered
// as a picture of its own with `border` rows of context above and below, of
// which only its own rows are kept, so the result is the same as filtering the
// whole tile at once.
template <typename Filter>
void FilterInBands(TBitmap32& tile, int border, Filter filter) {
  const int h = tile.Height(), w = tile.Width();
  const int inner = h - 2 * border;
  if (inner <= 0) return;
  ParallelFor(inner, 48, [&](int begin, int end) {
    const int top = begin, bottom = end + 2 * border;  // tile rows top..bottom-1
    TBitmap32 band = tile.Copy(QRect(0, top, w, bottom - top));
    filter(band);
    for (int y = begin + border; y < end + border; ++y) {
      const TColor32* from = band.ScanLine(y - top);
      std::copy(from, from + w, tile.ScanLine(y));
    }
  });
}

// The 5 x 5 mean of the blur brush (every weight 3, divisor 75, so each channel
// is its 25-pixel sum divided by 25 and cut) of the S x S pixels inside `src`'s
// 2-pixel border, with the brush weights as alpha, into `out`. Column sums
// slide down the rows and the row sum slides along them: the same bytes as
// the 25-tap convolution at a fraction of its work.
void BoxBlurWeighted(const TBitmap32& src, const TBrushWeight& wts, TBitmap32& out) {
  constexpr int R = 2;
  const int s = wts.Size(), w = src.Width();
  out.SetSizeForOverwrite(s, s);
  std::vector<uint32_t> col(size_t(w) * 3, 0);  // red, green, blue sums of each column
  uint32_t* cs = col.data();
  auto addRow = [&](int y) {
    const TColor32* p = src.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      cs[x * 3] += RedOf(p[x]);
      cs[x * 3 + 1] += GreenOf(p[x]);
      cs[x * 3 + 2] += BlueOf(p[x]);
    }
  };
  auto subtractRow = [&](int y) {
    const TColor32* p = src.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      cs[x * 3] -= RedOf(p[x]);
      cs[x * 3 + 1] -= GreenOf(p[x]);
      cs[x * 3 + 2] -= BlueOf(p[x]);
    }
  };
  for (int y = 0; y < 2 * R; ++y) addRow(y);
  for (int j = 0; j < s; ++j) {
    addRow(j + 2 * R);  // the columns now sum rows j .. j + 4
    const uint8_t* wrow = wts.Row(j);
    TColor32* o = out.ScanLine(j);
    uint32_t r = 0, g = 0, b = 0;
    for (int x = 0; x < 2 * R; ++x) {
      r += col[size_t(x) * 3];
      g += col[size_t(x) * 3 + 1];
      b += col[size_t(x) * 3 + 2];
    }
    for (int i = 0; i < s; ++i) {
      const size_t in = size_t(i + 2 * R) * 3, outgoing = size_t(i) * 3;
      r += col[in];
      g += col[in + 1];
      b += col[in + 2];
      o[i] = (TColor32(wrow[i]) << 24) | (TColor32(r / 25) << 16) | (TColor32(g / 25) << 8) | TColor32(b / 25);
      r -= col[outgoing];
      g -= col[outgoing + 1];
      b -= col[outgoing + 2];
    }
    subtractRow(j);
  }
}

// The sharpen brush's 3 x 3 kernel (centre 10, the four neighbours -1, divided
// by 6, cut toward zero and clamped) of the S x S pixels inside `src`'s
// 1-pixel border, with the brush weights as alpha, into `out`; pixels of
// weight 0 take no part in the blend and are not filtered.
void SharpenWeighted(const TBitmap32& src, const TBrushWeight& wts, TBitmap32& out) {
  const int s = wts.Size();
  out.SetSizeForOverwrite(s, s);
  auto channel = [](TColor32 c, TColor32 up, TColor32 down, TColor32 left, TColor32 right, int shift) {
    const int v = 10 * int((c >> shift) & 0xFF) - int((up >> shift) & 0xFF) - int((down >> shift) & 0xFF) -
                  int((left >> shift) & 0xFF) - int((right >> shift) & 0xFF);
    return TColor32(ClampByte(v / 6)) << shift;
  };
  for (int j = 0; j < s; ++j) {
    const TColor32* up = src.ScanLine(j) + 1;
    const TColor32* mid = src.ScanLine(j + 1) + 1;
    const TColor32* down = src.ScanLine(j + 2) + 1;
    const uint8_t* wrow = wts.Row(j);
    TColor32* o = out.ScanLine(j);
    for (int i = 0; i < s; ++i) {
      const TColor32 a = wrow[i];
      if (!a) {
        o[i] = 0;
        continue;
      }
      const TColor32 c = mid[i];
      o[i] = (a << 24) | channel(c, up[i], down[i], mid[i - 1], mid[i + 1], 16) |
             channel(c, up[i], down[i], mid[i - 1], mid[i + 1], 8) | channel(c, up[i], down[i], mid[i - 1], mid[i + 1], 0);
    }
  }
}

// Alpha of the tile's inner S x S pixels (from `border` on) := the weight; the
// border's alpha := 0, so only the dab square takes part in the blend.
void WeightsToAlpha(TBitmap32& tile, const TBrushWeight& wts, int border) {
  const int s = wts.Size();
  for (int y = 0; y < tile.Height(); ++y) {
    TColor32* p = tile.ScanLine(y);
    const int wy = y - border;
    const uint8_t* row = (wy >= 0 && wy < s) ? wts.Row(wy) : nullptr;
    for (int x = 0; x < tile.Width(); ++x) {
      const int wx = x - border;
      const uint32_t a = (row && wx >= 0 && wx < s) ? row[wx] : 0u;
      p[x] = (p[x] & 0x00FFFFFFu) | (a << 24);
    }
  }
}

// Clears every pixel of the tile outside `keep` (tile coordinates), so that
// only the part the source really has takes part in the blend.
void ClearOutside(TBitmap32& tile, const QRect& keep) {
  for (int y = 0; y < tile.Height(); ++y) {
    TColor32* row = tile.ScanLine(y);
    for (int x = 0; x < tile.Width(); ++x)
      if (!keep.contains(x, y)) row[x] = 0;
  }
}

// Every colour channel of each pixel through table[value][weight].
void ToneTransform(TBitmap32& tile, const TBrushWeight& wts, const TToneTable& table) {
  for (int y = 0; y < tile.Height(); ++y) {
    TColor32* p = tile.ScanLine(y);
    const uint8_t* row = wts.Row(y);
    for (int x = 0; x < tile.Width(); ++x) {
      const uint8_t w = row[x];
      if (!w) continue;
      const TColor32 c = p[x];
      p[x] = (c & 0xFF000000u) | (TColor32(table[RedOf(c)][w]) << 16) | (TColor32(table[GreenOf(c)][w]) << 8) |
             TColor32(table[BlueOf(c)][w]);
    }
  }
}

void Desaturate(TBitmap32& tile) {
  for (int y = 0; y < tile.Height(); ++y) {
    TColor32* p = tile.ScanLine(y);
    for (int x = 0; x < tile.Width(); ++x) {
      const TColor32 c = p[x];
      const uint32_t v = (61u * RedOf(c) + 174u * GreenOf(c) + 21u * BlueOf(c)) >> 8;
      p[x] = (c & 0xFF000000u) | (v << 16) | (v << 8) | v;
    }
  }
}

}  // namespace

QRect ApplyDab(TBitmap32& picture, const TDabInputs& in, TDabKind kind, QPoint p) {
  if (!in.brushWeight || in.brushWeight->Empty()) return QRect(p, QSize(0, 0));
  const TBrushWeight& wts = *in.brushWeight;
  const int s = wts.Size();
  const QRect q = DabSquare(p, s);
  if (picture.Empty() || !q.intersects(picture.BoundsRect())) return q;

  switch (kind) {
    case TDabKind::Blur:
    case TDabKind::Sharpen: {
      // The filter reads a border around the square, so every pixel of the
      // square is filtered from its own neighbourhood.
      const int border = kind == TDabKind::Blur ? 2 : 1;
      const TBitmap32 around = FetchClamped(picture, q.adjusted(-border, -border, border, border));
      TBitmap32 tile;
      if (kind == TDabKind::Blur)
        BoxBlurWeighted(around, wts, tile);
      else
        SharpenWeighted(around, wts, tile);
      BlendTile(picture, tile, q.topLeft(), in.selection);
      return q;
    }
    case TDabKind::Dodge:
    case TDabKind::Burn:
    case TDabKind::Eraser: {
      EnsureBrushToneTables();
      const int range = kind == TDabKind::Eraser ? 0 : ClampInt(in.toneRange, 0, 3);
      const TToneTable& table = kind == TDabKind::Burn ? BurnTables[size_t(range)] : DodgeTables[size_t(range)];
      TBitmap32 tile = FetchClamped(picture, q);
      ToneTransform(tile, wts, table);
      WeightsToAlpha(tile, wts, 0);
      BlendTile(picture, tile, q.topLeft(), in.selection);
      return q;
    }
    case TDabKind::Desaturate:
    case TDabKind::Saturate: {
      TBitmap32 tile = FetchClamped(picture, q);
      if (kind == TDabKind::Desaturate)
        Desaturate(tile);
      else
        FilterInBands(tile, 0, [](TBitmap32& b) { ScaleSaturation(b, 1.4); });
      WeightsToAlpha(tile, wts, 0);
      BlendTile(picture, tile, q.topLeft(), in.selection);
      return q;
    }
    case TDabKind::Paint: {
      if (!in.paintTile || in.paintTile->Width() != s || in.paintTile->Height() != s) return q;
      BlendTile(picture, *in.paintTile, q.topLeft(), in.selection);
      return q;
    }
    case TDabKind::HistoryBrush: {
      if (!in.source || in.source->Empty()) return q;
      // Pixels the source does not have stay transparent and change nothing.
      TBitmap32 tile = FetchPlain(*in.source, q);
      const QRect inSource = q.intersected(in.source->BoundsRect()).translated(-q.topLeft());
      WeightsToAlpha(tile, wts, 0);
      ClearOutside(tile, inSource);
      BlendTile(picture, tile, q.topLeft(), in.selection);
      return q;
    }
    case TDabKind::CloneStamp: {
      if (!in.snapshot || in.snapshot->Empty()) return q;
      const QRect from = q.translated(in.stampDelta);
      TBitmap32 tile = FetchPlain(*in.snapshot, from);
      WeightsToAlpha(tile, wts, 0);
      // Only the part of the source square inside the picture is copied.
      ClearOutside(tile, from.intersected(in.snapshot->BoundsRect()).translated(-from.topLeft()));
      BlendTile(picture, tile, q.topLeft(), in.selection);
      return q;
    }
  }
  return q;
}
