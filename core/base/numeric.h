#pragma once
// Rounding as the program's stored numbers expect it: Round sends halves to the
// even neighbour, Trunc cuts toward zero. std::round is never used for this.

#include <cmath>
#include <cstdint>
#include <limits>

// Round half to even, as a 64-bit integer. Non-finite input gives 0.
inline int64_t Round64(double v) {
  if (!std::isfinite(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

// Round half to even, saturated to the int range. Non-finite input gives 0.
inline int Round(double v) {
  const int64_t r = Round64(v);
  if (r > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (r < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(r);
}

// Cut toward zero, saturated to the int range. Non-finite input gives 0.
inline int Trunc(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline double ClampDouble(double v, double lo, double hi) {
  if (!(v >= lo)) return lo;  // also catches NaN
  return v > hi ? hi : v;
}
inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Millimetres to pixels at a resolution, the two ways the program needs it.
inline int MmToPxRound(double mm, double dpi) { return Round(mm * dpi / 25.4); }
inline int MmToPxTrunc(double mm, double dpi) { return Trunc(mm / 25.4 * dpi); }
