/*
 * Implements the liquify tool from three parts: a radial brush weight built from pinch, feather
 * and pressure; a displacement field of 16.16 fixed-point vectors, one per picture pixel, stored
 * in lazily created blocks; and the dab. PrepareLiquify must run for each stroke with the
 * picture's size. It resets the field and precomputes the brush weights for a square of the brush
 * size. Each Dab pushes the field along the drag within that square, then redraws the square's
 * pixels by sampling, through the field, the snapshot taken before the stroke.
 */
#include "editor/core/liquify.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

// ---- Brush profile ----

void TGenericBrush::SetPressure(float v) { fPressure = float(ClampDouble(v, 0.0, 1.0)); }
void TGenericBrush::SetPinch(float v) { fPinch = float(ClampDouble(v, -1.0, 1.0)); }
void TGenericBrush::SetFeather(float v) { fFeather = float(ClampDouble(v, 0.0, 1.0)); }

// r outside (-1, 1) weighs 0. A pinch of 1 is flat, and a pinch of -1 weighs 1 only at the centre
// (r rounded to 1/65536). Otherwise e = 1 / (1 - p) for positive p or p + 1 for negative p, and
// the weight is (1 - r^e)^(1/e). Example: p = 0.3 gives e of about 1.43, and r = 0.5 gives about
// 0.72.
float PinchProfile(float p, float r) {
  if (r <= -1.0f || r >= 1.0f) return 0.0f;
  if (p == 1.0f) return 1.0f;
  if (p == -1.0f) return Round(double(r) * 65536.0) == 0 ? 1.0f : 0.0f;
  const double e = p > 0 ? 1.0 / (1.0 - p) : p + 1.0;
  const double inner = std::fabs(1.0 - std::fabs(std::pow(double(r), e)));
  return float(std::pow(inner, 1.0 / e));
}

float FeatherProfile(float f, float r) {
  // Example: f = 0.3 keeps the weight at 1 up to r = 0.7; r = 0.8 gives 0.67 and r = 1 gives 0.
  if (f > 0) return float(ClampDouble((1.0 - r) / f, 0.0, 1.0));
  return 1.0f;
}

float TGenericBrush::Weight(float x, float y) const {
  const float r = std::sqrt(x * x + y * y);
  const double w = double(PinchProfile(fPinch, r)) * FeatherProfile(fFeather, r) * fPressure;
  return float(ClampDouble(w, 0.0, 1.0));
}

// ---- Field ----

