/*
 * Fills static tables for every level from -100 to 100, once, under std::call_once, and hands out
 * a pointer to a level's row. Slot clamps the level into the range and offsets it, so level -100
 * is row 0 and 100 is row 200. The arrays have static storage and read as zeros until Build has
 * run.
 */
#include "editor/core/tone_tables.h"

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/base/numeric.h"

namespace {

constexpr int kLevels = kToneLevelMax - kToneLevelMin + 1;
using TTable = std::array<uint8_t, 256>;

std::array<TTable, kLevels> gGamma;
std::array<TTable, kLevels> gBrightness;
std::array<TTable, kLevels> gContrast;
TTable gIdentity;
std::once_flag gBuilt;

int Slot(int level) {
  const int n = level < kToneLevelMin ? kToneLevelMin : (level > kToneLevelMax ? kToneLevelMax : level);
  return n - kToneLevelMin;
}

void Build() {
  for (int i = 0; i < 256; ++i) gIdentity[i] = static_cast<uint8_t>(i);
  for (int n = kToneLevelMin; n <= kToneLevelMax; ++n) {
    const int s = n - kToneLevelMin;
    // The gamma exponent: n = 50 gives 0.6 and n = -50 gives 3.0.
    const double g = n > 0 ? 1.0 - 0.8 * n / 100.0 : (n < 0 ? 1.0 - 4.0 * n / 100.0 : 1.0);
    // The slope of the contrast line, taken as sin/cos in extended precision
    // so that level 0 gives exactly 1.
    constexpr long double kQuarterPi = std::numbers::pi_v<long double> / 4.0L;
    // x = (n / 100 + 1) pi / 4: n = 0 gives pi / 4 and k = 1, the identity; n = -100 gives x = 0
    // and k = 0, a flat 127.
    const long double x = static_cast<long double>(n) * kQuarterPi / 100.0L + kQuarterPi;
    const long double k = std::sin(x) / std::cos(x);
    for (int i = 0; i < 256; ++i) {
      gGamma[s][i] = ClampByte(Round(255.0 * std::pow(i / 255.0, g)));
      gBrightness[s][i] = ClampByte(i + n);
      // At n = 100, x is pi / 2 where the cosine vanishes, so that level is built as a step
      // instead.
      if (n == kToneLevelMax)
        gContrast[s][i] = i > kContrastPivot ? 255 : 0;
      else
        gContrast[s][i] = ClampByte(Round(static_cast<double>(k * i + (1.0L - k) * kContrastPivot)));
    }
  }
}

}  // namespace

void InitEditorToneTables() { std::call_once(gBuilt, Build); }

const uint8_t* GammaLUT(int level) { return gGamma[Slot(level)].data(); }
const uint8_t* BrightnessLUT(int level) { return gBrightness[Slot(level)].data(); }
const uint8_t* ContrastLUT(int level) { return gContrast[Slot(level)].data(); }
const uint8_t* IdentityLUT() { return gIdentity.data(); }
