// The layered export: the layer file as the converter reads it, layers that
// put together give the print image, captions on layers of their own, text
// effects left out, failures, and the project left as it was.

#include "core/page/page_export.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cerrno>

#include "core/base/sysreason.h"
#include "core/pixel/pixel_parallel.h"
#include "core/psd/layered_temp.h"
#include "tests/core/page/page_output_env.h"

namespace {

using albumora::test::TOutputPage;

// The test page is 100 x 150 mm. At 150 DPI that is about 590.6 x 885.8 pixels, which the header
// is expected to hold as 590 x 885.
constexpr int kDpi = 150;

// Reads a signed 32-bit little-endian value, shifting in from the highest byte down.
qint32 Int32At(const QByteArray& b, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b.at(at + i));
  return qint32(v);
}

class PageExportTest : public testing::Test {
 protected:
  QString TempPath() { return fEnv.env.Env().Root() + "export/albconvert.tmp"; }

  // Returns the writer's own result. `bytes` is left empty when no file exists, so a failed export
  // can still be inspected.
  bool Export(const TLayeredExportOptions& options, QByteArray& bytes, std::vector<TPageFailure>& failures,
              TLayeredExportResult* result = nullptr, const std::function<void(int, int)>& progress = {}) {
    // The writer reports a missing folder as a failure, so the folder is made first.
    QDir().mkpath(fEnv.env.Env().Root() + "export");
    const bool ok = WriteLayeredExport(fEnv.Project(), fEnv.env.Frames, options, TempPath(), failures, result,
                                       progress);
    QFile f(TempPath());
    bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    return ok;
  }

  static TLayeredExportOptions Options(bool signAsLayer = false, bool visible = true, bool effectsOff = false) {
    TLayeredExportOptions o;
    o.Dpi = kDpi;
    o.SignAsLayer = signAsLayer;
    o.LayersVisible = visible;
    o.EffectsOff = effectsOff;
    return o;
  }

  // A file that cannot be parsed fails the test with the reader's error and yields whatever layers
  // were read.
  static std::vector<TLayeredTempLayer> Layers(const QByteArray& bytes, TLayeredTempHeader* header = nullptr) {
    TLayeredTempHeader h;
    std::vector<TLayeredTempLayer> layers;
    QString error;
    EXPECT_TRUE(ReadLayeredTemp(bytes, h, layers, &error)) << error.toStdString();
    if (header) *header = h;
    return layers;
  }

  // The layers put together as an image editor shows them.
  static TBitmap32 Flatten(const std::vector<TLayeredTempLayer>& layers) {
    // The first layer is the full-page background. Every later layer is blended at its Left/Top
    // offset with its own opacity, and pixels falling outside the page are skipped.
    TBitmap32 page = layers.at(0).Pixels;
    for (size_t i = 1; i < layers.size(); ++i) {
      const TLayeredTempLayer& l = layers[i];
      for (int y = 0; y < l.Pixels.Height(); ++y)
        for (int x = 0; x < l.Pixels.Width(); ++x) {
          const int px = l.Left + x, py = l.Top + y;
          if (px < 0 || py < 0 || px >= page.Width() || py >= page.Height()) continue;
          page.SetPixel(px, py, BlendPixel(l.Pixels.Pixel(x, y), page.Pixel(px, py), uint8_t(l.Opacity)));
        }
    }
    return page;
  }

  // The share of pixels of which some channel differs by more than `tol`.
  static double Differing(const TBitmap32& a, const TBitmap32& b, int tol) {
    int64_t n = 0;
    for (int y = 0; y < a.Height(); ++y)
      for (int x = 0; x < a.Width(); ++x)
        if (!albumora::test::Near(a.Pixel(x, y), b.Pixel(x, y), tol)) ++n;
    return double(n) / (double(a.Width()) * a.Height());
  }

  // Counts every pixel with any coverage (alpha above 0), not only fully opaque ones.
  static int OpaquePixels(const TBitmap32& b) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) n += AlphaOf(b.Pixel(x, y)) > 0 ? 1 : 0;
    return n;
  }

  TOutputPage fEnv;
};

