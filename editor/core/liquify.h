#pragma once
// The liquify tool: a displacement field over the whole picture, pushed along
// by the brush as the mouse drags, and the picture re-rendered under the brush
// from the snapshot taken when the stroke began: each pixel takes the
// snapshot's colour at its own position plus its displacement. Every stroke
// starts from a fresh zero field over the picture as it was at the press, so
// the warps of earlier strokes are already in that picture.
//
// Vectors are 16.16 fixed point. Samples that fall outside the picture (of the
// field or of the snapshot) take the nearest edge value, so a warp along the
// border pulls in the border's own colours, never transparent pixels.

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/bitmap32.h"
#include "editor/core/dab_blend.h"

struct TFixedVector {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const TFixedVector&) const = default;
};

// 16.16 product, rounded toward minus infinity.
inline int32_t FixedMul(int32_t a, int32_t b) { return int32_t((int64_t(a) * int64_t(b)) >> 16); }

// The liquify brush's profile.
class TGenericBrush {
 public:
  float Pressure() const { return fPressure; }
  float Pinch() const { return fPinch; }
  float Feather() const { return fFeather; }
  void SetPressure(float v);  // kept within 0..1
  void SetPinch(float v);     // kept within -1..1
  void SetFeather(float v);   // kept within 0..1

  // PinchProfile(Pinch, r) * FeatherProfile(Feather, r) * Pressure, within
  // 0..1, r = sqrt(x^2 + y^2); (x, y) runs over -1..1 across the brush.
  float Weight(float x, float y) const;

 private:
  float fPressure = 1.0f;
  float fPinch = 0.0f;
  float fFeather = 0.0f;
};

// 0 outside -1 < r < 1; p = 1 gives 1; p = -1 gives 1 only at r = 0; else with
// e = 1 / (1 - p) for p > 0 and e = p + 1 for p <= 0: |1 - |r^e||^(1/e).
float PinchProfile(float p, float r);
// (1 - r) / f within 0..1 for f > 0; otherwise 1.
float FeatherProfile(float f, float r);

// A displacement per picture pixel, stored in blocks that exist only where the
// brush has been (the rest reads as zero).
class TVectorField {
 public:
  void Reset(int width, int height);
  int Width() const { return fWidth; }
  int Height() const { return fHeight; }

  // The vector of a cell; coordinates outside the field are clamped to it.
  TFixedVector At(int x, int y) const;
  void Set(int x, int y, TFixedVector v);  // (x, y) must lie inside
  // Bilinear sample at a 16.16 position, the field's edge extended outwards.
  TFixedVector Sample(int64_t fx, int64_t fy) const;

 private:
  static constexpr int kBlockShift = 6;
  static constexpr int kBlockSide = 1 << kBlockShift;
  using TBlock = std::array<TFixedVector, kBlockSide * kBlockSide>;
  int fWidth = 0, fHeight = 0, fBlocksX = 0;
  std::vector<std::unique_ptr<TBlock>> fBlocks;
};

class TLiquify {
 public:
  // At every press: a zero field of the picture's size, the brush's weights
  // for `size` (at least 2) with pressure exposure / 100, pinch 0.3 and
  // feather 0.3, and a zero drag vector.
  void PrepareLiquify(int pictureWidth, int pictureHeight, int size, int exposure);

  // One move step from `previous` to `p`: the smoothed backward drag vector
  // pushes the field under the brush, and the brush square is rendered anew
  // from `snapshot` (which must have the picture's size). Returns the square.
  QRect Dab(TBitmap32& picture, const TBitmap32& snapshot, QPoint previous, QPoint p,
            const TSelectionCoverage* selection);

  int Size() const { return fSize; }
  TFixedVector LastDelta() const { return fLastDelta; }
  const TVectorField& Field() const { return fField; }
  // The brush's weight vector of cell (column i, row j).
  TFixedVector BrushCell(int i, int j) const { return fBrush[size_t(j) * size_t(fSize) + size_t(i)]; }

 private:
  int fSize = 0;
  std::vector<TFixedVector> fBrush;  // row-major, fSize x fSize
  std::vector<TFixedVector> fTemp;   // scratch of the brush's size
  TVectorField fField;
  TFixedVector fLastDelta;
};
