// The converter's work: a layer file becomes a PSD holding the same layers; a
// missing, damaged or unusable layer file, or a target that cannot be written,
// gives its message and leaves any earlier file at the target as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>

#include "core/psd/layered_temp.h"
#include "core/psd/psd_convert.h"
#include "tests/core/psd/psd_fixtures.h"
#include "tests/support/psd_reader.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::ReadFileBytes;
using albumora::test::WriteFileBytes;

// The test page as a layer file announcing two more layers than it holds, as
// when persons could not be drawn.
void WritePageLayerFile(const QString& path) {
  // Announces two more layers than the specs provide, so the converter must accept a short layer
  // file.
  const auto specs = psdfix::PageLayers();
  TLayeredTempWriter w;
  ASSERT_TRUE(w.Open(path, 64, 48, 300, int(specs.size()) + 2));
  for (const auto& s : specs) ASSERT_TRUE(w.WriteLayer(s.opacity, s.left, s.top, s.visible, s.name, s.pixels));
  ASSERT_TRUE(w.Finish());
}

// The PSD must keep the page size, the dpi, and each layer's name, position, opacity, visibility
// and pixels, in order. Success leaves the message empty, and the merged image is checked at one
// pixel.
TEST(PsdConvert, LayerFileBecomesAPsdWithTheSameLayers) {
  QTemporaryDir dir;
  const QString temp = LayeredTempPath(dir.filePath("Класс.psd"));
  WritePageLayerFile(temp);
  QString message;
  ASSERT_EQ(ConvertLayeredTempToPsd(temp, dir.filePath("Класс.psd"), message), TPsdConvertStatus::Ok)
      << message.toStdString();
  EXPECT_TRUE(message.isEmpty());
  albumora::test::TPsdReadFile psd;
  QString error;
  ASSERT_TRUE(albumora::test::ReadPsd(ReadFileBytes(dir.filePath("Класс.psd")), psd, &error)) << error.toStdString();
  EXPECT_EQ(psd.Width, 64);
  EXPECT_EQ(psd.Height, 48);
  EXPECT_EQ(psd.DpiX, 300);
  const auto specs = psdfix::PageLayers();
  ASSERT_EQ(psd.Layers.size(), specs.size());
  for (size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(specs[i].name.toStdString());
    EXPECT_EQ(psd.Layers[i].UnicodeName, specs[i].name);
    EXPECT_EQ(psd.Layers[i].Left, specs[i].left);
    EXPECT_EQ(psd.Layers[i].Top, specs[i].top);
    EXPECT_EQ(psd.Layers[i].Opacity, specs[i].opacity);
    EXPECT_EQ(psd.Layers[i].Visible(), specs[i].visible);
    EXPECT_EQ(psd.Layers[i].Pixels, specs[i].pixels);
  }
  EXPECT_EQ(psd.Merged.Pixel(0, 0), 0xFFF0F0F0u);
}

TEST(PsdConvert, FailuresAreExplainedAndKeepThePreviousFile) {
  struct Case {
    const char* what;
    // An empty function leaves no layer file at the temporary path.
    std::function<void(const QString& temp)> makeTemp;  // nothing made: no layer file
    bool destInMissingFolder;
    bool destIsTemp;
    TPsdConvertStatus status;
    const char* message;
  };
  // Writes the complete test page as the layer file.
  const auto good = [](const QString& t) { WritePageLayerFile(t); };
  const Case cases[] = {
      {"no layer file", [](const QString&) {}, false, false, TPsdConvertStatus::BadLayerFile, "Невозможно открыть"},
      {"empty layer file", [](const QString& t) { ASSERT_TRUE(WriteFileBytes(t, {})); }, false, false,
       TPsdConvertStatus::BadLayerFile, "повреждён"},
      {"cut layer file",
       [](const QString& t) {
         WritePageLayerFile(t);
         const QByteArray b = ReadFileBytes(t);
         // Dropping the last 9 bytes removes the end marker and the tail of the last picture.
         ASSERT_TRUE(WriteFileBytes(t, b.left(b.size() - 9)));
       },
       false, false, TPsdConvertStatus::BadLayerFile, "повреждён"},
      {"picture data of the last layer broken",
       [](const QString& t) {
         WritePageLayerFile(t);
         QByteArray b = ReadFileBytes(t);
         // Ten bytes past the chunk type lies inside the compressed data, so the chunk structure
         // stays intact but decoding fails. The message must name the layer.
         b[b.lastIndexOf("IDAT") + 10] ^= 0x5A;  // chunks intact, content not
         ASSERT_TRUE(WriteFileBytes(t, b));
       },
       false, false, TPsdConvertStatus::BadLayerFile, "слой 4"},
      {"page too large for the format",
       [](const QString& t) {
         TLayeredTempWriter w;
         // The writer accepts a 30001-pixel-wide page with no layers. The converter refuses it at
         // writing, because PSD allows at most 30000 pixels per side.
         ASSERT_TRUE(w.Open(t, 30001, 2, 300, 1));
         ASSERT_TRUE(w.Finish());
       },
       false, false, TPsdConvertStatus::WriteFailed, "30000"},
      {"target folder missing", good, true, false, TPsdConvertStatus::WriteFailed, "Невозможно записать"},
      {"target is the layer file", good, false, true, TPsdConvertStatus::BadArguments, "не может заменить"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString temp = dir.filePath("albconvert.tmp");
    // The target is the layer file itself, a path in a folder that does not exist, or an ordinary
    // file holding "previous".
    const QString dest = c.destIsTemp ? temp : c.destInMissingFolder ? dir.filePath("gone/page.psd") : dir.filePath("page.psd");
    c.makeTemp(temp);
    if (!c.destInMissingFolder && !c.destIsTemp) {
      ASSERT_TRUE(WriteFileBytes(dest, "previous"));
    }
    const QByteArray tempBefore = ReadFileBytes(temp);
    QString message;
    EXPECT_EQ(ConvertLayeredTempToPsd(temp, dest, message), c.status);
    EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
    if (!c.destInMissingFolder && !c.destIsTemp) {
      EXPECT_EQ(ReadFileBytes(dest), QByteArray("previous"));
    }
    // In every case the converter leaves the layer file's bytes as they were.
    EXPECT_EQ(ReadFileBytes(temp), tempBefore);
  }
}

}  // namespace
