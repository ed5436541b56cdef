#include "editor/core/selection.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/base/numeric.h"
#include "core/base/parallel.h"

namespace {

ClipperLib::Path ToPath(const TContour& c) {
  ClipperLib::Path path;
  path.reserve(c.size());
  for (const TFixedPoint& p : c) path.push_back(ClipperLib::IntPoint(p.X, p.Y));
  return path;
}

// Clipper gives each polygon once, without repeating the first point; our
// finished contours close themselves explicitly. Clipper's results lie inside
// the input's range, so they fit 16.16 again.
TContours FromPaths(const ClipperLib::Paths& paths) {
  TContours out;
  out.reserve(paths.size());
  for (const ClipperLib::Path& path : paths) {
    if (path.empty()) continue;
    TContour c;
    c.reserve(path.size() + 1);
    for (const ClipperLib::IntPoint& p : path) c.push_back({TFixed(p.X), TFixed(p.Y)});
    c.push_back(c.front());
    out.push_back(std::move(c));
  }
  return out;
}

// Runs one clipping; false when Clipper refuses or throws.
bool Clip(const ClipperLib::Paths& subject, const ClipperLib::Paths& clip, ClipperLib::ClipType type,
          ClipperLib::Paths& result) {
  try {
    ClipperLib::Clipper clipper;
    // Degenerate paths (fewer than three distinct points) are simply not added.
    for (const auto& p : subject) clipper.AddPath(p, ClipperLib::ptSubject, true);
    for (const auto& p : clip) clipper.AddPath(p, ClipperLib::ptClip, true);
    return clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  } catch (const std::exception&) {
    return false;
  }
}

// One non-horizontal edge in pixel units, top end first.
struct TEdge {
  double yTop, yBottom, xTop, dxdy;
};

std::vector<TEdge> BuildEdges(const TContours& contours) {
  std::vector<TEdge> edges;
  for (const TContour& c : contours) {
    const size_t n = c.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const TFixedPoint& a = c[i];
      const TFixedPoint& b = c[(i + 1) % n];  // the fill closes every contour
      if (a.Y == b.Y) continue;
      const TFixedPoint& t = a.Y < b.Y ? a : b;
      const TFixedPoint& u = a.Y < b.Y ? b : a;
      TEdge e;
      e.yTop = FixedToDouble(t.Y);
      e.yBottom = FixedToDouble(u.Y);
      e.xTop = FixedToDouble(t.X);
      e.dxdy = (FixedToDouble(u.X) - e.xTop) / (e.yBottom - e.yTop);
      edges.push_back(e);
    }
  }
  std::sort(edges.begin(), edges.end(), [](const TEdge& a, const TEdge& b) { return a.yTop < b.yTop; });
  return edges;
}

// Adds the span [a, b) (pixel units relative to the row's first pixel, clamped
// to 0..w) to a row: partial pixels into `part`, whole ones as a run in `run`
// (+1 at its start, -1 after its end).
void AddSpan(double a, double b, int w, std::vector<double>& part, std::vector<int>& run) {
  a = std::max(a, 0.0);
  b = std::min(b, double(w));
  if (!(a < b)) return;
  const int ia = int(std::floor(a)), ib = int(std::floor(b));
  if (ia == ib) {
    part[ia] += b - a;
    return;
  }
  part[ia] += ia + 1 - a;
  run[ia + 1] += 1;
  run[ib] -= 1;
  if (ib < w) part[ib] += b - ib;
}