namespace {
// Whole-pixel positions far outside any picture are clamped anyway; keep them
// within int before they are.
int64_t ClampPos(int64_t v) { return v < -(int64_t(1) << 30) ? -(int64_t(1) << 30) : (v > (int64_t(1) << 30) ? (int64_t(1) << 30) : v); }
// Sums that leave the int32 range stick at its limit instead of wrapping round to the opposite
// sign.
int32_t SaturateFixed(int64_t v) {
  return int32_t(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}
}  // namespace

void TVectorField::Reset(int width, int height) {
  fWidth = std::max(0, width);
  fHeight = std::max(0, height);
  // Rounded up so that a partial block at the right or bottom edge still gets a slot.
  fBlocksX = (fWidth + kBlockSide - 1) >> kBlockShift;
  const int blocksY = (fHeight + kBlockSide - 1) >> kBlockShift;
  fBlocks.clear();
  // Every slot is empty after a reset, so the whole field reads as zero and memory is spent only
  // on blocks that receive a nonzero vector.
  fBlocks.resize(size_t(fBlocksX) * size_t(blocksY));
}

TFixedVector TVectorField::At(int x, int y) const {
  if (fWidth <= 0 || fHeight <= 0) return {};
  // Reads outside the field take the nearest edge vector, which Sample relies on at the border.
  x = ClampInt(x, 0, fWidth - 1);
  y = ClampInt(y, 0, fHeight - 1);
  const TBlock* b = fBlocks[size_t(y >> kBlockShift) * size_t(fBlocksX) + size_t(x >> kBlockShift)].get();
  if (!b) return {};
  return (*b)[size_t((y & (kBlockSide - 1)) << kBlockShift) + size_t(x & (kBlockSide - 1))];
}

void TVectorField::Set(int x, int y, TFixedVector v) {
  // Set does no clamping; the caller must pass a pixel inside the field, as Dab does with
  // `inside`.
  auto& slot = fBlocks[size_t(y >> kBlockShift) * size_t(fBlocksX) + size_t(x >> kBlockShift)];
  if (!slot) {
    if (v == TFixedVector{}) return;  // an absent block already reads as zero
    slot = std::make_unique<TBlock>();
  }
  (*slot)[size_t((y & (kBlockSide - 1)) << kBlockShift) + size_t(x & (kBlockSide - 1))] = v;
}

TFixedVector TVectorField::Sample(int64_t fx, int64_t fy) const {
  // The shift floors to the whole pixel, negative positions included, and the low 16 bits weigh
  // the right and lower neighbours. Example: fx = 2.5 * 65536 with x vectors 0 at x 2 and 65536 at
  // x 3 gives 32768.
  const int x0 = int(ClampPos(fx >> 16)), y0 = int(ClampPos(fy >> 16));
  const int64_t wx = fx & 0xFFFF, wy = fy & 0xFFFF;
  const TFixedVector a = At(x0, y0), b = At(x0 + 1, y0), c = At(x0, y0 + 1), d = At(x0 + 1, y0 + 1);
  auto lerp = [](int64_t p, int64_t q, int64_t w) { return p + (((q - p) * w) >> 16); };
  return {int32_t(lerp(lerp(a.x, b.x, wx), lerp(c.x, d.x, wx), wy)),
          int32_t(lerp(lerp(a.y, b.y, wx), lerp(c.y, d.y, wx), wy))};
}

// ---- Tool ----

void TLiquify::PrepareLiquify(int pictureWidth, int pictureHeight, int size, int exposure) {
  // At least 2, so `step` below never divides by zero.
  fSize = std::max(2, size);
  fField.Reset(pictureWidth, pictureHeight);
  // The drag average restarts with each stroke.
  fLastDelta = {};
  TGenericBrush brush;
  // Example: exposure 20 becomes pressure 0.2; values outside 0..100 are clamped by SetPressure.
  brush.SetPressure(float(exposure / 100.0));
  brush.SetPinch(0.3f);
  brush.SetFeather(0.3f);
  fBrush.assign(size_t(fSize) * size_t(fSize), {});
  // The grid spans -1..1 across the square. Example: size 5 gives -1, -0.5, 0, 0.5 and 1, and the
  // corners (r = 1.41) weigh 0.
  const double step = 2.0 / (fSize - 1);
  for (int r = 0; r < fSize; ++r) {
    for (int k = 0; k < fSize; ++k) {
      // Each weight is stored in 16.16 form for both axes; a weight of 0.5 becomes 32768.
      const int w = Round(double(brush.Weight(float(r * step - 1.0), float(k * step - 1.0))) * 65536.0);
      fBrush[size_t(r) * size_t(fSize) + size_t(k)] = {w, w};
    }
  }
  // fTemp holds one stroke square of new vectors between the read pass and the write pass of Dab.
  fTemp.assign(fBrush.size(), {});
}

namespace {

// Bilinear sample of `src` at a 16.16 position, coordinates clamped to the
// picture; weights in 1/256 steps, rounded once.
TColor32 SampleClamped(const TBitmap32& src, int64_t fx, int64_t fy) {
  const int64_t w = src.Width(), h = src.Height();
  const int64_t x0 = fx >> 16, y0 = fy >> 16;
  // Only the top 8 bits of each fraction are kept, so the four weights below total 65536 and the
  // rounding adds half of that.
  const uint32_t ax = uint32_t((fx & 0xFFFF) >> 8), ay = uint32_t((fy & 0xFFFF) >> 8);
  const int xa = int(std::clamp<int64_t>(x0, 0, w - 1)), xb = int(std::clamp<int64_t>(x0 + 1, 0, w - 1));
  const int ya = int(std::clamp<int64_t>(y0, 0, h - 1)), yb = int(std::clamp<int64_t>(y0 + 1, 0, h - 1));
  const TColor32 c00 = src.Pixel(xa, ya), c10 = src.Pixel(xb, ya), c01 = src.Pixel(xa, yb), c11 = src.Pixel(xb, yb);
  const uint32_t w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
  TColor32 out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t v = ((c00 >> shift) & 0xFF) * w00 + ((c10 >> shift) & 0xFF) * w10 +
                       ((c01 >> shift) & 0xFF) * w01 + ((c11 >> shift) & 0xFF) * w11;
    out |= ((v + 32768) >> 16) << shift;
  }
  return out;
}

}  // namespace

