#pragma once
// The weight profile of the editor's round brush: one byte per pixel of the
// brush's square tile, built once when a stroke starts and read by every dab
// of that stroke. The profile is a hard core of constant weight inside a soft
// rim whose width the hardness sets:
//   d = the distance from (H, H) to the pixel, rounded (H = size div 2, at least 1)
//   c = (1 - d / H) * 100
//   c < 0                  -> 0 (outside the circle)
//   c <= 100 - hardness    -> Round(sqrt(c / (100 - hardness)) * K * exposure / 100)
//   otherwise              -> Round(exposure * K / 100)
// K is 255 for the blur, sharpen, clone and eraser brushes and 100 for the tone
// brushes (dodge, burn, history brush), so those never exceed 39 % per dab. The
// sponge uses K = 255 with the rim value divided by 4.5, the core undivided.

#include <cstdint>
#include <vector>

#include "core/base/bitmap32.h"

inline constexpr int kMinBrushSize = 2;
inline constexpr int kMaxBrushSize = 600;
inline constexpr int kMinBrushLevel = 2;   // exposure and hardness
inline constexpr int kMaxBrushLevel = 99;

enum class TWeightScale { Brush, Tone, Sponge };

// HalfBrushSize: size div 2, at least 1.
inline int HalfBrushSize(int size) { return size / 2 > 1 ? size / 2 : 1; }

class TBrushWeight {
 public:
  // Size is kept within 1..600, exposure and hardness within 2..99.
  void Build(int size, int exposure, int hardness, TWeightScale scale);

  int Size() const { return fSize; }
  bool Empty() const { return fSize == 0; }
  // The weight of tile column x, row y (0 <= x, y < Size()).
  uint8_t At(int x, int y) const { return fW[size_t(y) * size_t(fSize) + size_t(x)]; }
  const uint8_t* Row(int y) const { return fW.data() + size_t(y) * size_t(fSize); }

 private:
  int fSize = 0;
  std::vector<uint8_t> fW;
};

// The paint brush's tile: every pixel `color` with the alpha of the K = 255
// profile; pixels outside the circle fully transparent.
TBitmap32 BuildPaintTile(int size, int exposure, int hardness, TColor32 color);