// Two cases are run. The first gives one layer per person, all visible. The second splits each
// person into a vignette and a caption layer, all hidden. Layer names come in page order:
// background, the graphic numbered 7, the text, then the persons in list order.
TEST_F(PageExportTest, LayerFileIsLaidOutInPageOrderWithNamesOpacitiesAndVisibility) {
  struct TCase {
    bool signAsLayer, visible;
    QStringList names;
  };
  const QStringList persons = {"Учитель", "Иванов", "Петрова", "Сидоров", "Кузнецова"};
  QStringList single = {"Background", "фото: 7", "Text: Выпуск"};
  QStringList pairs = single;
  for (const QString& p : persons) {
    single << p;
    pairs << p << QStringLiteral("Подпись: ") + p;
  }
  const TCase cases[] = {{false, true, single}, {true, false, pairs}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.signAsLayer);
    QByteArray bytes;
    std::vector<TPageFailure> failures;
    std::vector<int> progress;
    TLayeredExportResult result;
    ASSERT_TRUE(Export(Options(c.signAsLayer, c.visible), bytes, failures, &result,
                       [&](int done, int total) {
                         // The reported total is the number of layer names, 8 in the first case
                         // and 13 in the second.
                         EXPECT_EQ(total, c.names.size());
                         progress.push_back(done);
                       }));
    EXPECT_TRUE(failures.empty()) << PageFailuresText(failures).toStdString();

    // Header: the signature string, 590 x 885 at 150 DPI, the layer count.
    ASSERT_GT(bytes.size(), 56);
    // The first value, 16, is the length in UTF-16 characters of the signature at offset 4. The
    // signature ends at byte 36, where width, height, DPI and layer count follow.
    EXPECT_EQ(Int32At(bytes, 0), 16);
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 4), 16),
              QStringLiteral("albumora project"));
    const qint32 head[4] = {Int32At(bytes, 36), Int32At(bytes, 40), Int32At(bytes, 44), Int32At(bytes, 48)};
    EXPECT_EQ(head[0], 590);
    EXPECT_EQ(head[1], 885);
    EXPECT_EQ(head[2], kDpi);
    EXPECT_EQ(head[3], c.names.size());
    // The file must end with this fixed four-byte trailer.
    EXPECT_EQ(bytes.right(4), QByteArray::fromHex("18FCFFFF"));
    EXPECT_EQ(result.Announced, c.names.size());
    EXPECT_EQ(result.Written, c.names.size());

    const std::vector<TLayeredTempLayer> layers = Layers(bytes);
    ASSERT_EQ(int(layers.size()), c.names.size());
    for (size_t i = 0; i < layers.size(); ++i) {
      const TLayeredTempLayer& l = layers[i];
      EXPECT_EQ(l.Name, c.names[int(i)]);
      // The background stays visible even when the other layers are exported hidden.
      EXPECT_EQ(l.Visible, i == 0 || c.visible) << l.Name.toStdString();
      const bool slot = l.Name.endsWith(QStringLiteral("Сидоров"));
      // Background 255, graphic 200, text 180. The turned slot person uses 230 for both its
      // vignette and its caption, which is why the name is matched with endsWith. Every other
      // person uses 255.
      const int opacity = i == 0 ? 255 : i == 1 ? 200 : i == 2 ? 180 : slot ? 230 : 255;
      EXPECT_EQ(l.Opacity, opacity) << l.Name.toStdString();
    }
    EXPECT_EQ(layers[0].Left, 0);
    EXPECT_EQ(layers[0].Top, 0);
    EXPECT_EQ(layers[0].Pixels.Width(), 590);
    EXPECT_EQ(layers[0].Pixels.Height(), 885);
    // The progress counts every announced layer, in order.
    ASSERT_EQ(int(progress.size()), 3 + 5);
    EXPECT_EQ(progress.back(), c.names.size());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  }
}