QRect TLiquify::Dab(TBitmap32& picture, const TBitmap32& snapshot, QPoint previous, QPoint p,
                    const TSelectionCoverage* selection) {
  const int s = fSize;
  // The square is centred on p. Example: size 40 spans p - 20 to p + 19.
  const QRect square(p.x() - s / 2, p.y() - s / 2, s, s);
  if (s <= 0 || picture.Empty() || snapshot.Width() != picture.Width() || snapshot.Height() != picture.Height() ||
      fField.Width() != picture.Width() || fField.Height() != picture.Height())
    return square;

  // The drag vector points from the new position back to the old one and is
  // averaged with its previous value.
  fLastDelta.x = Round(((double(previous.x() - p.x()) * 65536.0) + fLastDelta.x) * 0.5);
  fLastDelta.y = Round(((double(previous.y() - p.y()) * 65536.0) + fLastDelta.y) * 0.5);

  const QRect inside = square.intersected(picture.BoundsRect());
  // A square wholly outside the picture still updates the drag average.
  if (inside.isEmpty()) return square;
  const int L = square.left(), T = square.top();

  // Every read of the field comes before any write.
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    const int j = y - T;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const int i = x - L;
      const TFixedVector b = fBrush[size_t(j) * size_t(s) + size_t(i)];
      const TFixedVector v{FixedMul(fLastDelta.x, b.x), FixedMul(fLastDelta.y, b.y)};
      // Sample reads neighbouring vectors, some of them inside the square; writing in place would
      // let this dab's own results feed later samples. The new vector is the old field taken at
      // the pushed position plus the push, so successive dabs compose.
      const TFixedVector q = fField.Sample(int64_t(x) * 65536 + v.x, int64_t(y) * 65536 + v.y);
      fTemp[size_t(j) * size_t(s) + size_t(i)] = {SaturateFixed(int64_t(q.x) + v.x), SaturateFixed(int64_t(q.y) + v.y)};
    }
  }
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      fField.Set(x, y, fTemp[size_t(y - T) * size_t(s) + size_t(x - L)]);

  // A selection of another size is ignored and the whole square is painted.
  const TSelectionCoverage* mask = SelectionFits(selection, picture) ? selection : nullptr;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    TColor32* row = picture.ScanLine(y);
    const uint8_t* m = mask ? mask->alpha.data() + size_t(y) * size_t(mask->width) : nullptr;
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const uint32_t cover = m ? m[x] : 255u;
      // Pixels the selection leaves out keep their current value.
      if (!cover) continue;
      const TFixedVector d = fField.At(x, y);
      // Colours always come from the snapshot, so the field, not repeated resampling of the edited
      // picture, decides the result.
      const TColor32 c = SampleClamped(snapshot, int64_t(x) * 65536 + d.x, int64_t(y) * 65536 + d.y);
      // Partly selected pixels mix the sampled colour with the current one in proportion to the
      // coverage.
      row[x] = cover == 255 ? c : BlendDabPixel(c, row[x], cover * 255u);
    }
  }
  // The unclipped square is returned even when it reaches past the picture.
  return square;
}
