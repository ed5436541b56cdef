#pragma once
// Whole-picture tone and colour corrections of the photo editor: the channel
// tables its two correction dialogs build from the level gauges (brightness,
// contrast, saturation; red, green, blue), the live preview of those tables,
// the automatic corrections that build tables from the picture's histograms
// (auto contrast, auto levels, auto colour) and sharpening.
//
// The dialogs only ever change the tables; the picture changes once, when the
// user confirms, through ApplyCorrection.

#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/filters/filters.h"

// The levels the dialogs ask for, each -100..100.
struct TCorrectionLevels {
  int Bright = 0;
  int Contrast = 0;
  int Saturation = 0;
  int R = 0;
  int G = 0;
  int B = 0;
  bool operator==(const TCorrectionLevels&) const = default;
};

// The four tables the corrections work through: red, green, blue, and the
// table of the saturation byte of the pixel's HSL form. Identity when made.
struct TEditorLUTs {
  TEditorLUTs();
  void SetIdentity();
  TTWLUTArray R, G, B, S;
};

// The gamma level every dialog build ends with (exponent 0.992).
inline constexpr int kCorrectionGammaLevel = 1;

// Builds the tables of `levels`: each value goes through brightness, then
// contrast about 127, then the gamma curve of level +1; red, green and blue add
// their own level to that; the saturation table adds 127/100 per level below 0
// and 255/100 per level above (truncated). The tone tables must be built.
void BuildCorrectionLUTs(const TCorrectionLevels& levels, TEditorLUTs& luts);

// The editor's tables with the levels they were last built from.
class TCorrectionTables {
 public:
  const TEditorLUTs& LUTs() const { return fLUTs; }
  const TCorrectionLevels& LastLevels() const { return fLast; }
  int LastGammaLevel() const { return fLastGamma; }

  // Rebuilds the tables when `levels` differ from the last ones; true when it did.
  bool Recalc(const TCorrectionLevels& levels);
  // Takes `levels` as the last ones without building (the gamma level stays).
  void SetLastLevels(const TCorrectionLevels& levels) { fLast = levels; }
  // Identity tables; the last levels stay.
  void ResetToIdentity() { fLUTs.SetIdentity(); }

 private:
  TEditorLUTs fLUTs;
  TCorrectionLevels fLast;
  int fLastGamma = 0;
};

// One pixel as the corrected picture will show it: the saturation byte through
// S (only when S changes it, as ApplyCorrection does), then red, green and blue
// through their tables. Alpha is kept: the preview is for display only.
TColor32 PreviewPixelCombine(TColor32 c, const TEditorLUTs& luts);
// `area` of `src` through PreviewPixelCombine into `dst` (resized to the area).
void PreviewCorrection(const TBitmap32& src, const QRect& area, const TEditorLUTs& luts, TBitmap32& dst);

// Changes the picture for good: every pixel through the tables, made opaque.
void ApplyCorrection(TBitmap32& picture, const TEditorLUTs& luts);

// Black and white points of a histogram: the first and the last four-bin
// window holding at least 0.4 % of the pixels (black 251 and white black + 4
// when there is none), so black <= 251 and white >= black + 4.
struct TLevelPoints {
  int Black = 0;
  int White = 255;
};
TLevelPoints AutoLevelPoints(const THistogram& hist);

// Auto colour's three points of one channel: the values below which and above
// which 0.2 % of the pixels lie, and the median.
struct TColourPoints {
  int Low = 0;
  int Median = 0;
  int High = 255;
};
TColourPoints AutoColourPoints(const THistogram& hist);

enum class TAutoCorrection {
  acContrast,  // one luminance histogram, one table for all three channels
  acLevels,    // each channel stretched between its own black and white points
  // Each channel's median moved to the middle between its low and high points.
  // A channel whose median is not strictly between them (flat or nearly flat,
  // where the two-piece curve would send the median to black) is stretched
  // between its black and white points instead, as auto levels does.
  acColour,
};

// The red, green and blue tables an automatic correction builds for the picture.
// False (tables untouched) for a picture without pixels.
bool AutoCorrectionLUTs(const TBitmap32& picture, TAutoCorrection kind, TTWLUTArray& r, TTWLUTArray& g,
                        TTWLUTArray& b);
// Builds and applies them; false for a picture without pixels.
bool ApplyAutoCorrection(TBitmap32& picture, TAutoCorrection kind);

// Sharpens the picture with the 3 x 3 kernel -1 ... 16 ... -1 over 8; the
// outermost rows and columns stay as they were.
void SharpenPicture(TBitmap32& picture);
