#include "editor/core/magic_wand.h"

#include <algorithm>
#include <cstddef>

namespace {

// The luminance in thousandths of a level: 0..255000.
inline int LuminanceKey(TColor32 c) { return 114 * BlueOf(c) + 587 * GreenOf(c) + 299 * RedOf(c); }
constexpr int kLuminanceKeys = 255001;

float LuminanceOfKey(int key) { return static_cast<float>(static_cast<long double>(key) / 255000.0L); }

bool WithinTolerance(float luminance, float tolerance, float seedLuminance) {
  const double d = double(luminance) - double(seedLuminance);
  return (d < 0 ? -d : d) <= double(tolerance);
}

}  // namespace

float WandLuminance(TColor32 color) { return LuminanceOfKey(LuminanceKey(color)); }

bool ColorInTolerance(TColor32 color, float tolerance, float seedLuminance) {
  return WithinTolerance(WandLuminance(color), tolerance, seedLuminance);
}

QRect MagicWandFill(const TBitmap32& picture, const QRect& areaIn, QPoint seed, float tolerance,
                      std::vector<uint8_t>& marks) {
  const QRect area = areaIn.intersected(picture.BoundsRect());
  marks.clear();
  if (area.isEmpty() || !area.contains(seed)) return QRect();
  const int w = area.width(), h = area.height();

  const float seedLum = WandLuminance(picture.Pixel(seed.x(), seed.y()));
  // Every pixel's test is a look-up: whether each of the 255001 possible
  // luminances lies within the tolerance is decided once per fill.
  std::vector<uint8_t> accept(kLuminanceKeys);
  for (int k = 0; k < kLuminanceKeys; ++k) accept[size_t(k)] = WithinTolerance(LuminanceOfKey(k), tolerance, seedLum);

  // Each pixel's verdict, so that it is tested once: 0 not yet tested, 1
  // rejected, 2 taken. The grid has a frame of rejected cells around the
  // area, so neighbours need no bounds test.
  const size_t gw = size_t(w) + 2;
  std::vector<uint8_t> visited(gw * (size_t(h) + 2), 0);
  for (size_t x = 0; x < gw; ++x) visited[x] = visited[gw * (size_t(h) + 1) + x] = 1;
  for (size_t y = 1; y <= size_t(h); ++y) visited[y * gw] = visited[y * gw + gw - 1] = 1;

  // A point is its grid cell and its picture pixel. The region grows one
  // generation of neighbours at a time; the two lists serve every generation.
  struct TCell {
    size_t grid, pixel;
  };
  std::vector<TCell> current, next;
  const TColor32* in = picture.Bits();
  const size_t pw = size_t(picture.Width());
  const TCell start{(size_t(seed.y() - area.top()) + 1) * gw + size_t(seed.x() - area.left()) + 1,
                    size_t(seed.y()) * pw + size_t(seed.x())};
  visited[start.grid] = 2;
  next.push_back(start);
  // Up, right, down, left.
  const ptrdiff_t gridStep[4] = {-ptrdiff_t(gw), 1, ptrdiff_t(gw), -1};
  const ptrdiff_t pixelStep[4] = {-ptrdiff_t(pw), 1, ptrdiff_t(pw), -1};
  while (!next.empty()) {
    std::swap(current, next);
    next.clear();
    for (const TCell& c : current)
      for (int k = 0; k < 4; ++k) {
        const size_t g = size_t(ptrdiff_t(c.grid) + gridStep[k]);
        if (visited[g] != 0) continue;
        const size_t p = size_t(ptrdiff_t(c.pixel) + pixelStep[k]);
        if (accept[size_t(LuminanceKey(in[p]))]) {
          visited[g] = 2;
          next.push_back({g, p});
        } else {
          visited[g] = 1;
        }
      }
  }

  marks.assign(size_t(w) * size_t(h), 0);
  int l = w, t = h, r = -1, b = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = visited.data() + (size_t(y) + 1) * gw + 1;
    uint8_t* out = marks.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x)
      if (row[x] == 2) {
        out[x] = 255;
        l = std::min(l, x);
        r = std::max(r, x);
        t = std::min(t, y);
        b = y;
      }
  }
  return QRect(QPoint(l, t), QPoint(r, b));
}
