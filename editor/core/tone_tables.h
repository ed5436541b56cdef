#pragma once
// The photo editor's tone tables, built once at program start for every level
// from -100 to 100: a gamma curve, a brightness shift and a contrast line
// through the pivot 127 (the only pivot the editor's corrections use). The
// dialogs of the editor combine them by lookup while the user drags a gauge.

#include <cstdint>

inline constexpr int kToneLevelMin = -100;
inline constexpr int kToneLevelMax = 100;
inline constexpr int kContrastPivot = 127;

// Builds the tables; later calls do nothing.
void InitEditorToneTables();

// The 256-entry table of a level (clamped into -100..100). InitEditorToneTables
// must have run.
//   gamma:      Round(255 * (i / 255)^g), g = 1 - 0.8 n / 100 for n > 0,
//               1 - 4 n / 100 for n < 0, 1 for n = 0;
//   brightness: clamp(i + n);
//   contrast:   clamp(Round(k i + (1 - k) 127)), k = tan((n / 100 + 1) pi / 4),
//               for n = 100 a step: 255 above 127, else 0.
const uint8_t* GammaLUT(int level);
const uint8_t* BrightnessLUT(int level);
const uint8_t* ContrastLUT(int level);
const uint8_t* IdentityLUT();
