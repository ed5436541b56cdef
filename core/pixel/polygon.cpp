/*
 * Rasterises closed contours into anti-aliased coverage, used to blend a colour into a bitmap or
 * to fill an 8-bit mask. BuildEdges keeps the non-horizontal edges, sorted by top. Rasterize
 * splits the rows with RunRows and tracks the edges active on each row. On 16 sub-scanlines it
 * adds each inside span to a partial-pixel buffer and a difference buffer, whose prefix sum gives
 * per-pixel coverage for the caller's sink. Each row belongs to exactly one range, so sinks write
 * disjoint rows.
 */
#include "core/pixel/polygon.h"

#include <algorithm>
#include <cmath>

#include "core/pixel/pixel_parallel.h"

using namespace pixel_detail;

namespace {

// Coverage is counted in sixteenths of a row, so a horizontal edge at y + 0.5 covers 8 of 16
// sub-scanlines and gives 0.5.
constexpr int kSub = 16;  // sub-scanlines per pixel row

// An edge stored top to bottom; dir keeps the contour's direction so winding can still be counted
// after the edges are reordered.
struct TEdge {
  double y0, y1;  // y0 < y1
  double x0;      // x at y0
  double dxdy;
  int dir;        // +1 downwards in the contour, -1 upwards
};

std::vector<TEdge> BuildEdges(const TPolyContours& contours, int height) {
  std::vector<TEdge> edges;
  for (const auto& c : contours) {
    if (c.size() < 2) continue;
    bool finite = true;
    for (const QPointF& p : c) finite = finite && std::isfinite(p.x()) && std::isfinite(p.y());
    if (!finite) continue;
    for (size_t i = 0; i < c.size(); ++i) {
      const QPointF& a = c[i];
      const QPointF& b = c[(i + 1) % c.size()];
      if (a.y() == b.y()) continue;  // horizontal edges cross no scanline
      TEdge e;
      e.dir = b.y() > a.y() ? 1 : -1;
      const QPointF& top = e.dir > 0 ? a : b;
      const QPointF& bottom = e.dir > 0 ? b : a;
      e.y0 = top.y();
      e.y1 = bottom.y();
      // Edges wholly above row 0, or at or below the last row, never reach a sampled sub-scanline.
      if (e.y1 <= 0 || e.y0 >= height) continue;
      e.x0 = top.x();
      e.dxdy = (bottom.x() - top.x()) / (bottom.y() - top.y());
      edges.push_back(e);
    }
  }
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.y0 < b.y0; });
  return edges;
}

struct TCrossing {
  double x;
  int dir;
  // Ties on x fall back to dir, so equal crossings, and with them the winding sequence, always
  // come in the same order.
  bool operator<(const TCrossing& o) const { return x < o.x || (x == o.x && dir < o.dir); }
};

