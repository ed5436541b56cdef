// A second, independent reader of our PSD files: ImageMagick must see the merged
// page and every layer with its name, place, size, opacity, visibility and pixels.
#include <gtest/gtest.h>

#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>

#include "core/psd/psd_writer.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::RunTool;
using albumora::test::TToolRun;

bool HaveImageMagick() {
  return !QStandardPaths::findExecutable("identify").isEmpty() && !QStandardPaths::findExecutable("convert").isEmpty();
}

// Frame `index` of the file as 8-bit RGBA bytes.
QByteArray Rgba(const QString& file, int index) {
  const TToolRun r = RunTool("convert", {QStringLiteral("%1[%2]").arg(file).arg(index), "-depth", "8", "rgba:-"});
  EXPECT_TRUE(r.ok) << r.err.toStdString();
  return r.out;
}

TColor32 PixelAt(const QByteArray& rgba, int width, int x, int y) {
  const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + 4 * (size_t(y) * width + x);
  return Color32(p[0], p[1], p[2], p[3]);
}

// Each compression is checked on its own, since raw and PackBits channel data are separate paths
// that an outside reader must decode alike.
TEST(PsdImageMagick, ReadsTheMergedPageAndEveryLayer) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (identify, convert) is not installed; tools/setup.sh installs it";
  const auto specs = psdfix::PageLayers();
  for (auto compression : {TPsdCompression::Raw, TPsdCompression::PackBits}) {
    SCOPED_TRACE(compression == TPsdCompression::PackBits ? "PackBits" : "raw");
    QTemporaryDir dir;
    const QString file = dir.filePath("Страница 1.psd");
    TPsdWriter w(64, 48, 300, compression);
    for (const auto& l : specs) ASSERT_TRUE(w.AddLayer(l.name, l.left, l.top, l.opacity, l.visible, l.pixels));
    ASSERT_TRUE(w.Save(file)) << w.ErrorString().toStdString();

    // One line per frame, merged page first. The fields are layer label, page offsets X and Y,
    // width, height, compose mode, horizontal resolution, resolution units, quantum depth and the
    // layer opacity, split on '|' below.
    const TToolRun id = RunTool("identify", {"-format", "%l|%X|%Y|%w|%h|%[compose]|%[resolution.x]|%U|%q|%[psd:layer.opacity]\n", file});
    ASSERT_TRUE(id.ok) << id.err.toStdString();
    const QStringList lines = QString::fromUtf8(id.out).split('\n', Qt::SkipEmptyParts);
    // One merged page plus one line per layer: 1 + 4 = 5 for the fixture page.
    ASSERT_EQ(lines.size(), 1 + int(specs.size())) << id.out.toStdString();
    const QStringList page = lines[0].split('|');
    ASSERT_EQ(page.size(), 10);
    EXPECT_EQ(page[3], "64");
    EXPECT_EQ(page[4], "48");
    EXPECT_EQ(page[6], "300");
    EXPECT_EQ(page[7], "PixelsPerInch");
    for (size_t i = 0; i < specs.size(); ++i) {
      const auto& s = specs[i];
      SCOPED_TRACE(s.name.toStdString());
      const QStringList f = lines[int(i) + 1].split('|');
      ASSERT_EQ(f.size(), 10) << lines[int(i) + 1].toStdString();
      EXPECT_EQ(f[0], s.name);
      EXPECT_EQ(f[1].toInt(), s.left);
      EXPECT_EQ(f[2].toInt(), s.top);
      EXPECT_EQ(f[3].toInt(), s.pixels.Width());
      EXPECT_EQ(f[4].toInt(), s.pixels.Height());
      EXPECT_EQ(f[5], s.visible ? "Over" : "None");  // a hidden layer is not composed
      // Opacity is reported in the reader's quantum range, so it is scaled back to 0..255. With a
      // quantum depth of 16, quantumMax is 65535 and opacity 128 reads as about 32896, which gives
      // 32896 / 65535 * 255 ≈ 128.
      const double quantumMax = std::ldexp(1.0, f[8].toInt()) - 1;
      EXPECT_NEAR(f[9].toDouble() / quantumMax * 255, s.opacity, 0.01);

      // ImageMagick applies the layer's opacity to its alpha.
      const QByteArray rgba = Rgba(file, int(i) + 1);
      ASSERT_EQ(rgba.size(), 4 * s.pixels.Width() * s.pixels.Height());
      for (int y = 0; y < s.pixels.Height(); ++y)
        for (int x = 0; x < s.pixels.Width(); ++x) {
          const TColor32 want = s.pixels.Pixel(x, y), got = PixelAt(rgba, s.pixels.Width(), x, y);
          // Expected alpha is pixel alpha times opacity over 255. A pixel with alpha 255 in the
          // layer at opacity 200 must come back as 200 ± 1.
          ASSERT_NEAR(AlphaOf(got), AlphaOf(want) * s.opacity / 255.0, 1.0) << x << "," << y;
          // Pixels with zero alpha get only the alpha check; their colour bytes are not compared.
          if (AlphaOf(got) == 0) continue;
          // The low 24 bits of TColor32 hold the colour channels, so the mask compares colour and
          // ignores alpha.
          ASSERT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
        }
    }
    // The page has an opaque background, so the merged frame must equal the writer's own composite
    // byte for byte.
    const QByteArray merged = Rgba(file, 0);
    ASSERT_EQ(merged.size(), 64 * 48 * 4);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(PixelAt(merged, 64, x, y), w.Composite().Pixel(x, y)) << x << "," << y;
  }
}

// The matted colours are stored, so only a reader that divides the white back out matches the
// straight colours within the tolerance below.
TEST(PsdImageMagick, UnblendsAPartlyTransparentMergedPage) {
  if (!HaveImageMagick()) GTEST_SKIP() << "ImageMagick (identify, convert) is not installed; tools/setup.sh installs it";
  // Without a background the merged page keeps its transparency; its stored
  // colours are matted with white, and a reader that knows the format gets the
  // straight colours back.
  QTemporaryDir dir;
  const QString file = dir.filePath("clear.psd");
  TBitmap32 px(3, 1);
  px.SetPixel(0, 0, Color32(200, 40, 0, 128));
  px.SetPixel(1, 0, Color32(10, 220, 90, 200));
  px.SetPixel(2, 0, Color32(10, 20, 30, 255));
  // With no compression argument, the writer's default is the one exercised here.
  TPsdWriter w(3, 1, 72);
  ASSERT_TRUE(w.AddLayer("only", 0, 0, 255, true, px));
  ASSERT_TRUE(w.Save(file));
  const QByteArray merged = Rgba(file, 0);
  // Three pixels of 4 bytes each.
  ASSERT_EQ(merged.size(), 12);
  for (int x = 0; x < 3; ++x) {
    const TColor32 want = px.Pixel(x, 0), got = PixelAt(merged, 3, x, 0);
    EXPECT_EQ(AlphaOf(got), AlphaOf(want)) << x;
    // A tolerance of 2 allows for rounding when matting and unmatting. At alpha 128, red 200 is
    // stored as about 227 and reads back within 2 of 200.
    EXPECT_NEAR(RedOf(got), RedOf(want), 2) << x;
    EXPECT_NEAR(GreenOf(got), GreenOf(want), 2) << x;
    EXPECT_NEAR(BlueOf(got), BlueOf(want), 2) << x;
  }
}

}  // namespace
