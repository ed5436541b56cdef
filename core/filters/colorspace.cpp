/*
 * Converts colours between RGB and HSL in two arithmetics: a single-precision form with every
 * component in 0..1 and an integer form with every component in 0..255. RoundUnit255 and HueToByte
 * serve only the floating-point conversion back to RGB. Converting to HSL and back is exact in
 * neither form, which callers such as the saturation filters rely on when they skip unchanged
 * pixels.
 */
#include "core/filters/colorspace.h"

#include <algorithm>
#include <cmath>

#include "core/base/numeric.h"

// Pure red (1,0,0) gives l = 0.5. Because l is not below 0.5, s = 1 / (2 - 1) = 1. Since red is
// the maximum, h = 0.
void RGBToHSLFloat(TColor32 c, float& h, float& s, float& l) {
  const float r = RedOf(c) / 255.0f;
  const float g = GreenOf(c) / 255.0f;
  const float b = BlueOf(c) / 255.0f;
  const float cmax = std::max(r, std::max(g, b));
  const float cmin = std::min(r, std::min(g, b));
  l = (cmax + cmin) / 2.0f;
  if (cmax == cmin) {
    h = 0.0f;
    s = 0.0f;
    return;
  }
  const float d = cmax - cmin;
  s = l < 0.5f ? d / (cmax + cmin) : d / (2.0f - cmax - cmin);
  if (r == cmax)
    h = (g - b) / d;
  else if (g == cmax)
    h = 2.0f + (b - r) / d;
  else
    h = 4.0f + (r - g) / d;
  // Before this step the sectors give -1..1 for red, 1..3 for green and 3..5 for blue. Dividing by
  // 6 and wrapping negative values maps them onto 0..1.
  h /= 6.0f;
  if (h < 0.0f) h += 1.0f;
}

namespace {
// Round half to even of 255 * v for v in 0..1, without a library call per channel.
uint8_t RoundUnit255(double v) {
  const double x = 255.0 * v;
  // A negated test also catches NaN, which returns 0. For 0.5 the value is 127.5; r = 127 is odd,
  // so it rounds to 128.
  if (!(x > 0.0)) return 0;
  if (x >= 255.0) return 255;
  int r = static_cast<int>(x);
  const double f = x - r;
  if (f > 0.5 || (f == 0.5 && (r & 1))) ++r;
  return static_cast<uint8_t>(r);
}

uint8_t HueToByte(float hue, float m1, float m2) {
  // The fractional part; floor() only for the rare hue outside 0..1.
  if (hue < 0.0f || hue >= 1.0f) hue -= std::floor(hue);
  // The channel rises from m1 to m2 in the first sixth of the circle, holds m2 until one half,
  // falls until two thirds and stays at m1 after that.
  double v;
  if (6.0f * hue < 1.0f)
    v = m1 + double(m2 - m1) * hue * 6.0;
  else if (2.0f * hue < 1.0f)
    v = m2;
  else if (3.0f * hue < 2.0f)
    v = m1 + double(m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
  else
    v = m1;
  return RoundUnit255(v);
}
}  // namespace

TColor32 HSLFloatToRGB(float h, float s, float l) {
  if (s == 0.0f) {
    const uint8_t v = RoundUnit255(l);
    return Color32(v, v, v);
  }
  // For l = 0.5, s = 1 and h = 0: m2 = 1 and m1 = 0. Red samples hue 1/3, which lies in the
  // plateau, giving 255. Green samples 0, on the ramp's start, giving 0. Blue samples -1/3, which
  // wraps to 2/3 and gives m1 = 0. The result is (255,0,0).
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  return Color32(HueToByte(h + 1.0f / 3.0f, m1, m2), HueToByte(h, m1, m2), HueToByte(h - 1.0f / 3.0f, m1, m2));
}

void RGBToHSLByte(TColor32 c, uint8_t& h, uint8_t& s, uint8_t& l) {
  const int r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  const int cmax = std::max(r, std::max(g, b));
  const int cmin = std::min(r, std::min(g, b));
  l = static_cast<uint8_t>((cmax + cmin) / 2);
  if (cmax == cmin) {
    h = 0;
    s = 0;
    return;
  }
  // Scaling the range by 255 yields a byte saturation. The hue offsets are 255*2/6 = 85 and
  // 255*4/6 = 170, and every division truncates.
  int d = (cmax - cmin) * 255;
  s = static_cast<uint8_t>(l <= 0x7F ? d / (cmax + cmin) : d / (255 * 2 - cmax - cmin));
  d *= 6;
  int hl;
  if (r == cmax)
    hl = (g - b) * 255 * 255 / d;
  else if (g == cmax)
    hl = 255 * 2 / 6 + (b - r) * 255 * 255 / d;
  else
    hl = 255 * 4 / 6 + (r - g) * 255 * 255 / d;
  // (255,0,10) gives hl = -1, which becomes 509 here and is stored as the low byte 253.
  if (hl < 0) hl += 255 * 2;
  h = static_cast<uint8_t>(hl);  // keeps the low byte, as the tuned tables expect
}

TColor32 HSLByteToRGB(int h, int s, int l) {
  // v is the largest channel; (256 + s) >> 8 approximates 1 + s/255. For l = 127 and s = 255, v =
  // 127*511 >> 8 = 253, and m = 1. When l = 0, v is 0 and the colour is black.
  const int v = l <= 0x7F ? (l * (256 + s)) >> 8 : l + s - l * s / 255;
  if (v <= 0) return Color32(0, 0, 0);
  const int m = l * 2 - v;
  // Multiplying by 6 puts the sector in the high byte and the position within it in the low byte:
  // h = 128 gives 768, which is sector 3 at position 0. An h outside 0..255 ends in the default
  // case and gives black.
  h *= 6;
  const int vsf = (v - m) * (h & 0xFF) >> 8;
  const int m1 = m + vsf;
  const int m2 = v - vsf;
  auto px = [](int r, int g, int b) {
    return Color32(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  };
  switch (h >> 8) {
    case 0: return px(v, m1, m);
    case 1: return px(m2, v, m);
    case 2: return px(m, v, m1);
    case 3: return px(m, m2, v);
    case 4: return px(m1, m, v);
    case 5: return px(v, m, m2);
    default: return Color32(0, 0, 0);
  }
}