// The flattened layers are compared with MakeResultBitmap at the same DPI. Under 1% of pixels may
// differ by more than 40 per channel, and under 0.2% by more than 100.
TEST_F(PageExportTest, LayersPutTogetherShowThePrintImage) {
  TPageRenderOptions render;
  render.Dpi = kDpi;
  TBitmap32 print;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(MakeResultBitmap(fEnv.Project(), fEnv.env.Frames, render, print, failures));
  for (const bool signAsLayer : {false, true}) {
    SCOPED_TRACE(signAsLayer);
    QByteArray bytes;
    ASSERT_TRUE(Export(Options(signAsLayer), bytes, failures));
    const TBitmap32 flat = Flatten(Layers(bytes));
    ASSERT_EQ(flat.Width(), print.Width());
    ASSERT_EQ(flat.Height(), print.Height());
    // Places are whole pixels in the file: edges may move by half a pixel.
    EXPECT_LT(Differing(flat, print, 40), 0.01);
    EXPECT_LT(Differing(flat, print, 100), 0.002);
    // Each pupil's photo shows at its place (the slot turned, its own colour).
    for (int i = 1; i <= 4; ++i) {
      const QPointF c = fEnv.Centre(i, kDpi);
      // Pupil i is person i, with colour index i - 1.
      EXPECT_TRUE(albumora::test::Near(flat.Pixel(int(c.x()), int(c.y())), TOutputPage::PupilColour(i - 1), 40))
          << i;
    }
  }
}

// With captions split, person p has its vignette at 3 + 2p and its caption at 4 + 2p. Both must
// match the single layer's box and opacity.
TEST_F(PageExportTest, CaptionLayerLiesOverItsVignetteAtTheSamePlaceAndSize) {
  QByteArray single, split;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Export(Options(false), single, failures));
  ASSERT_TRUE(Export(Options(true), split, failures));
  const std::vector<TLayeredTempLayer> one = Layers(single), two = Layers(split);
  ASSERT_EQ(one.size(), 3u + 5u);
  ASSERT_EQ(two.size(), 3u + 10u);
  for (int p = 0; p < 5; ++p) {
    const TLayeredTempLayer& whole = one[size_t(3 + p)];
    const TLayeredTempLayer& vignette = two[size_t(3 + 2 * p)];
    const TLayeredTempLayer& caption = two[size_t(4 + 2 * p)];
    SCOPED_TRACE(whole.Name.toStdString());
    for (const TLayeredTempLayer* l : {&vignette, &caption}) {
      EXPECT_EQ(l->Left, whole.Left);
      EXPECT_EQ(l->Top, whole.Top);
      EXPECT_EQ(l->Opacity, whole.Opacity);
      EXPECT_EQ(l->Pixels.Width(), whole.Pixels.Width());
      EXPECT_EQ(l->Pixels.Height(), whole.Pixels.Height());
    }
    EXPECT_EQ(caption.Name, QStringLiteral("Подпись: ") + whole.Name);
    // Both parts hold something; the caption covers only a part.
    const int v = OpaquePixels(vignette.Pixels), c = OpaquePixels(caption.Pixels), w = OpaquePixels(whole.Pixels);
    EXPECT_GT(c, 0);
    EXPECT_GT(v, c);
    EXPECT_LE(v, w);
    EXPECT_LT(c, w / 2);
  }
  // Unturned, the caption blended over its vignette is the whole picture.
  const TLayeredTempLayer& whole = one[4];
  TBitmap32 both = two[5].Pixels;
  const TBitmap32& caption = two[6].Pixels;
  for (int y = 0; y < both.Height(); ++y)
    for (int x = 0; x < both.Width(); ++x) both.SetPixel(x, y, BlendPixel(caption.Pixel(x, y), both.Pixel(x, y)));
  // Only 0.1% of pixels may differ by more than 2 per channel.
  EXPECT_LT(Differing(both, whole.Pixels, 2), 0.001);
}

