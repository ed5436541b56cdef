#include "core/text/efont_text.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/parallel.h"
#include "core/base/textcodec.h"
#include "core/base/wincolor.h"
#include "core/pixel/gaussian_blur.h"
#include "core/pixel/resample.h"

namespace {

// Outlines are made at this pixel size, unhinted, and scaled to the cell
// height asked for: the shapes then scale exactly and fractional sizes work.
constexpr int kRefPixelSize = 1024;

// Transparent white, the background of every caption picture.
constexpr TColor32 kClear = 0x00FFFFFF;

// Shadow and glow distances beyond this many pixels are taken as this many.
// No caption uses such offsets; a bogus stored value would otherwise make a
// huge canvas and a blur of that radius over it, which takes hours.
constexpr int64_t kMaxEffectDist = 250;

struct TTextOutline {
  QPainterPath path;  // pixels of the drawing resolution, winding fill
  double blockW = 0;  // width of the widest line (advance widths)
  double blockH = 0;  // number of lines x cell height
};

QFont ReferenceFont(const TEFont& f) {
  QFont q(f.Name);
  q.setPixelSize(kRefPixelSize);
  q.setItalic(f.Italic);
  q.setBold(f.Bold);
  q.setUnderline(f.UnderLine);
  q.setHintingPreference(QFont::PreferNoHinting);
  // Plain advance widths without kerning pairs: line widths (and with them
  // alignment and bends) as stored captions were laid out.
  q.setKerning(false);
  return q;
}

// The text laid out as outlines at the drawing resolution: line i's cell
// starts at y = i * cell, its baseline one ascent lower, and each line is
// aligned within the widest.
TTextOutline LayoutText(const QString& text, const TEFont& f, int64_t cellPx) {
  TTextOutline out;
  out.path.setFillRule(Qt::WindingFill);
  const QStringList lines = SplitLines(text);
  if (lines.isEmpty() || cellPx <= 0) return out;

  const QFont font = ReferenceFont(f);
  const QFontMetricsF fm(font);
  const double lineH = fm.ascent() + fm.descent();
  if (!(lineH > 0)) return out;
  const double scale = double(cellPx) / lineH;

  std::vector<double> widths;
  double maxW = 0;
  for (const QString& line : lines) {
    widths.push_back(fm.horizontalAdvance(line));
    maxW = std::max(maxW, widths.back());
  }
  QPainterPath ref;
  for (int i = 0; i < lines.size(); ++i) {
    if (lines[i].isEmpty()) continue;
    double x = 0;
    if (f.TextAlign == TTextAlign::taCenter)
      x = (maxW - widths[i]) / 2;
    else if (f.TextAlign == TTextAlign::taRight)
      x = maxW - widths[i];
    ref.addText(QPointF(x, i * lineH + fm.ascent()), font, lines[i]);
  }
  out.path = QTransform::fromScale(scale, scale).map(ref);
  out.path.setFillRule(Qt::WindingFill);
  out.blockW = maxW * scale;
  out.blockH = double(lines.size()) * double(cellPx);
  return out;
}

// Bends the outline onto a circle whose inner radius makes the text's inner
// edge cover the share |arc| of its circumference. Returns the path unchanged
// when the bend would not be visible (or cannot be formed, e.g. no width).
QPainterPath BendOutline(const TTextOutline& t, double arc) {
  constexpr double pi = std::numbers::pi;
  const double w = t.blockW, h = t.blockH;
  const double radius = std::nearbyint(w / std::fabs(arc) / 2 / pi);
  if (!std::isfinite(radius) || radius < 1 || w * w / (8 * radius) < 0.01) return t.path;

  // Straight edges longer than this would turn into visible chords (an
  // underline is one long rectangle); they are split first. The sagitta of a
  // piece of length l on radius R is about l^2 / 8R: kept near 0.1 pixel.
  const double maxStep = std::max(1.0, std::sqrt(0.8 * radius));
  auto map = [&](QPointF p) {
    double r, a;
    if (arc > 0) {
      r = p.y() + radius;
      a = 3 * pi / 2 - w / radius / 2 + p.x() / radius;
    } else {
      r = radius + h - p.y();
      a = pi / 2 + w / radius / 2 - p.x() / radius;
    }
    return QPointF(r * std::cos(a), -r * std::sin(a));
  };

  QPainterPath bent;
  bent.setFillRule(Qt::WindingFill);
  for (const QPolygonF& poly : t.path.toSubpathPolygons()) {
    if (poly.isEmpty()) continue;
    bent.moveTo(map(poly[0]));
    for (int i = 1; i < poly.size(); ++i) {
      const QPointF a = poly[i - 1], b = poly[i];
      const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
      const int steps = len > maxStep ? static_cast<int>(std::ceil(len / maxStep)) : 1;
      for (int s = 1; s <= steps; ++s) bent.lineTo(map(a + (b - a) * (double(s) / steps)));
    }
    bent.closeSubpath();
  }
  const QRectF r = bent.boundingRect();
  bent.translate(-r.left(), -r.top());
  return bent;
}

// Anti-aliased coverage (0..255) of a path filled with its fill rule, on a
// width x height grid.
std::vector<uint8_t> PathCoverage(const QPainterPath& path, int width, int height) {
  std::vector<uint8_t> cov(static_cast<size_t>(width) * height, 0);
  if (path.isEmpty()) return cov;
  QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) throw std::bad_alloc();
  img.fill(0);
  {
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.fillPath(path, Qt::black);
  }
  ParallelFor(height, 64, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      uint8_t* out = cov.data() + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) out[x] = static_cast<uint8_t>(qAlpha(row[x]));
    }
  });
  return cov;
}

