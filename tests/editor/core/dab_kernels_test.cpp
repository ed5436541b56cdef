// Every dab kernel on a small picture with pixels worked out by hand. The
// brush is 4 pixels, hardness 99, exposure 99: every pixel within distance 1
// of the centre gets the core weight, 252 on the 255 scale and 99 on the
// tone scale.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "core/base/numeric.h"
#include "core/filters/filters.h"
#include "editor/core/dab_kernels.h"

namespace {

TBitmap32 Filled(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

TBrushWeight Weights(TWeightScale scale, int size = 4) {
  TBrushWeight w;
  w.Build(size, 99, 99, scale);
  return w;
}

TColor32 Grey(int v) { return Color32(uint8_t(v), uint8_t(v), uint8_t(v)); }

TEST(DabKernels, CentrePixelOfEachKernel) {
  struct Row {
    const char* what;
    TDabKind kind;
    TWeightScale scale;
    TColor32 picture;  // every pixel
    TColor32 other;    // source or snapshot pixel, where the kernel reads one
    TColor32 expected;
  };
  const Row rows[] = {
      // tone tables, range "all": v + 99, blended at 99 / 255: (199*99 + 100*156) / 255 = 138.4
      {"dodge", TDabKind::Dodge, TWeightScale::Tone, Grey(100), 0, Grey(138)},
      // v - 99 = 1: (1*99 + 100*156) / 255 = 61.6
      {"burn", TDabKind::Burn, TWeightScale::Tone, Grey(100), 0, Grey(62)},
      // min(100 + 252, 255) = 255: (255*252 + 100*3) / 255 = 253.2
      {"eraser", TDabKind::Eraser, TWeightScale::Brush, Grey(100), 0, Grey(253)},
      // (61*200 + 174*100) >> 8 = 115, then blended with each channel
      {"desaturate", TDabKind::Desaturate, TWeightScale::Sponge, Color32(200, 100, 0), 0, Color32(116, 115, 114)},
      // saturation 0.2 -> 0.28 around lightness 125: (160, 90, 90), blended
      {"saturate", TDabKind::Saturate, TWeightScale::Sponge, Color32(150, 100, 100), 0, Color32(160, 90, 90)},
      // (50*99 + 200*156) / 255 = 141.8
      {"history brush", TDabKind::HistoryBrush, TWeightScale::Tone, Grey(200), Grey(50), Grey(142)},
      // (40*252 + 200*3) / 255 = 41.9
      {"clone stamp", TDabKind::CloneStamp, TWeightScale::Brush, Grey(200), Grey(40), Grey(42)},
      {"blur of a flat picture", TDabKind::Blur, TWeightScale::Brush, Grey(77), 0, Grey(77)},
      {"sharpen of a flat picture", TDabKind::Sharpen, TWeightScale::Brush, Grey(77), 0, Grey(77)},
  };
  for (const Row& r : rows) {
    TBitmap32 pic = Filled(12, 12, r.picture);
    const TBitmap32 other = Filled(12, 12, r.other);
    const TBrushWeight w = Weights(r.scale);
    TDabInputs in;
    in.brushWeight = &w;
    in.source = &other;
    in.snapshot = &other;
    in.stampDelta = QPoint(3, 2);
    EXPECT_EQ(ApplyDab(pic, in, r.kind, QPoint(6, 6)), QRect(4, 4, 4, 4)) << r.what;
    EXPECT_EQ(pic.Pixel(6, 6), r.expected) << r.what;
    EXPECT_EQ(pic.Pixel(4, 4), r.picture) << r.what << ": outside the circle";
    EXPECT_EQ(pic.Pixel(9, 6), r.picture) << r.what << ": outside the square";
  }
}

TEST(DabKernels, BlurAndSharpenFilterAroundOneBrightPixel) {
  // A white pixel at (6, 6) on black. Blur: each pixel within 2 gets the 5x5
  // mean 255 / 25 = 10 (cut), blended at 252: (10*252) / 255 = 9.9 -> 10, and
  // over the white pixel itself (10*252 + 255*3) / 255 = 12.9 -> 13.
  // Sharpen: the centre 10*255 / 6 is clamped to 255; its 4 neighbours -255 / 6 to 0.
  struct Row {
    TDabKind kind;
    QPoint at;
    TColor32 expected;
  };
  const Row rows[] = {
      {TDabKind::Blur, QPoint(6, 6), Grey(13)},   {TDabKind::Blur, QPoint(5, 6), Grey(10)},
      {TDabKind::Blur, QPoint(7, 5), Grey(10)},   {TDabKind::Sharpen, QPoint(6, 6), Grey(255)},
      {TDabKind::Sharpen, QPoint(5, 6), Grey(0)}, {TDabKind::Sharpen, QPoint(6, 5), Grey(0)},
  };
  for (const Row& r : rows) {
    TBitmap32 pic = Filled(12, 12, Grey(0));
    pic.SetPixel(6, 6, Grey(255));
    const TBrushWeight w = Weights(TWeightScale::Brush);
    TDabInputs in;
    in.brushWeight = &w;
    ApplyDab(pic, in, r.kind, QPoint(6, 6));
    EXPECT_EQ(pic.Pixel(r.at.x(), r.at.y()), r.expected) << int(r.kind) << " at " << r.at.x() << "," << r.at.y();
  }
}

// The blur and sharpen brushes as the general filters give them: the dab's
// square with its border (edge pixels repeated outwards) through the
// convolution, the weights as alpha, blended.
void ReferenceFilterDab(TBitmap32& pic, const TBrushWeight& w, TDabKind kind, QPoint p,
                        const TSelectionCoverage* sel) {
  const int border = kind == TDabKind::Blur ? 2 : 1;
  const QRect q = DabSquare(p, w.Size()).adjusted(-border, -border, border, border);
  TBitmap32 tile(q.width(), q.height());
  for (int y = 0; y < q.height(); ++y)
    for (int x = 0; x < q.width(); ++x)
      tile.SetPixel(x, y, pic.Pixel(ClampInt(q.left() + x, 0, pic.Width() - 1), ClampInt(q.top() + y, 0, pic.Height() - 1)));
  if (kind == TDabKind::Blur) {
    std::array<int, 25> k;
    k.fill(3);
    Convolve5x5(k, 75, tile);
  } else {
    Convolve3x3({0, -1, 0, -1, 10, -1, 0, -1, 0}, 6, tile);
  }
  for (int y = 0; y < q.height(); ++y)
    for (int x = 0; x < q.width(); ++x) {
      const int wx = x - border, wy = y - border;
      const bool inside = wx >= 0 && wy >= 0 && wx < w.Size() && wy < w.Size();
      const TColor32 a = inside ? w.At(wx, wy) : 0;
      tile.SetPixel(x, y, (tile.Pixel(x, y) & 0x00FFFFFFu) | (a << 24));
    }
  BlendTile(pic, tile, q.topLeft(), sel);
}

TEST(DabKernels, BlurAndSharpenGiveTheConvolutionsBytes) {
  // Noise of every channel value, dabs inside, across the edges and at the
  // corners, soft and hard brushes, odd and even sizes, with a selection.
  std::mt19937 rng(7);
  TBitmap32 noise(70, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 70; ++x) noise.SetPixel(x, y, 0xFF000000u | (rng() & 0xFFFFFFu));
  TSelectionCoverage sel;
  sel.width = 70;
  sel.height = 50;
  sel.alpha.resize(70 * 50);
  for (uint8_t& a : sel.alpha) a = uint8_t(rng());
  struct Row {
    int size, hardness;
    QPoint at;
    bool selection;
  };
  const Row rows[] = {{3, 50, {30, 20}, false}, {2, 99, {0, 0}, false},  {7, 2, {69, 49}, false},
                      {16, 50, {35, 25}, false}, {31, 20, {3, 47}, true}, {60, 80, {60, 10}, true}};
  for (TDabKind kind : {TDabKind::Blur, TDabKind::Sharpen})
    for (const Row& r : rows) {
      TBrushWeight w;
      w.Build(r.size, 90, r.hardness, TWeightScale::Brush);
      TBitmap32 fast = noise, reference = noise;
      TDabInputs in;
      in.brushWeight = &w;
      in.selection = r.selection ? &sel : nullptr;
      ApplyDab(fast, in, kind, r.at);
      ReferenceFilterDab(reference, w, kind, r.at, in.selection);
      ASSERT_NE(reference, noise) << int(kind) << " size " << r.size;
      EXPECT_EQ(fast, reference) << int(kind) << " size " << r.size << " at " << r.at.x() << "," << r.at.y();
    }
}

TEST(DabKernels, StrokesAlongTheBorderKeepItsColour) {
  // Pixels beyond the edge repeat the edge, so neither filter darkens a flat
  // picture at its corners and sides.
  for (TDabKind kind : {TDabKind::Blur, TDabKind::Sharpen}) {
    TBitmap32 pic = Filled(10, 10, Grey(180));
    const TBrushWeight w = Weights(TWeightScale::Brush, 8);
    TDabInputs in;
    in.brushWeight = &w;
    for (QPoint p : {QPoint(0, 0), QPoint(9, 9), QPoint(0, 5), QPoint(5, 9)}) ApplyDab(pic, in, kind, p);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(pic.Pixel(x, y), Grey(180)) << int(kind) << " " << x << "," << y;
  }
}

TEST(DabKernels, PaintUsesItsTileAndDabsHalfOutsideChangeOnlyTheInside) {
  TBitmap32 pic = Filled(6, 6, Grey(200));
  const TBrushWeight w = Weights(TWeightScale::Brush);
  const TBitmap32 tile = BuildPaintTile(4, 99, 99, Color32(10, 20, 30));
  TDabInputs in;
  in.brushWeight = &w;
  in.paintTile = &tile;
  EXPECT_EQ(ApplyDab(pic, in, TDabKind::Paint, QPoint(0, 0)), QRect(-2, -2, 4, 4));
  // (10*252 + 200*3) / 255 = 12.2, (20*252 + 600) / 255 = 22.1, (30*252 + 600) / 255 = 32
  EXPECT_EQ(pic.Pixel(0, 0), Color32(12, 22, 32));
  EXPECT_EQ(pic.Pixel(1, 0), Color32(12, 22, 32));
  EXPECT_EQ(pic.Pixel(2, 0), Grey(200));
  EXPECT_EQ(pic.Pixel(0, 2), Grey(200));
}

TEST(DabKernels, CloneCopiesOnlySourcePixelsInsideThePicture) {
  // The source square lies half left of the picture: the target's left half
  // has no source and stays as it was.
  TBitmap32 pic = Filled(12, 12, Grey(200));
  TBitmap32 snap = Filled(12, 12, Grey(0));
  const TBrushWeight w = Weights(TWeightScale::Brush, 6);  // core covers distance <= 2
  TDabInputs in;
  in.brushWeight = &w;
  in.snapshot = &snap;
  in.stampDelta = QPoint(-6, 0);  // source square of the dab at (6, 6) spans x = -3..2
  ApplyDab(pic, in, TDabKind::CloneStamp, QPoint(6, 6));
  EXPECT_EQ(pic.Pixel(5, 6), Grey(200)) << "source x = -1";
  EXPECT_EQ(pic.Pixel(6, 6), Grey(2)) << "source x = 0: (0*252 + 200*3) / 255 = 2.4";
  EXPECT_EQ(pic.Pixel(7, 6), Grey(2));
}

TEST(DabKernels, SelectionKeepsUnselectedPixels) {
  TBitmap32 pic = Filled(12, 12, Grey(100));
  const TBrushWeight w = Weights(TWeightScale::Brush);
  TSelectionCoverage sel;
  sel.width = 12;
  sel.height = 12;
  sel.alpha.assign(144, 0);
  for (int y = 0; y < 12; ++y)
    for (int x = 6; x < 12; ++x) sel.alpha[size_t(y * 12 + x)] = 255;  // the right half
  TDabInputs in;
  in.brushWeight = &w;
  in.selection = &sel;
  ApplyDab(pic, in, TDabKind::Eraser, QPoint(6, 6));
  EXPECT_EQ(pic.Pixel(5, 6), Grey(100));
  EXPECT_EQ(pic.Pixel(6, 6), Grey(253));
}

TEST(DabKernels, MissingInputsChangeNothing) {
  TBitmap32 pic = Filled(8, 8, Grey(90));
  const TBitmap32 before = pic;
  const TBrushWeight w = Weights(TWeightScale::Brush);
  TDabInputs in;
  in.brushWeight = &w;
  for (TDabKind kind : {TDabKind::Paint, TDabKind::HistoryBrush, TDabKind::CloneStamp}) ApplyDab(pic, in, kind, QPoint(4, 4));
  EXPECT_EQ(pic, before);
  TDabInputs none;
  ApplyDab(pic, none, TDabKind::Blur, QPoint(4, 4));
  EXPECT_EQ(pic, before);
}

}  // namespace
