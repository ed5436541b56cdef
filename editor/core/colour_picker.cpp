/*
 * Pure helpers for the colour dialog: the hue strip's colours, the white-hue-black square, the
 * reverse search from a colour to a point of that square, and the RRGGBB text field. The square
 * and the nearest-point search use the same brightness per row and the same step per column. The
 * search can therefore retrace the bitmap's values, though without the truncation.
 */
#include "editor/core/colour_picker.h"

#include <cmath>

#include "core/base/numeric.h"
#include "core/filters/colorspace.h"

namespace {

double Channel(TColor32 c, int i) { return i == 0 ? RedOf(c) : (i == 1 ? GreenOf(c) : BlueOf(c)); }

}  // namespace

std::vector<TColor32> BuildHueColors(int stripHeight) {
  // A negative height gives an empty vector; the first and last rows are never written and stay 0.
  std::vector<TColor32> colours(size_t(std::max(stripHeight, 0)), 0);
  for (int i = 1; i <= stripHeight - 2; ++i) {
    // x runs from 1 / (h - 1) to (h - 2) / (h - 1), so the hue never reaches exactly 0 or 1.
    const float x = float(i) / float(stripHeight - 1);
    colours[size_t(stripHeight - 1 - i)] = HSLFloatToRGB(x, 1.0f, 0.5f);
  }
  return colours;
}

int PickerGaugeForColour(TColor32 colour, int gaugeMax) {
  float h, s, l;
  RGBToHSLFloat(colour, h, s, l);
  // For example hue 0.25 with gaugeMax 256 gives Trunc(0.75 * 256) = 192.
  return Trunc((1.0 - h) * gaugeMax);
}

void PickerBuildSquare(TColor32 hue, int n, TBitmap32& square) {
  // n - 1 is a divisor below, so n must exceed 1. A failed resize also leaves the square
  // untouched.
  if (n <= 1 || !square.SetSizeForOverwrite(n, n)) return;
  for (int r = 0; r < n; ++r) {
    const double b = 1.0 - double(r) / (n - 1);
    double start[3], step[3];
    for (int c = 0; c < 3; ++c) {
      start[c] = b * 255;
      // The step divides by n, not n - 1, so the last column stops one step short of b * hue.
      step[c] = (b * 255 - b * Channel(hue, c)) / n;
    }
    TColor32* row = square.ScanLine(r);
    for (int k = 0; k < n; ++k)
      row[k] = Color32(ClampByte(Trunc(start[0] - k * step[0])), ClampByte(Trunc(start[1] - k * step[1])),
                       ClampByte(Trunc(start[2] - k * step[2])));
  }
}

QPoint PickerNearestPoint(TColor32 hue, int n, TColor32 colour) {
  QPoint best(0, 0);
  double bestDistance = 1e300;
  for (int r = 0; r < n; ++r) {
    const double b = n > 1 ? 1.0 - double(r) / (n - 1) : 1.0;
    for (int k = 0; k < n; ++k) {
      double d = 0;
      for (int c = 0; c < 3; ++c) {
        const double step = (b * 255 - b * Channel(hue, c)) / n;
        d += std::fabs(b * 255 - k * step - Channel(colour, c));
      }
      // With <=, a later point at an equal distance replaces the earlier one.
      if (d <= bestDistance) {
        bestDistance = d;
        best = QPoint(k, r);
      }
      // Only the scan of the current row stops; later rows are still searched.
      if (d == 0) break;
    }
  }
  return best;
}

QString HexOfColour(TColor32 colour) {
  return QStringLiteral("%1").arg(colour & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<TColor32> ParseHexColour(const QString& text) {
  if (text.isEmpty() || text.size() > 6) return std::nullopt;
  TColor32 v = 0;
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    int d;
    if (u >= '0' && u <= '9')
      d = u - '0';
    else if (u >= 'a' && u <= 'f')
      d = u - 'a' + 10;
    else if (u >= 'A' && u <= 'F')
      d = u - 'A' + 10;
    else
      return std::nullopt;
    // At most six digits, so v fits in 24 bits; the result is forced opaque.
    v = v * 16 + TColor32(d);
  }
  return 0xFF000000u | v;
}

bool HexKeyAllowed(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || u == ' ' || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

QString NextColourName(int count) { return QStringLiteral("Цвет %1").arg(count + 1); }