TEST_F(PageExportTest, EffectsOffLeavesShadowAndGlowOutAndTheStylesKeepThem) {
  const QByteArray saved = fEnv.env.SavedBytes();
  ASSERT_FALSE(saved.isEmpty());
  QByteArray with, without;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Export(Options(true, true, false), with, failures));
  ASSERT_TRUE(Export(Options(true, true, true), without, failures));
  const std::vector<TLayeredTempLayer> a = Layers(with), b = Layers(without);
  ASSERT_EQ(a.size(), b.size());
  // The text layer and every caption (the slot's too) lose their glow.
  for (size_t i : {size_t(2), size_t(4), size_t(6), size_t(10)}) {
    SCOPED_TRACE(a[i].Name.toStdString());
    EXPECT_LT(OpaquePixels(b[i].Pixels), OpaquePixels(a[i].Pixels));
  }
  TalbProject& prj = fEnv.Project();
  EXPECT_TRUE(prj.TextList().GetPhText(0)->EFont.Glow);
  EXPECT_TRUE(fEnv.Person(1).EFont.Glow);
  EXPECT_TRUE(fEnv.Person(1).EFont.Shadow);
  EXPECT_TRUE(prj.O2A_EFont.Shadow);
  // The export must not mark the project changed or alter its saved form.
  EXPECT_FALSE(prj.Changed());
  EXPECT_EQ(fEnv.env.SavedBytes(), saved);
}

TEST_F(PageExportTest, PersonsThatCannotBeDrawnWriteNoRecordAndAreReported) {
  // One person's frame file is missing and another has no size. Each failure reports Layer as 2
  // plus the person's index.
  fEnv.Person(1).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  fEnv.Person(2).SetMmSize(0, 0);
  QByteArray bytes;
  std::vector<TPageFailure> failures;
  TLayeredExportResult result;
  ASSERT_TRUE(Export(Options(true), bytes, failures, &result));
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_EQ(failures[0].Layer, 2 + 1);
  EXPECT_EQ(failures[0].Text, QStringLiteral(" Кадр Иванов не подготовлен! Не найдена рамка.\r"));
  EXPECT_EQ(failures[1].Layer, 2 + 2);
  EXPECT_TRUE(failures[1].Text.startsWith(QStringLiteral(" Кадр Петрова не подготовлен! Не определены размеры")));
  TLayeredTempHeader header;
  const std::vector<TLayeredTempLayer> layers = Layers(bytes, &header);
  EXPECT_EQ(header.LayerCount, 13);
  EXPECT_EQ(result.Announced, 13);
  // The header announces 13 records but only 9 are written: each failed person loses both its
  // vignette and its caption.
  EXPECT_EQ(result.Written, 9);
  ASSERT_EQ(layers.size(), 9u);
  // Index 5 comes after the background, graphic, text and the teacher's two layers.
  EXPECT_EQ(layers[5].Name, QStringLiteral("Сидоров"));
}

TEST_F(PageExportTest, UnplacedPersonsAreCentredAndEmptyLayersLeftOut) {
  // A person never placed is drawn at the page centre, as the canvas places
  // it; a graphic of no size has nothing to show and writes no record.
  fEnv.Person(2).X = -2;
  fEnv.Person(2).Y = -2;
  // A graphic of zero width has no picture, so it is announced but no record is written: 8
  // announced, 7 written.
  fEnv.Project().GraphList().GetPhFile(0)->SetSize(0, 0.3);
  QByteArray bytes;
  std::vector<TPageFailure> failures;
  TLayeredExportResult result;
  ASSERT_TRUE(Export(Options(), bytes, failures, &result));
  EXPECT_TRUE(failures.empty()) << PageFailuresText(failures).toStdString();
  EXPECT_EQ(result.Announced, 8);
  EXPECT_EQ(result.Written, 7);
  const std::vector<TLayeredTempLayer> layers = Layers(bytes);
  ASSERT_EQ(layers.size(), 7u);
  EXPECT_EQ(layers[1].Name, QStringLiteral("Text: Выпуск"));
  const TLayeredTempLayer& petrova = layers[4];
  ASSERT_EQ(petrova.Name, QStringLiteral("Петрова"));
  // The page centre is (295, 442.5). The project keeps its -2 position afterwards.
  EXPECT_NEAR(petrova.Left + petrova.Pixels.Width() / 2.0, 590 / 2.0, 1.0);
  EXPECT_NEAR(petrova.Top + petrova.Pixels.Height() / 2.0, 885 / 2.0, 1.0);
  EXPECT_EQ(fEnv.Person(2).X, -2.0);
}

