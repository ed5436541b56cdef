#pragma once
// Pixel-level helpers shared by the page, the captions and the photo editor:
// integer convolutions, saturation scaling, histograms, channel lookup tables
// (plain RGB and through HSL), a colour-to-HSV conversion, the editor's dodge and
// burn tables and rotation of a picture by an angle. Every per-pixel correction
// reduces to table look-ups; large pictures are processed a band of rows per core.

#include <array>
#include <cstdint>

#include "core/base/bitmap32.h"
#include "core/base/numeric.h"  // ClampByte(int): 0 for V <= 0, 255 for V >= 255, else V
#include "core/filters/twlut.h"

// Pixel counts per value.
using THistogram = std::array<int, 256>;

// 256 x 256 table indexed [pixel value][strength].
using TToneTable = std::array<std::array<uint8_t, 256>, 256>;
// Four tables: 0 all tones, 1 shadows, 2 midtones, 3 highlights.
using TToneTables = std::array<TToneTable, 4>;

// Filled by the photo editor when its window is created (MakeDodgeTables and
// MakeBurnTables on their four members) and read by its tone brushes.
extern TToneTables DodgeTables;
extern TToneTables BurnTables;

// Integer convolution of red, green and blue in place; the kernel is read row by
// row from the top left, each sum is divided by `divisor` (integer division) and
// clamped. Inner pixels end opaque; the outer one (3x3) or two (5x5) rows and
// columns keep their values, alpha included. A picture too small for the kernel
// is left alone. A divisor of 0 counts as 1.
void Convolve3x3(const std::array<int, 9>& kernel, uint16_t divisor, TBitmap32& bitmap);
void Convolve5x5(const std::array<int, 25>& kernel, uint16_t divisor, TBitmap32& bitmap);

// Multiplies the saturation of every pixel (floating-point HSL); the saturation
// is kept within 0..1 and every pixel ends opaque.
void ScaleSaturation(TBitmap32& bitmap, double factor);

// Counts the values of one channel: 0 the intensity (R*61 + G*174 + B*21) >> 8,
// 1 red, 2 green, 3 blue; any other channel leaves every bin 0. An empty picture
// leaves `hist` untouched.
void CalcHistogram(const TBitmap32& bitmap, THistogram& hist, uint8_t channel);

// Linear map of inLow..inHigh onto outLow..outHigh, clamped to bytes. An input
// range reaching outside 0..255 gives the identity; inHigh == inLow gives a hard
// step (outLow up to inLow, outHigh above it).
void MakeLevelsLUT(int inLow, int inHigh, int outLow, int outHigh, TTWLUTArray& lut);

// Two linear pieces meeting at inMid (which maps to the middle of the output).
void MakeThreePointLUT(uint8_t inLow, uint8_t inMid, uint8_t inHigh, uint8_t outLow, uint8_t outHigh,
                       TTWLUTArray& lut);

// In place: saturation (byte HSL) through sLut, then red, green and blue through
// their tables; every pixel ends opaque. A pixel whose saturation the table
// leaves as it is skips the lossy HSL round trip.
void ApplyLUTsHSL(TBitmap32& bitmap, const TTWLUTArray& rLut, const TTWLUTArray& gLut, const TTWLUTArray& bLut,
                  const TTWLUTArray& sLut);

// dst := src with red, green and blue through their tables, alpha kept. dst may
// be src. Throws std::invalid_argument "The source is nil" / "Destination is nil".
void ApplyRGBLUTs(TBitmap32* dst, const TBitmap32* src, const TTWLUTArray& rLut, const TTWLUTArray& gLut,
                  const TTWLUTArray& bLut);

// Hue and saturation, each 0..1 (hue as degrees / 360). A grey gives H = 5/6, S = 0.
void RGBToHSV(TColor32 color, double& h, double& s);

// Fill the four tables of the dodge (lighten) and burn (darken) brushes.
void MakeDodgeTables(TToneTable& all, TToneTable& shadows, TToneTable& midtones, TToneTable& highlights);
void MakeBurnTables(TToneTable& all, TToneTable& shadows, TToneTable& midtones, TToneTable& highlights);

// dst := src turned by `alpha` degrees (counter-clockwise as seen) about its
// centre. dst takes the size of the turned bounds, computed from (W-1) x (H-1),
// and is transparent outside the picture. Nearest sampling for a source with the
// nearest resampler, bilinear (on premultiplied colour, so edges keep their
// colour) for every other resampler. dst may be src.
// Not the same turn as RotateBitmap of core/pixel/transform.h, which takes
// whole degrees, sizes the result from W x H (quarter turns exact) and samples
// with any resampler kernel: the two give different sizes and pixels, and the
// vignettes keep this one's (W-1) x (H-1) rule, so neither stands in for the other.
void RotateBitmap(const TBitmap32& src, TBitmap32& dst, float alpha);

// Round(dpi * mm / 25.4).
inline int MMToPixels(int dpi, double mm) { return MmToPxRound(mm, dpi); }