// Rasterises rows [0, height) of the polygon and hands each row that has any
// coverage to sink(y, xBegin, xEnd, coverage) with coverage[x - xBegin] in
// 0..1.
template <class Sink>
void Rasterize(int width, int height, const TPolyContours& contours, TPolyFillMode mode, Sink&& sink) {
  if (width <= 0 || height <= 0) return;
  const std::vector<TEdge> edges = BuildEdges(contours, height);
  if (edges.empty()) return;
  // Rows above the highest edge top are skipped; a topmost edge at y0 = 3.7 starts the scan at row
  // 3.
  const int firstRow = std::max(0, static_cast<int>(std::floor(edges.front().y0)));
  const int rows = height - firstRow;
  if (rows <= 0) return;
  const bool evenOdd = mode == TPolyFillMode::pfAlternate;
  RunRows(rows, 16, [&](int b, int e) {
    // Two spare slots: a span ending at x = width writes cell[width] and run[width], and clearing
    // reaches index maxX + 1.
    std::vector<float> cell(static_cast<size_t>(width) + 2, 0.0f), run(static_cast<size_t>(width) + 2, 0.0f);
    std::vector<float> cover(static_cast<size_t>(width));
    std::vector<const TEdge*> active;
    std::vector<TCrossing> cross;
    // Each range scans from the first edge; edges that end above its first row fail the y1 test
    // and are never added.
    size_t next = 0;  // first edge not yet considered, by top
    for (int r = b; r < e; ++r) {
      const int y = firstRow + r;
      // Active edges: those overlapping [y, y + 1).
      while (next < edges.size() && edges[next].y0 < y + 1) {
        if (edges[next].y1 > y) active.push_back(&edges[next]);
        ++next;
      }
      std::erase_if(active, [y](const TEdge* ed) { return ed->y1 <= y; });
      if (active.empty()) {
        // No active edge and none left to come, so no lower row can have coverage.
        if (next >= edges.size()) break;
        continue;
      }
      int minX = width, maxX = -1;
      auto addSpan = [&](double xa, double xb) {
        xa = std::max(xa, 0.0);
        xb = std::min(xb, double(width));
        if (!(xa < xb)) return;
        // For xa = 2.25 and xb = 5.5: cell[2] += 0.75, run[3] += 1, run[5] -= 1 and cell[5] +=
        // 0.5, so pixels 3 and 4 count fully and the end pixels partly.
        const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
        minX = std::min(minX, ia);
        maxX = std::max(maxX, std::min(ib, width - 1));
        if (ia == ib) {
          cell[static_cast<size_t>(ia)] += static_cast<float>(xb - xa);
          return;
        }
        cell[static_cast<size_t>(ia)] += static_cast<float>(ia + 1 - xa);
        run[static_cast<size_t>(ia) + 1] += 1.0f;
        run[static_cast<size_t>(ib)] -= 1.0f;
        cell[static_cast<size_t>(ib)] += static_cast<float>(xb - ib);
      };
      for (int k = 0; k < kSub; ++k) {
        // Sub-scanline centres are y + 1/32, y + 3/32 and so on. Edges are half-open [y0, y1), so
        // a vertex where one edge ends and the next begins is not counted twice.
        const double sy = y + (k + 0.5) / kSub;
        cross.clear();
        for (const TEdge* ed : active)
          if (ed->y0 <= sy && sy < ed->y1) cross.push_back({ed->x0 + (sy - ed->y0) * ed->dxdy, ed->dir});
        if (cross.size() < 2) continue;
        std::sort(cross.begin(), cross.end());
        int wind = 0;
        for (size_t i = 0; i + 1 < cross.size(); ++i) {
          wind += cross[i].dir;
          const bool inside = evenOdd ? (wind & 1) != 0 : wind != 0;
          if (inside) addSpan(cross[i].x, cross[i + 1].x);
        }
      }
      if (maxX < minX) continue;
      float acc = 0;
      for (int x = minX; x <= maxX; ++x) {
        acc += run[static_cast<size_t>(x)];
        // The prefix sum of run counts the sub-scanlines that fully cover x; adding the partial
        // cell and dividing by 16 gives 0..1.
        const float c = (cell[static_cast<size_t>(x)] + acc) * (1.0f / kSub);
        cover[static_cast<size_t>(x - minX)] = std::clamp(c, 0.0f, 1.0f);
      }
      // Only the touched range is reset, which leaves both buffers zero for the next row.
      std::fill(cell.begin() + minX, cell.begin() + maxX + 2, 0.0f);
      std::fill(run.begin() + minX, run.begin() + maxX + 2, 0.0f);
      sink(y, minX, maxX + 1, static_cast<const float*>(cover.data()));
    }
  });
}

inline uint8_t CoverageByte(float c) { return static_cast<uint8_t>(c * 255.0f + 0.5f); }

}  // namespace

void FillPolygonAA(TBitmap32& dst, const TPolyContours& contours, TColor32 color, TPolyFillMode mode) {
  if (dst.Empty() || AlphaOf(color) == 0) return;
  const bool opaque = AlphaOf(color) == 255;
  Rasterize(dst.Width(), dst.Height(), contours, mode, [&](int y, int xb, int xe, const float* cov) {
    TColor32* d = dst.ScanLine(y);
    for (int x = xb; x < xe; ++x) {
      const uint8_t c = CoverageByte(cov[x - xb]);
      if (c == 0) continue;
      // A fully covered pixel with an opaque colour is replaced outright; other pixels blend with
      // the coverage byte.
      d[x] = (c == 255 && opaque) ? color : BlendPixel(color, d[x], c);
    }
  });
}

TAlphaMask PolygonCoverage(int width, int height, const TPolyContours& contours, TPolyFillMode mode) {
  TAlphaMask m;
  if (width <= 0 || height <= 0 || !BitmapSizeAllowed(width, height)) return m;
  m.width = width;
  m.height = height;
  m.alpha.assign(static_cast<size_t>(width) * height, 0);
  Rasterize(width, height, contours, mode, [&](int y, int xb, int xe, const float* cov) {
    uint8_t* row = m.alpha.data() + static_cast<size_t>(y) * width;
    for (int x = xb; x < xe; ++x) row[x] = CoverageByte(cov[x - xb]);
  });
  return m;
}