// The coverage grown outward by `grow` pixels: every pixel within that
// distance of the shape (a pixel at least half covered) is covered, with a
// one-pixel soft edge. Distances come from an exact Euclidean distance
// transform (column sweeps, then the lower envelope of parabolas per row), so
// the cost does not depend on the distance. Corners come out round.
std::vector<uint8_t> GrowCoverage(const std::vector<uint8_t>& cov, int width, int height, int grow) {
  const float far = float(grow + 2);
  const float farSq = far * far;
  // Distance along each column to the nearest inside pixel (capped), swept
  // down and then up a row at a time.
  std::vector<float> col(cov.size());
  std::vector<float> run(width, far);
  for (int y = 0; y < height; ++y) {
    const size_t base = static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      run[x] = cov[base + x] >= 128 ? 0.0f : std::min(run[x] + 1, far);
      col[base + x] = run[x];
    }
  }
  std::fill(run.begin(), run.end(), far);
  for (int y = height - 1; y >= 0; --y) {
    const size_t base = static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      run[x] = col[base + x] == 0 ? 0.0f : std::min(run[x] + 1, far);
      col[base + x] = std::min(col[base + x], run[x]);
    }
  }
  std::vector<uint8_t> out(cov.size());
  ParallelFor(height, 32, [&](int y0, int y1) {
    std::vector<double> f(width), z(width + 1);
    std::vector<int> v(width);
    for (int y = y0; y < y1; ++y) {
      const size_t base = static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x)
        f[x] = col[base + x] >= far ? double(farSq) * 4 : double(col[base + x]) * col[base + x];
      // Lower envelope of the parabolas (x - q)^2 + f(q); v holds their
      // apexes, z the boundaries between them.
      int k = 0;
      v[0] = 0;
      z[0] = -1e300;
      z[1] = 1e300;
      auto meet = [&](int q, int p) {
        return ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
      };
      for (int q = 1; q < width; ++q) {
        double sx = meet(q, v[k]);
        while (sx <= z[k]) sx = meet(q, v[--k]);
        ++k;
        v[k] = q;
        z[k] = sx;
        z[k + 1] = 1e300;
      }
      k = 0;
      for (int x = 0; x < width; ++x) {
        while (z[k + 1] < x) ++k;
        const double dx = x - v[k];
        const double dist = std::sqrt(dx * dx + f[v[k]]);
        const double c = std::clamp(grow + 0.5 - dist, 0.0, 1.0) * 255.0 + 0.5;
        out[base + x] = std::max(cov[base + x], static_cast<uint8_t>(c));
      }
    }
  });
  return out;
}

// Paints `color` through the coverage grid, moved by (dx, dy), over the canvas.
void BlendCoverage(TBitmap32& canvas, const std::vector<uint8_t>& cov, int dx, int dy, TColor color) {
  const TColor32 c = WinColorToColor32(color);
  const int w = canvas.Width(), h = canvas.Height();
  const int x0 = std::max(0, dx), x1 = std::min(w, w + dx);
  ParallelFor(h, 64, [&](int y0, int y1) {
    for (int y = std::max(y0, dy); y < std::min(y1, h + dy); ++y) {
      const uint8_t* src = cov.data() + static_cast<size_t>(y - dy) * w;
      TColor32* row = canvas.ScanLine(y);
      for (int x = x0; x < x1; ++x)
        if (const uint8_t a = src[x - dx]) row[x] = BlendPixel(c, row[x], a);
    }
  });
}

}  // namespace

