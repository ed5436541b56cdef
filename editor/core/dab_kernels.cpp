#include "editor/core/dab_kernels.h"

#include <algorithm>
#include <array>
#include <mutex>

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
  for (int j = 0; j < r.height(); ++j) {
    const TColor32* line = src.ScanLine(ClampInt(r.top() + j, 0, h - 1));
    TColor32* out = tile.ScanLine(j);
    for (int i = 0; i < r.width(); ++i) out[i] = line[ClampInt(r.left() + i, 0, w - 1)];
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

// Alpha of the tile's inner S x S pixels (from `border` on) := the weight; the
// border's alpha := 0, so only the dab square takes part in the blend.
void WeightsToAlpha(TBitmap32& tile, const TBrushWeights& wts, int border) {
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
void ToneTransform(TBitmap32& tile, const TBrushWeights& wts, const TToneTable& table) {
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
  if (!in.weights || in.weights->Empty()) return QRect(p, QSize(0, 0));
  const TBrushWeights& wts = *in.weights;
  const int s = wts.Size();
  const QRect q = DabSquare(p, s);
  if (picture.Empty() || !q.intersects(picture.BoundsRect())) return q;

  switch (kind) {
    case TDabKind::Blur:
    case TDabKind::Sharpen: {
      // The filter reads a border around the square, so every pixel of the
      // square is filtered from its own neighbourhood.
      const int border = kind == TDabKind::Blur ? 2 : 1;
      TBitmap32 tile = FetchClamped(picture, q.adjusted(-border, -border, border, border));
      if (kind == TDabKind::Blur) {
        std::array<int, 25> k;
        k.fill(3);
        FilterInBands(tile, border, [&](TBitmap32& b) { Convolve5x5(k, 75, b); });
      } else {
        FilterInBands(tile, border, [](TBitmap32& b) { Convolve3x3({0, -1, 0, -1, 10, -1, 0, -1, 0}, 6, b); });
      }
      WeightsToAlpha(tile, wts, border);
      BlendTile(picture, tile, q.topLeft() - QPoint(border, border), in.selection);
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
