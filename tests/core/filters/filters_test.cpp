/*
 * Tests the pixel filters: 3x3 and 5x5 convolution, the histogram, the lookup tables (levels,
 * three-point, dodge and burn), RGB to HSV and byte HSL conversion, applying tables to RGB and
 * HSL, saturation scaling, rotation, and millimetre-to-pixel conversion. Each test builds small
 * pictures with Filled or Gradient, runs one function, and compares pixels or table entries with
 * values worked out by hand. Most tests are tables of rows, so a failing row prints its inputs. No
 * state is shared between tests.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/filters/colorspace.h"
#include "core/filters/filters.h"

namespace {

// A solid picture of one colour, so any pixel that changes was changed by the filter.
TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// Every pixel distinct, so a wrong source position shows.
TBitmap32 Gradient(int w, int h) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(uint8_t(x * 2), uint8_t(y * 5), uint8_t(x + y), 255));
  return b;
}

// Values below 0 become 0 and values above 255 become 255; values in between pass through
// unchanged.
TEST(Filters, ClampByte) {
  const int rows[][2] = {{-5, 0}, {0, 0}, {254, 254}, {255, 255}, {300, 255}};
  for (const auto& r : rows) EXPECT_EQ(ClampByte(r[0]), r[1]) << r[0];
}

// The kernel sums to 6, the divisor, so a flat 128 stays 128 (128*10 - 4*128 = 768, and 768 / 6 =
// 128). The outer one-pixel ring is never written, so it keeps its 0x40 alpha, while every inner
// pixel comes out with alpha 255.
TEST(Filters, SharpenLeavesUniformColourAndMakesInnerPixelsOpaque) {
  TBitmap32 b = Filled(5, 4, 0x40808080);
  Convolve3x3({0, -1, 0, -1, 10, -1, 0, -1, 0}, 6, b);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool inner = x >= 1 && x <= 3 && y >= 1 && y <= 2;
      EXPECT_EQ(b.Pixel(x, y), inner ? 0xFF808080u : 0x40808080u) << x << "," << y;
    }
}

// Kernel entries go row by row: entry row*3+col weighs the neighbour at (x+col-1, y+row-1). Pixel
// (1,1) therefore meets the bright pixel through entry 8, and (3,1) through entry 6. Results are
// truncated, not rounded.
TEST(Filters, Convolve3x3ReadsTheKernelRowByRowAndTruncates) {
  // One bright pixel in black: each neighbour sees it through the mirrored kernel entry.
  TBitmap32 b = Filled(5, 5, 0xFF000000);
  b.SetPixel(2, 2, Color32(100, 60, 7));
  Convolve3x3({1, 2, 3, 4, 10, 6, 7, 8, 9}, 3, b);
  EXPECT_EQ(b.Pixel(2, 2), Color32(255, 200, 23));  // 1000/3 clamped, 600/3, 70/3 = 23
  EXPECT_EQ(b.Pixel(1, 1), Color32(255, 180, 21));  // kernel[8] = 9: 900/3 clamped, 540/3, 63/3
  EXPECT_EQ(b.Pixel(3, 1), Color32(233, 140, 16));  // kernel[6] = 7: 700/3, 420/3, 49/3
  EXPECT_EQ(b.Pixel(2, 1), Color32(255, 160, 18));  // kernel[7] = 8: 800/3 clamped, 480/3, 56/3
}

// Twenty-five weights of 3 over divisor 75 give a plain mean. Each of the four inner pixels has
// (2,2) in its window: 250*3/75 = 10 and 75*3/75 = 3. The two-pixel border keeps its colour and
// its 0x20 alpha.
TEST(Filters, Convolve5x5MeanKeepsItsTwoPixelFrame) {
  TBitmap32 b = Filled(6, 6, 0x20000000);
  b.SetPixel(2, 2, Color32(250, 75, 0, 0x20));
  std::array<int, 25> mean;
  mean.fill(3);
  Convolve5x5(mean, 75, b);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inner = x >= 2 && x <= 3 && y >= 2 && y <= 3;
      EXPECT_EQ(b.Pixel(x, y), inner ? Color32(10, 3, 0) : 0x20000000u) << x << "," << y;
    }
}

// A picture narrower than the kernel is left as it was: 2 columns for 3x3, and 4x4 for 5x5.
TEST(Filters, ConvolutionLeavesTooSmallPicturesAndSurvivesDivisorZero) {
  TBitmap32 small = Filled(2, 9, 0x11223344);
  Convolve3x3({0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, small);
  EXPECT_EQ(small, Filled(2, 9, 0x11223344));
  TBitmap32 small5 = Filled(4, 4, 0x11223344);
  std::array<int, 25> k{};
  k[12] = 1;
  Convolve5x5(k, 1, small5);
  EXPECT_EQ(small5, Filled(4, 4, 0x11223344));

  // With divisor 0 the centre weight 2 doubles the channels, the same result as divisor 1.
  TBitmap32 b = Filled(3, 3, Color32(10, 20, 30));
  Convolve3x3({0, 0, 0, 0, 2, 0, 0, 0, 0}, 0, b);  // counts as divisor 1
  EXPECT_EQ(b.Pixel(1, 1), Color32(20, 40, 60));
}

// Channel 0 is the weighted lightness, 1 to 3 are red, green and blue, and any other channel gives
// an all-zero histogram. Filling with 7 first shows that the function clears every bin. The
// transparent pixel is counted like the others.
TEST(Filters, Histogram) {
  TBitmap32 b(2, 2);
  b.SetPixel(0, 0, Color32(100, 200, 50));
  b.SetPixel(1, 0, Color32(100, 0, 0));
  b.SetPixel(0, 1, Color32(0, 200, 0));
  b.SetPixel(1, 1, Color32(255, 255, 255, 0));
  struct Row {
    uint8_t channel;
    std::vector<std::pair<int, int>> bins;  // value, count; every other bin 0
  };
  const Row rows[] = {
      {0, {{163, 1}, {23, 1}, {135, 1}, {255, 1}}},  // (R*61 + G*174 + B*21) >> 8
      {1, {{100, 2}, {0, 1}, {255, 1}}},
      {2, {{200, 2}, {0, 1}, {255, 1}}},
      {3, {{50, 1}, {0, 2}, {255, 1}}},
      {5, {}},
  };
  for (const Row& r : rows) {
    THistogram h;
    h.fill(7);
    CalcHistogram(b, h, r.channel);
    THistogram expected{};
    for (auto [v, n] : r.bins) expected[v] = n;
    EXPECT_EQ(h, expected) << "channel " << int(r.channel);
  }
  // An empty picture leaves the histogram as it was, not cleared.
  THistogram untouched;
  untouched.fill(7);
  CalcHistogram(TBitmap32(), untouched, 1);
  EXPECT_EQ(untouched[0], 7);
}

// Bounds outside 0..255 give the identity table. Inside them the input range maps linearly onto
// the output range, rounded: with 10..240, index 126 gives 116*255/230 = 128.6, so 129.
TEST(Filters, LevelsTable) {
  struct Row {
    int inLow, inHigh, outLow, outHigh;
    std::vector<std::pair<int, int>> points;  // index, value
  };
  const Row rows[] = {
      {-1, 200, 0, 255, {{0, 0}, {77, 77}, {255, 255}}},  // out of range: identity
      {0, 256, 0, 255, {{3, 3}, {255, 255}}},
      {10, 240, 0, 255, {{0, 0}, {10, 0}, {126, 129}, {240, 255}, {255, 255}}},
      {37, 203, 0, 255, {{37, 0}, {121, 129}, {203, 255}}},
      {0, 255, 255, 0, {{0, 255}, {255, 0}, {100, 155}}},  // inverted output
      {100, 100, 20, 200, {{0, 20}, {100, 20}, {101, 200}, {255, 200}}},  // one-valued input: a step
  };
  for (const Row& r : rows) {
    TTWLUTArray lut;
    lut.fill(1);
    MakeLevelsLUT(r.inLow, r.inHigh, r.outLow, r.outHigh, lut);
    for (auto [i, v] : r.points) EXPECT_EQ(lut[i], v) << r.inLow << ".." << r.inHigh << " at " << i;
  }
  // Whatever the bounds, a rising output range must give a table that never falls.
  TTWLUTArray mono;
  MakeLevelsLUT(10, 240, 0, 255, mono);
  for (int i = 1; i < 256; ++i) EXPECT_GE(mono[i], mono[i - 1]);
}

// The middle input maps to the middle of the output range, and each side is a straight line
// between its points. With (0,128,255) to 0..191 the middle is 95.5, which rounds to 96.
TEST(Filters, ThreePointTable) {
  TTWLUTArray lut;
  MakeThreePointLUT(0, 128, 255, 0, 191, lut);
  const int points[][2] = {{0, 0}, {64, 48}, {128, 96}, {192, 144}, {255, 191}};  // 128 -> 95.5 -> 96
  for (const auto& p : points) EXPECT_EQ(lut[p[0]], p[1]) << p[0];

  // Below 50 the value stays at 10 and above 200 at 250. Between 50 and 100 the slope is 120/50,
  // so 75 gives 10 + 60 = 70.
  MakeThreePointLUT(50, 100, 200, 10, 250, lut);
  const int points2[][2] = {{0, 10}, {50, 10}, {75, 70}, {100, 130}, {150, 190}, {200, 250}, {255, 250}};
  for (const auto& p : points2) EXPECT_EQ(lut[p[0]], p[1]) << p[0];

  // The middle point on an end: no division by zero, the curve stays within the output.
  MakeThreePointLUT(50, 50, 50, 10, 250, lut);
  EXPECT_EQ(lut[50], 10);
  EXPECT_EQ(lut[51], 250);
}

// Hue is a fraction of a full turn and saturation runs from 0 to 1. Presetting both to -9 shows
// that both are always written. The grey and black rows fix hue at 5/6 with saturation 0.
TEST(Filters, RGBToHSV) {
  struct Row {
    TColor32 c;
    double h, s;
  };
  const Row rows[] = {
      {Color32(255, 0, 0), 0.0, 1.0},       {Color32(0, 0, 255), 2.0 / 3, 1.0}, {Color32(0, 255, 0), 1.0 / 3, 1.0},
      {Color32(128, 128, 128), 5.0 / 6, 0}, {Color32(0, 0, 0), 5.0 / 6, 0},     {Color32(255, 0, 255), 5.0 / 6, 1.0},
      {Color32(200, 100, 0), 30.0 / 360, 1.0},
  };
  for (const Row& r : rows) {
    double h = -9, s = -9;
    RGBToHSV(r.c, h, s);
    EXPECT_NEAR(h, r.h, 1e-12) << std::hex << r.c;
    EXPECT_NEAR(s, r.s, 1e-12) << std::hex << r.c;
  }
}

// Tables are indexed [tone range][value][strength]. Table 0 adds or subtracts the strength at
// every value, clamped, so 250+20 gives 255 and 10-20 gives 0. The other tables weaken the
// strength away from their own tone range.
TEST(Filters, DodgeAndBurnTables) {
  static TToneTables dodge, burn;
  MakeDodgeTables(dodge[0], dodge[1], dodge[2], dodge[3]);
  MakeBurnTables(burn[0], burn[1], burn[2], burn[3]);
  struct Row {
    int table, v, s, dodged, burnt;
  };
  const Row rows[] = {
      {0, 250, 20, 255, 230}, {0, 10, 20, 30, 0},                  // all tones
      {1, 0, 100, 100, 0},    {1, 255, 100, 255, 254},             // shadows: full at 0, 1/65 at 255
      {3, 0, 100, 1, 0},      {3, 255, 100, 255, 155},             // highlights
      {2, 0, 100, 20, 0},     {2, 255, 100, 255, 235},             // midtones: 1/5 at both ends
      {2, 128, 100, 227, 29}, {1, 51, 100, 141, 0},         // 100 / (1 + 64 * 0.2^4) = 90.7
      {3, 128, 0, 128, 128},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(dodge[r.table][r.v][r.s], r.dodged) << r.table << " v=" << r.v << " s=" << r.s;
    EXPECT_EQ(burn[r.table][r.v][r.s], r.burnt) << r.table << " v=" << r.v << " s=" << r.s;
  }
}

// The destination takes the source's size (7x7 becomes 3x2). Alpha is copied unchanged, and one
// table is applied to each channel in order. Pixel (1,0) was never set and reads as zero, so its
// red inverts to 255.
TEST(Filters, RGBTablesKeepAlphaAndReportNil) {
  TTWLUTArray inv, zero, id = IdentityTable();
  for (int i = 0; i < 256; ++i) inv[i] = uint8_t(255 - i);
  zero.fill(0);
  TBitmap32 src(3, 2);
  src.SetPixel(0, 0, Color32(10, 20, 30, 40));
  src.SetPixel(2, 1, Color32(200, 100, 0, 0));
  TBitmap32 dst(7, 7);
  ApplyRGBLUTs(&dst, &src, inv, zero, id);
  ASSERT_EQ(dst.Width(), 3);
  ASSERT_EQ(dst.Height(), 2);
  EXPECT_EQ(dst.Pixel(0, 0), Color32(245, 0, 30, 40));
  EXPECT_EQ(dst.Pixel(2, 1), Color32(55, 0, 0, 0));
  EXPECT_EQ(dst.Pixel(1, 0), Color32(255, 0, 0, 0));

  // Source and destination may be the same picture.
  ApplyRGBLUTs(&src, &src, inv, inv, inv);  // in place
  EXPECT_EQ(src.Pixel(0, 0), Color32(245, 235, 225, 40));

  try {
    ApplyRGBLUTs(&dst, nullptr, id, id, id);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "The source is nil");
  }
  try {
    ApplyRGBLUTs(nullptr, &src, id, id, id);
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Destination is nil");
  }
}

// The first table acts on red and the last on saturation; the rows show that alpha always comes
// out as 255.
TEST(Filters, HSLTables) {
  TTWLUTArray inv, zero, id = IdentityTable();
  for (int i = 0; i < 256; ++i) inv[i] = uint8_t(255 - i);
  zero.fill(0);
  struct Row {
    const char* name;
    const TTWLUTArray *r, *s;
    TColor32 in, out;
  };
  const Row rows[] = {
      // Saturation unchanged: the colour is exact, only the red table acts; alpha ends 255.
      {"identity saturation", &inv, &id, Color32(200, 100, 50, 0x10), Color32(55, 100, 50)},
      // Saturation to 0: the byte lightness (200 + 50) / 2 as grey.
      {"desaturate", &id, &zero, Color32(200, 100, 50, 0x10), Color32(125, 125, 125)},
      {"desaturate then invert red", &inv, &zero, Color32(200, 100, 50), Color32(130, 125, 125)},
      {"grey stays", &id, &zero, Color32(77, 77, 77, 0), Color32(77, 77, 77)},
  };
  for (const Row& r : rows) {
    TBitmap32 b = Filled(2, 2, r.in);
    ApplyLUTsHSL(b, *r.r, id, id, *r.s);
    EXPECT_EQ(b.Pixel(1, 1), r.out) << r.name << std::hex << " got " << b.Pixel(1, 1);
  }
}

// Hue is scaled so that a full turn fits a byte: green is 85 and blue is 170. Lightness is
// (max+min)/2 truncated, so pure red gives 127.
TEST(Filters, ByteHSLConversion) {
  struct Row {
    TColor32 c;
    int h, s, l;
  };
  const Row rows[] = {
      {Color32(255, 0, 0), 0, 255, 127},   {Color32(0, 255, 0), 85, 255, 127},
      {Color32(0, 0, 255), 170, 255, 127}, {Color32(255, 0, 10), 253, 255, 127},  // -1 wraps to 253
      {Color32(90, 90, 90), 0, 0, 90},
  };
  for (const Row& r : rows) {
    uint8_t h, s, l;
    RGBToHSLByte(r.c, h, s, l);
    EXPECT_EQ(h, r.h) << std::hex << r.c;
    EXPECT_EQ(s, r.s) << std::hex << r.c;
    EXPECT_EQ(l, r.l) << std::hex << r.c;
  }
  // Going back from byte HSL does not return pure red exactly: it gives (253,1,1).
  EXPECT_EQ(HSLByteToRGB(0, 255, 127), Color32(253, 1, 1));
  EXPECT_EQ(HSLByteToRGB(0, 0, 0), Color32(0, 0, 0));
}

// A factor of 0 gives the grey at the byte lightness, (200+50)/2 = 125. Grey input stays unchanged
// at any factor, and alpha comes out as 255.
TEST(Filters, SaturationScaling) {
  struct Row {
    double factor;
    TColor32 in, out;
  };
  const Row rows[] = {
      {1.0, Color32(200, 100, 50, 0x40), Color32(200, 100, 50)},
      {0.0, Color32(200, 100, 50), Color32(125, 125, 125)},
      {-3.0, Color32(200, 100, 50), Color32(125, 125, 125)},  // kept at 0, no wrapped bytes
      {10.0, Color32(200, 100, 50), Color32(250, 83, 0)},     // capped at 1
      {1.4, Color32(128, 128, 128), Color32(128, 128, 128)},
  };
  for (const Row& r : rows) {
    TBitmap32 b = Filled(3, 1, r.in);
    ScaleSaturation(b, r.factor);
    EXPECT_EQ(b.Pixel(2, 0), r.out) << r.factor << std::hex << " got " << b.Pixel(2, 0);
  }
}

// Rotation output is one pixel smaller than the source on each axis, so 100x50 becomes 99x49, or
// 49x99 after a quarter turn. At right angles every pixel must copy its source pixel exactly, with
// either resampler.
TEST(Filters, RotationSizesAndSourcePositions) {
  const TBitmap32 src = Gradient(100, 50);
  struct Row {
    float angle;
    TResamplerKind resampler;
    int w, h;
    int (*sx)(int x, int y);
    int (*sy)(int x, int y);
  };
  const Row rows[] = {
      {0, TResamplerKind::rkLinear, 99, 49, [](int x, int) { return x; }, [](int, int y) { return y; }},
      {180, TResamplerKind::rkLinear, 99, 49, [](int x, int) { return 99 - x; }, [](int, int y) { return 49 - y; }},
      // Counter-clockwise as seen: the right edge comes to the top.
      {90, TResamplerKind::rkLinear, 49, 99, [](int, int y) { return 99 - y; }, [](int x, int) { return x; }},
      {-90, TResamplerKind::rkNearest, 49, 99, [](int, int y) { return y; }, [](int x, int) { return 49 - x; }},
  };
  for (const Row& r : rows) {
    TBitmap32 s = src;
    s.Resampler = r.resampler;
    TBitmap32 dst;
    RotateBitmap(s, dst, r.angle);
    ASSERT_EQ(dst.Width(), r.w) << r.angle;
    ASSERT_EQ(dst.Height(), r.h) << r.angle;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        ASSERT_EQ(dst.Pixel(x, y), src.Pixel(r.sx(x, y), r.sy(x, y))) << r.angle << " at " << x << "," << y;
  }
}

// The size comes from the turned (w-1, h-1) box. Pixels outside the turned picture are fully
// transparent, edge pixels are partly transparent, and every visible pixel keeps the source
// colour.
TEST(Filters, RotationKeepsEdgeColourAndLeavesTheCornersTransparent) {
  TBitmap32 red = Filled(40, 20, Color32(220, 10, 10));
  red.Resampler = TResamplerKind::rkLinear;
  TBitmap32 dst;
  RotateBitmap(red, dst, 30);
  EXPECT_EQ(dst.Width(), 43);  // Round(cos 30 * 39 + sin 30 * 19) = Round(43.27)
  EXPECT_EQ(dst.Height(), 36);  // Round(sin 30 * 39 + cos 30 * 19) = Round(35.95)
  EXPECT_EQ(AlphaOf(dst.Pixel(0, 0)), 0);
  int partial = 0;
  for (int y = 0; y < dst.Height(); ++y)
    for (int x = 0; x < dst.Width(); ++x) {
      const TColor32 c = dst.Pixel(x, y);
      if (AlphaOf(c) == 0) continue;
      if (AlphaOf(c) < 255) ++partial;
      ASSERT_EQ(c & 0xFFFFFF, 0xDC0A0Au) << x << "," << y;  // no dark fringe
    }
  EXPECT_GT(partial, 0);

  // Rotating a picture into itself still shrinks it by one pixel, from 40 to 39 wide.
  RotateBitmap(red, red, 0);  // source and target the same picture
  EXPECT_EQ(red.Width(), 39);
  EXPECT_EQ(red.Pixel(5, 5), Color32(220, 10, 10));

  // An empty source empties the destination.
  TBitmap32 none(5, 5);
  RotateBitmap(TBitmap32(), none, 45);
  EXPECT_TRUE(none.Empty());
}

// Pixels = dpi * mm / 25.4, rounded half to even: 127 * 0.5 / 25.4 = 2.5, which gives 2.
TEST(Filters, MillimetresToPixels) {
  EXPECT_EQ(MMToPixels(300, 25.4), 300);
  EXPECT_EQ(MMToPixels(200, 210), 1654);  // 1653.54
  EXPECT_EQ(MMToPixels(254, 0.5), 5);     // 5.0
  EXPECT_EQ(MMToPixels(127, 0.5), 2);     // 2.5 to even
}

}  // namespace