TEST_F(PageExportTest, AnExportThatCannotBeMadeLeavesNoFileAndTheProjectAsItWas) {
  TalbProject& prj = fEnv.Project();
  // Runs with the changed flag both set and cleared, to show that a failed export restores neither
  // value to the other.
  for (const bool changed : {true, false}) {
    prj.SetChanged(changed);
    std::vector<TPageFailure> failures;
    // A folder that is not there.
    const QString missing = fEnv.env.Env().Root() + "gone/albconvert.tmp";
    // The folder does not exist, so the failure carries the ENOENT system reason.
    EXPECT_FALSE(WriteLayeredExport(prj, fEnv.env.Frames, Options(), missing, failures));
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Text, MsgLayerFileNotWritten.arg(missing) + u'\r' + SystemReasonText(ENOENT));
    EXPECT_FALSE(QFile::exists(missing));
    // A page too large for memory.
    TLayeredExportOptions huge = Options();
    // At 30000 DPI the page is 100 / 25.4 * 30000 = 118110.2 and 150 / 25.4 * 30000 = 177165.4
    // pixels, which the message gives as 118110 x 177165.
    huge.Dpi = 30000;
    EXPECT_FALSE(WriteLayeredExport(prj, fEnv.env.Frames, huge, TempPath(), failures));
    // The list holds one entry again after the second call, so each call starts from an empty
    // failure list.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].Text, MsgPageTooLarge.arg(118110).arg(177165));
    EXPECT_FALSE(QFile::exists(TempPath()));
    EXPECT_EQ(prj.Changed(), changed);
    EXPECT_EQ(fEnv.Person(TOutputPage::kSlot).Caption(), QStringLiteral("Сидоров"));
  }
}

// The file fails only after the persons were drawn (its folder goes away
// while it is written, so it cannot be put in place): the reason comes
// before the persons left out, so that a message cut after its first lines
// still says why there is no file.
TEST_F(PageExportTest, AFileThatFailsAfterThePersonsGivesItsReasonFirst) {
  fEnv.Person(1).SetFileFrame(QStringLiteral("gone.alf"), 0, 0);
  fEnv.Person(2).SetMmSize(0, 0);
  const QString folder = fEnv.env.Env().Root() + "export";
  const QString moved = fEnv.env.Env().Root() + "moved";
  bool gone = false;
  QByteArray bytes;
  std::vector<TPageFailure> failures;
  // The first progress call moves the export folder away. The persons are still drawn, but the
  // finished file has nowhere to go.
  EXPECT_FALSE(Export(Options(), bytes, failures, nullptr, [&](int, int) {
    if (!gone) gone = QDir().rename(folder, moved);
  }));
  ASSERT_TRUE(gone);
  ASSERT_EQ(failures.size(), 3u);
  // Layer -1 marks a failure of the file itself rather than of a page item.
  EXPECT_EQ(failures[0].Layer, -1);
  EXPECT_TRUE(failures[0].Text.startsWith(MsgLayerFileNotWritten.arg(TempPath()) + u'\r'))
      << failures[0].Text.toStdString();
  EXPECT_EQ(failures[1].Text, QStringLiteral(" Кадр Иванов не подготовлен! Не найдена рамка.\r"));
  EXPECT_TRUE(failures[2].Text.startsWith(QStringLiteral(" Кадр Петрова не подготовлен!")));
  EXPECT_FALSE(QFile::exists(moved + "/albconvert.tmp"));
}

TEST_F(PageExportTest, AllCoresWriteTheSameFileAsOne) {
  QByteArray all, one;
  std::vector<TPageFailure> failures;
  ASSERT_TRUE(Export(Options(true), all, failures));
  TLayeredExportOptions serial = Options(true);
  // This serial run has to produce the same bytes as the parallel run above.
  serial.Parallel = false;
  SetPixelWorkSplit(1);
  ASSERT_TRUE(Export(serial, one, failures));
  // Puts the work split back to 0 after the serial run.
  SetPixelWorkSplit(0);
  EXPECT_EQ(all, one);
}

}  // namespace
