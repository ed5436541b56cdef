/*
 * Keeps the selection as 16.16 contours and converts them to Clipper paths and back to merge or
 * invert them, or to floating-point polygons for the shared filler to build masks and fill pixels.
 * TSelection always holds at least one contour: the constructor, Clear, SetContours and
 * DropLastContour each leave one, so front() and back() are always valid. Any clipping failure
 * leaves an empty result.
 */
#include "editor/core/selection.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/base/numeric.h"

namespace {

// Copies the raw 16.16 integers unscaled, so one pixel is 65536 Clipper units and no precision is
// lost.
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
    // An empty path would leave no front() to repeat below.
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
  // A throw from AddPath or Execute becomes false, so callers only check the return value.
  try {
    ClipperLib::Clipper clipper;
    // Degenerate paths (fewer than three distinct points) are simply not added.
    for (const auto& p : subject) clipper.AddPath(p, ClipperLib::ptSubject, true);
    for (const auto& p : clip) clipper.AddPath(p, ClipperLib::ptClip, true);
    // Both sides use non-zero fill, so overlapping subject contours with the same winding merge
    // into one area.
    return clipper.Execute(type, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TSelection::SetContours(TContours contours) {
  fContours = std::move(contours);
  // Keeps the at-least-one-contour rule, e.g. when a clipping result or an inversion is empty.
  if (fContours.empty()) fContours.emplace_back();
}

void TSelection::Clear() {
  fContours.assign(1, TContour());
}

void TSelection::NewContour() { fContours.emplace_back(); }

void TSelection::DropLastContour() {
  // With only one contour left it is emptied instead of removed, keeping the at-least-one rule.
  if (fContours.size() > 1)
    fContours.pop_back();
  else
    fContours.front().clear();
}

bool TSelection::HasSelection() const {
  // Two or more contours count as a selection whatever they hold; a single one counts only if some
  // point differs from its first, so an empty contour or StartRect's five equal points do not.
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
  // Parity: a point inside an outer contour and a hole contour inside it counts 2, so it is
  // outside.
  return inside % 2 == 1;
}

void TSelection::Offset(int dx, int dy) {
  // Goes through double so whole pixels are added in pixel units, e.g. 2.5 px + 3 = 5.5 px, then
  // back to 16.16.
  auto moved = [](TFixed v, int d) { return ToFixed(FixedToDouble(v) + d); };
  for (TContour& c : fContours)
    for (TFixedPoint& p : c) {
      p.X = moved(p.X, dx);
      p.Y = moved(p.Y, dy);
    }
}

bool TSelection::MergeSelection(TClipType clipType) {
  // A single contour has nothing to combine with; it stays as the selection and true is returned.
  if (fContours.size() < 2) return true;
  ClipperLib::Paths subject, clip, result;
  // With contours A, B, C the subject is A and B, and the clip is C.
  for (size_t i = 0; i + 1 < fContours.size(); ++i) subject.push_back(ToPath(fContours[i]));
  clip.push_back(ToPath(fContours.back()));
  const bool ok = Clip(subject, clip,
                       clipType == TClipType::ctUnion ? ClipperLib::ctUnion : ClipperLib::ctDifference, result);
  // On failure the selection becomes empty: SetContours inserts one empty contour.
  SetContours(ok ? FromPaths(result) : TContours());
  return ok;
}

void TSelection::StartRect(QPoint p) {
  const TFixedPoint f = PixelToFixed(p);
  // The closed rectangle collapsed to p; HasSelection ignores it until a drag spreads the points.
  fContours.back().assign(5, f);
}

void TSelection::UpdateSelectionShape(QPoint start, QPoint p, TSelKind kind) {
  TContour& c = fContours.back();
  if (kind == TSelKind::skRect) {
    const TFixedPoint a = PixelToFixed(start), q = PixelToFixed(p);
    // Closed by repeating a; the winding follows the drag direction.
    c = {a, {q.X, a.Y}, q, {a.X, q.Y}, a};
  } else if (kind == TSelKind::skOval) {
    // The oval is built from the two drag corners as float pixel coordinates.
    EllipseToPolyline(TFloatRect{float(start.x()), float(start.y()), float(p.x()), float(p.y())}, c);
  }
}

QRect TSelection::Bounds() const {
  bool any = false;
  TFixed x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (const TContour& c : fContours)
    for (const TFixedPoint& p : c) {
      // The first point seeds all four extremes, so the initial zeros never enter the box.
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
  // Rounded outward: x0 = 2.5 and x1 = 7.25 give l = 2 and r = 8.
  const int l = int(std::floor(FixedToDouble(x0))), t = int(std::floor(FixedToDouble(y0)));
  const int r = int(std::ceil(FixedToDouble(x1))), b = int(std::ceil(FixedToDouble(y1)));
  if (r <= l || b <= t) return QRect();
  return QRect(QPoint(l, t), QPoint(r - 1, b - 1));
}

TContours InvertContours(const TContours& src, int width, int height, bool* ok) {
  // The picture rectangle is the only subject; every src contour is a clip.
  const TFixed r = ToFixed(width), b = ToFixed(height);
  const TContour rect = {{0, 0}, {r, 0}, {r, b}, {0, b}, {0, 0}};
  ClipperLib::Paths clip, result;
  for (const TContour& c : src) clip.push_back(ToPath(c));
  const bool done = Clip({ToPath(rect)}, clip, ClipperLib::ctDifference, result);
  if (ok) *ok = done;
  return done ? FromPaths(result) : TContours();
}

bool NearContourStart(TFixedPoint first, TFixedPoint p, double viewScale) {
  // The negated test also rejects NaN; a zero or tiny scale would blow up the threshold below.
  if (!(viewScale > 0.0001)) return false;
  // Six screen pixels in 16.16 picture units: at viewScale 2, 6 / 2 = 3 pixels, 3 * 65536 =
  // 196608.
  const int64_t t = Round64(6.0 / viewScale * 65536.0);
  // Widened to int64_t before subtracting, so the difference cannot overflow.
  return std::llabs(int64_t(first.X) - p.X) < t && std::llabs(int64_t(first.Y) - p.Y) < t;
}

TPolyContours ToPolyContours(const TContours& contours, QPointF offset) {
  TPolyContours out;
  out.reserve(contours.size());
  for (const TContour& c : contours) {
    // Fewer than two points form no edge to fill.
    if (c.size() < 2) continue;
    std::vector<QPointF> pts;
    pts.reserve(c.size());
    for (const TFixedPoint& p : c) pts.emplace_back(FixedToDouble(p.X) + offset.x(), FixedToDouble(p.Y) + offset.y());
    out.push_back(std::move(pts));
  }
  return out;
}

std::shared_ptr<const TAlphaMask> MaskOutsideSelection(const TSelection& selection, int width, int height) {
  // No selection or a picture without pixels: null, so everything may be painted.
  if (!selection.HasSelection() || width <= 0 || height <= 0) return nullptr;
  bool ok = true;
  const TContours inverse = InvertContours(selection.Contours(), width, height, &ok);
  auto mask = std::make_shared<TAlphaMask>(
      PolygonCoverage(width, height, ok ? ToPolyContours(inverse) : TPolyContours(), TPolyFillMode::pfAlternate));
  if (mask->alpha.empty()) return nullptr;
  // Coverage 0 of the inverse means wholly inside the selection: 255. Any coverage, even 1 on the
  // border, gives 0.
  for (uint8_t& m : mask->alpha) m = (ok && m == 0) ? 255 : 0;
  return mask;
}

QRect FillSelection(TBitmap32& picture, const TSelection& selection, TColor32 colour) {
  const QRect r = selection.Bounds().intersected(picture.BoundsRect());
  if (r.isEmpty()) return QRect();
  // Sets the top byte, so the fill is opaque.
  colour |= 0xFF000000u;
  // Shifted by -topLeft so the mask's (0, 0) is r's top-left pixel; the mask is only r's size.
  const TAlphaMask cover = PolygonCoverage(r.width(), r.height(), ToPolyContours(selection.Contours(), -QPointF(r.topLeft())),
                                           TPolyFillMode::pfAlternate);
  if (cover.alpha.empty()) return QRect();
  for (int y = 0; y < r.height(); ++y) {
    TColor32* p = picture.ScanLine(r.top() + y) + r.left();
    for (int x = 0; x < r.width(); ++x) {
      const uint8_t c = cover.At(x, y);
      if (c == 0) continue;
      // Coverage 230 to 255 writes the colour outright; 1 to 229 blends with the coverage as
      // opacity.
      p[x] = c > kDeleteOpaqueCoverage ? colour : BlendPixel(colour, p[x], c);
    }
  }
  return r;
}