void RasterizeRows(const std::vector<TEdge>& edges, int subsamples, const QRect& area, uint8_t* out, int rowBegin,
                   int rowEnd) {
  const int w = area.width();
  std::vector<double> part(size_t(w) + 1);
  std::vector<int> run(size_t(w) + 2);
  std::vector<const TEdge*> active;
  std::vector<double> xs;
  // Edges that end above the band join the active list at the first line and
  // leave it at once.
  size_t next = 0;
  for (int row = rowBegin; row < rowEnd; ++row) {
    std::fill(part.begin(), part.end(), 0.0);
    std::fill(run.begin(), run.end(), 0);
    bool any = false;
    for (int k = 0; k < subsamples; ++k) {
      const double y = area.top() + row + (k + 0.5) / subsamples;
      while (next < edges.size() && edges[next].yTop <= y) active.push_back(&edges[next++]);
      active.erase(std::remove_if(active.begin(), active.end(), [y](const TEdge* e) { return e->yBottom <= y; }),
                   active.end());
      if (active.empty()) continue;
      xs.clear();
      for (const TEdge* e : active)
        if (e->yTop <= y) xs.push_back(e->xTop + (y - e->yTop) * e->dxdy);
      std::sort(xs.begin(), xs.end());
      for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        AddSpan(xs[i] - area.left(), xs[i + 1] - area.left(), w, part, run);
        any = true;
      }
    }
    uint8_t* o = out + size_t(row) * w;
    if (!any) {
      std::fill(o, o + w, uint8_t(0));
      continue;
    }
    int whole = 0;
    const double toByte = 255.0 / subsamples;
    for (int x = 0; x < w; ++x) {
      whole += run[x];
      o[x] = ClampByte(Round((whole + part[x]) * toByte));
    }
  }
}

}  // namespace

void TSelection::SetContours(TContours contours) {
  fContours = std::move(contours);
  if (fContours.empty()) fContours.emplace_back();
}

void TSelection::Clear() {
  fContours.assign(1, TContour());
}

void TSelection::NewContour() { fContours.emplace_back(); }

void TSelection::DropLastContour() {
  if (fContours.size() > 1)
    fContours.pop_back();
  else
    fContours.front().clear();
}

bool TSelection::HasSelection() const {
  if (fContours.size() > 1) return true;
  const TContour& c = fContours.front();
  for (size_t i = 1; i < c.size(); ++i)
    if (!(c[i] == c[0])) return true;
  return false;
}

bool TSelection::PointInSelection(TFixedPoint p) const {
  int inside = 0;
  for (const TContour& c : fContours)
    if (PtInPolygon(p, c)) ++inside;
  return inside % 2 == 1;
}

void TSelection::Offset(int dx, int dy) {
  auto moved = [](TFixed v, int d) { return ToFixed(FixedToDouble(v) + d); };
  for (TContour& c : fContours)
    for (TFixedPoint& p : c) {
      p.X = moved(p.X, dx);
      p.Y = moved(p.Y, dy);
    }
}

bool TSelection::Merge(TClipType clipType) {
  if (fContours.size() < 2) return true;
  ClipperLib::Paths subject, clip, result;
  for (size_t i = 0; i + 1 < fContours.size(); ++i) subject.push_back(ToPath(fContours[i]));
  clip.push_back(ToPath(fContours.back()));
  const bool ok = Clip(subject, clip,
                       clipType == TClipType::ctUnion ? ClipperLib::ctUnion : ClipperLib::ctDifference, result);
  SetContours(ok ? FromPaths(result) : TContours());
  return ok;
}

void TSelection::StartRect(QPoint p) {
  const TFixedPoint f = PixelToFixed(p);
  fContours.back().assign(5, f);
}

void TSelection::UpdateShape(QPoint start, QPoint p, TSelKind kind) {
  TContour& c = fContours.back();
  if (kind == TSelKind::skRect) {
    const TFixedPoint a = PixelToFixed(start), q = PixelToFixed(p);
    c = {a, {q.X, a.Y}, q, {a.X, q.Y}, a};
  } else if (kind == TSelKind::skOval) {
    EllipseToPolyline(TFloatRect{float(start.x()), float(start.y()), float(p.x()), float(p.y())}, c);
  }
}

QRect TSelection::Bounds() const {
  bool any = false;
  TFixed x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const TContour& c : fContours)
    for (const TFixedPoint& p : c) {
      if (!any) {
        x0 = x1 = p.X;
        y0 = y1 = p.Y;
        any = true;
      }
      x0 = std::min(x0, p.X);
      x1 = std::max(x1, p.X);
      y0 = std::min(y0, p.Y);
      y1 = std::max(y1, p.Y);
    }
  if (!any) return QRect();
  const int l = int(std::floor(FixedToDouble(x0))), t = int(std::floor(FixedToDouble(y0)));
  const int r = int(std::ceil(FixedToDouble(x1))), b = int(std::ceil(FixedToDouble(y1)));
  if (r <= l || b <= t) return QRect();
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