int64_t EFontCellHeightPx(double sizeMm, double dpi, int ss) {
  const double px = sizeMm * dpi * std::max(ss, 1) / 25.4;
  if (!(px > 0)) return 0;  // also NaN
  return Round64(px);       // saturates for huge values
}

bool RenderEFontText(TBitmap32& dst, const QString& text, const TEFont& font, double arc, double dpi, int ss) {
  ss = std::max(ss, 1);
  arc = std::isfinite(arc) ? std::clamp(arc, -1.0, 1.0) : 0.0;
  const int64_t cellPx = EFontCellHeightPx(font.Size, dpi, ss);
  // Glyphs of such a cell would not fit any allowed picture (even a dot is a
  // fair share of the cell); refuse before laying anything out.
  if (cellPx > 4 * int64_t(kMaxBitmapSide)) {
    dst.Delete();
    return false;
  }

  TTextOutline outline = LayoutText(text, font, cellPx);
  QPainterPath glyphs = arc != 0 && !outline.path.isEmpty() ? BendOutline(outline, arc) : outline.path;

  // The ink's bounds, each edge rounded to a whole pixel.
  const QRectF ink = glyphs.isEmpty() ? QRectF() : glyphs.boundingRect();
  const int64_t left = Round64(ink.left()), top = Round64(ink.top());
  const int64_t w = Round64(ink.right()) - left, h = Round64(ink.bottom()) - top;

  // Room for the effects; the offset moves the glyphs away from a shadow
  // that falls up or left, and into the middle of the glow.
  int64_t width = w, height = h, ox = 0, oy = 0;
  const int64_t d = std::clamp<int64_t>(font.ShadDist, -kMaxEffectDist, kMaxEffectDist);
  const int64_t g = std::clamp<int64_t>(font.GlowDist, -kMaxEffectDist, kMaxEffectDist);
  if (font.Shadow) {
    width += std::abs(d);
    height += std::abs(d);
    ox += std::abs(std::min<int64_t>(d, 0));
    oy += std::abs(std::min<int64_t>(d, 0));
    if (font.ShadBlur) {
      width += std::abs(3 * d);
      height += std::abs(3 * d);
      ox += std::abs(std::min<int64_t>(3 * d, 0));
      oy += std::abs(std::min<int64_t>(3 * d, 0));
    }
  }
  if (font.Glow) {
    width += std::abs(6 * g);
    height += std::abs(6 * g);
    ox += std::abs(3 * g);
    oy += std::abs(3 * g);
  }
  if (!BitmapSizeAllowed(width + 1, height + 1)) {
    dst.Delete();
    return false;
  }
  glyphs.translate(double(ox - left), double(oy - top));

  TBitmap32 canvas(static_cast<int>(width + 1), static_cast<int>(height + 1));
  canvas.Clear(kClear);
  canvas.DrawMode = TDrawMode::dmBlend;

  const int cw = canvas.Width(), ch = canvas.Height();
  const std::vector<uint8_t> textCov = PathCoverage(glyphs, cw, ch);
  // The glow outline: the glyphs grown outward by the glow distance (a
  // negative distance does not shrink them).
  std::vector<uint8_t> grownCov;
  if (font.Glow && g > 0) grownCov = GrowCoverage(textCov, cw, ch, static_cast<int>(g));
  const std::vector<uint8_t>& outlineCov = grownCov.empty() ? textCov : grownCov;

  if (font.Shadow) {
    BlendCoverage(canvas, font.Glow ? outlineCov : textCov, static_cast<int>(d), static_cast<int>(d), font.ShadColor);
    gmGimpGaussianBlur(canvas, font.ShadBlur ? double(std::abs(d)) : 1.0);
  }
  if (font.Glow) {
    BlendCoverage(canvas, outlineCov, 0, 0, font.GlowColor);
    gmGimpGaussianBlur(canvas, 3.0);
  }
  BlendCoverage(canvas, textCov, 0, 0, font.Color);

  const uint8_t masterAlpha = dst.MasterAlpha;
  if (ss <= 1) {
    dst = std::move(canvas);
  } else {
    const int dw = canvas.Width() / ss, dh = canvas.Height() / ss;
    dst.SetSize(dw, dh);
    if (!dst.Empty()) {
      dst.Clear(kClear);
      StretchDraw(dst, dst.BoundsRect(), canvas, canvas.BoundsRect(), TResamplerKind::rkLinear);
    }
  }
  dst.DrawMode = TDrawMode::dmBlend;
  dst.Resampler = TResamplerKind::rkLinear;
  dst.MasterAlpha = masterAlpha;
  return true;
}