TContours InvertContours(const TContours& src, int width, int height, bool* ok) {
  const TFixed r = ToFixed(width), b = ToFixed(height);
  const TContour rect = {{0, 0}, {r, 0}, {r, b}, {0, b}, {0, 0}};
  ClipperLib::Paths clip, result;
  for (const TContour& c : src) clip.push_back(ToPath(c));
  const bool done = Clip({ToPath(rect)}, clip, ClipperLib::ctDifference, result);
  if (ok) *ok = done;
  return done ? FromPaths(result) : TContours();
}

bool NearContourStart(TFixedPoint first, TFixedPoint p, double viewScale) {
  if (!(viewScale > 0.0001)) return false;
  const int64_t t = Round64(6.0 / viewScale * 65536.0);
  return std::llabs(int64_t(first.X) - p.X) < t && std::llabs(int64_t(first.Y) - p.Y) < t;
}

void RasterizeCoverage(const TContours& contours, int subsamples, const QRect& area, uint8_t* out) {
  if (area.isEmpty()) return;
  subsamples = std::max(1, subsamples);
  const std::vector<TEdge> edges = BuildEdges(contours);
  const int w = area.width();
  ParallelFor(area.height(), std::max(16, 65536 / w), [&](int begin, int end) {
    RasterizeRows(edges, subsamples, area, out, begin, end);
  });
}

TSelectionMask TSelectionMask::Build(const TSelection& selection, int width, int height) {
  TSelectionMask mask;
  if (!selection.HasSelection() || width <= 0 || height <= 0) return mask;
  mask.fWidth = width;
  mask.fHeight = height;
  mask.fData.assign(size_t(width) * height, 0);
  bool ok = true;
  const TContours inverse = InvertContours(selection.Contours(), width, height, &ok);
  if (!ok) return mask;  // a failed clipping leaves nothing paintable rather than everything
  RasterizeCoverage(inverse, kSelectionSubsamples, QRect(0, 0, width, height), mask.fData.data());
  for (uint8_t& m : mask.fData) m = m == 0 ? 255 : 0;
  return mask;
}

void ApplySelectionMask(TBitmap32& tile, int left, int top, const TSelectionMask& mask) {
  if (mask.Empty()) return;
  for (int y = 0; y < tile.Height(); ++y) {
    TColor32* p = tile.ScanLine(y);
    const int py = top + y;
    const bool rowInside = py >= 0 && py < mask.Height();
    const uint8_t* m = rowInside ? mask.Row(py) : nullptr;
    for (int x = 0; x < tile.Width(); ++x) {
      const int px = left + x;
      const int a = (m && px >= 0 && px < mask.Width()) ? m[px] : 0;
      if (a == 255) continue;
      if (a == 0) {
        p[x] = 0;
        continue;
      }
      const int alpha = (AlphaOf(p[x]) * a + 127) / 255;
      p[x] = (p[x] & 0x00FFFFFFu) | (TColor32(alpha) << 24);
    }
  }
}

QRect FillSelection(TBitmap32& picture, const TSelection& selection, TColor32 colour) {
  const QRect r = selection.Bounds().intersected(picture.BoundsRect());
  if (r.isEmpty()) return QRect();
  colour |= 0xFF000000u;
  std::vector<uint8_t> cover(size_t(r.width()) * r.height());
  RasterizeCoverage(selection.Contours(), selection.Subsamples(), r, cover.data());
  for (int y = 0; y < r.height(); ++y) {
    TColor32* p = picture.ScanLine(r.top() + y) + r.left();
    const uint8_t* c = cover.data() + size_t(y) * r.width();
    for (int x = 0; x < r.width(); ++x) {
      if (c[x] == 0) continue;
      p[x] = c[x] > kDeleteOpaqueCoverage ? colour : BlendPixel((colour & 0x00FFFFFFu) | (TColor32(c[x]) << 24), p[x]);
    }
  }
  return r;
}
