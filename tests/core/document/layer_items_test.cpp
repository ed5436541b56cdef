// Graphic and text layers and their lists and records.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include "core/base/inifile.h"
#include "core/document/image_item.h"
#include "core/document/item_records.h"
#include "core/document/text_item.h"
#include "core/image/bmp_codec.h"
#include "core/image/image_error.h"
#include "core/image/png_codec.h"
#include "core/settings/appconsts.h"
#include "tests/core/document/project_file_builder.h"

namespace {

using albumora::test::AlphaPicture;
using albumora::test::BuildProjectFile;
using albumora::test::TGraphRec;
using albumora::test::TProjectImage;
using albumora::test::WritePng;

// Adds the same 300 x 150 picture twice against different page sizes and checks that the first
// layer's size is kept as a fraction of its page, along with its numbering, its thumbnail, a
// failed add, and deletion.
TEST(GraphicList, AddFileSizesTheLayerAgainstThePage) {
  QTemporaryDir dir;
  const QString path = dir.filePath("Logo.png");
  WritePng(path, AlphaPicture(300, 150));
  TalbImageList list;
  ASSERT_TRUE(list.AddFile(path, 1200, 600));
  ASSERT_TRUE(list.AddFile(path, 600, 600));
  ASSERT_EQ(list.Count(), 2);
  const TalbImage* g = list.GetPhFile(0);
  EXPECT_EQ(g->FileName, QStringLiteral("Logo.png"));
  // The width fraction is 300 / 1200 = 0.25 and the height fraction is 150 / 600 = 0.25, so the
  // layer's size is relative to the page it was added against.
  EXPECT_DOUBLE_EQ(g->Width, 0.25);
  EXPECT_DOUBLE_EQ(g->Height, 0.25);
  EXPECT_EQ(g->OrigBMP, AlphaPicture(300, 150));
  EXPECT_EQ(g->Number, 0);
  EXPECT_EQ(list.GetPhFile(1)->Number, 1);
  EXPECT_EQ(list.MaxNumber(), 1);
  // The thumbnail is letterboxed: 48 x 24 in the middle of the 48 square.
  EXPECT_EQ(AlphaOf(g->IconLarge.Pixel(24, 11)), 0);
  // Row 12 is the first row of the 24-row picture band, which is centred in the 48 square, so it
  // holds picture pixels. Row 36 = 12 + 24 is the first row of the background below the band.
  EXPECT_NE(g->IconLarge.Pixel(24, 12), 0x00C0C0C0u);
  EXPECT_EQ(g->IconLarge.Pixel(24, 36), 0x00C0C0C0u);

  // A file that does not exist throws EImageError, and the list keeps its two layers.
  EXPECT_THROW(list.AddFile(dir.filePath("none.png"), 100, 100), EImageError);
  EXPECT_EQ(list.Count(), 2);

  list.SetAllSized(true);
  EXPECT_TRUE(list.GetPhFile(1)->Sized);
  // Deleting index 0 does not renumber the remaining layers: the one left still carries Number 1.
  list.DeleteFile(0);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(list.GetPhFile(0)->Number, 1);
}

TEST(GraphicItem, SettersAndPicture) {
  TalbImage g;
  EXPECT_EQ(g.X, -2.0);
  EXPECT_EQ(g.Transparent, 255);
  g.SetGCorr(-30);
  g.SetBright(10);
  // The green table adds both the correction and the brightness: 100 - 30 + 10 = 80.
  EXPECT_EQ(g.GLut()[100], 80);
  // The red table adds only the brightness here: 250 + 10 = 260, which is clamped to 255.
  EXPECT_EQ(g.RLut()[250], 255);
  g.OrigBMP = AlphaPicture(5, 4);
  TBitmap32 copy;
  EXPECT_TRUE(g.GetBitmap(copy));
  EXPECT_EQ(copy, g.OrigBMP);
}

TEST(GraphicRecord, WrittenAndReadBackWithItsPicture) {
  TalbImage a;
  a.X = 0.5;
  a.Y = 0.25;
  a.SetAngle(33);
  a.Transparent = 128;
  a.FileName = QStringLiteral("рисунок.png");
  a.Number = 3;
  a.SetSize(0.4, 0.3);
  a.SetRCorr(20);
  a.OrigBMP = AlphaPicture(7, 5);
  TBinWriter out;
  a.WriteToFStream(out, kCurrentRecordVersion);
  // The picture is the plain 54-byte-header top-down form.
  const QByteArray bytes = out.Bytes();
  // The picture closes the record, so it starts 7 * 5 * 4 + 54 = 194 bytes before the end: 140
  // bytes of pixels plus the header.
  const int bmpAt = static_cast<int>(bytes.size()) - (7 * 5 * 4 + 54);
  EXPECT_EQ(bytes.mid(bmpAt, 2), QByteArray("BM"));
  // Byte 22 is the header's height field. A negative height marks rows stored top-down.
  EXPECT_EQ(qFromLittleEndian<int32_t>(bytes.constData() + bmpAt + 22), -5);

  TBinReader in(bytes);
  TalbImage b;
  b.ReadFromFStream(in, kCurrentRecordVersion);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(b.X, 0.5);
  EXPECT_EQ(b.Angle(), 33);
  EXPECT_EQ(b.Transparent, 128);
  EXPECT_EQ(b.FileName, a.FileName);
  EXPECT_EQ(b.Number, 3);
  EXPECT_EQ(b.Width, 0.4);
  EXPECT_EQ(b.RCorr(), 20);
  // The lookup tables are rebuilt from the correction when the record is read, so entry 0 becomes
  // 20.
  EXPECT_EQ(b.RLut()[0], 20);
  EXPECT_EQ(b.OrigBMP, a.OrigBMP);
  EXPECT_NE(b.IconSmall.Pixel(16, 16), 0u);  // icons made for the layer list
}

TEST(GraphicRecord, PicturesInOtherBmpFormsAndDamagedOnes) {
  const TBitmap32 pic = AlphaPicture(6, 3);
  // Bottom-up rows in the 54-byte form, as the test writer makes them.
  TGraphRec rec;
  rec.Picture = pic;
  TProjectImage image;
  image.Graphs = {rec};
  const QByteArray file = BuildProjectFile(image);
  // In the built file, the int64 at byte 62 is taken as the offset of the graph record. The record
  // is then read as version 8.
  const int64_t offset = qFromLittleEndian<int64_t>(file.constData() + 62);
  TBinReader in(file);
  in.Seek(offset);
  TalbImage g;
  g.ReadFromFStream(in, 8);
  EXPECT_EQ(g.OrigBMP, pic);

  // Any other BMP goes through the decoder (here one with a version-4 header).
  QByteArray other;
  // EncodeBMPStream writes a header other than the 54-byte form, so reading it back exercises the
  // general decoder path.
  EncodeBMPStream(pic, other);
  TBinReader otherIn(other);
  TBitmap32 decoded;
  ReadBMPImage(otherIn, decoded);
  EXPECT_EQ(decoded, pic);
  EXPECT_TRUE(otherIn.AtEnd());

  // Lying sizes fail cleanly and leave the layer as it was.
  struct TCase {
    const char* name;
    int offset;
    uint32_t value;
  };
  TBinWriter w;
  WriteBMPImage(w, pic);
  // The patched fields are the file size at byte 2, the width at byte 18, and the signature at
  // byte 0.
  const TCase cases[] = {{"file size beyond the data", 2, 1u << 30},
                         {"pixels beyond the file size", 18, 5000},
                         {"not BM", 0, 0x4142}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bad = w.Bytes();
    qToLittleEndian<uint32_t>(c.value, bad.data() + c.offset);
    TBinReader badIn(bad);
    TBitmap32 target = pic;
    EXPECT_ANY_THROW(ReadBMPImage(badIn, target));
    // The throw happens before the target is written, so the layer keeps its old picture.
    EXPECT_EQ(target, pic);
  }
}

TEST(GraphicIni, SectionLoadsItsPictureFromTheFolder) {
  QTemporaryDir dir;
  WritePng(dir.filePath("Pic.PNG"), AlphaPicture(10, 20));
  TIniFile ini(QString{});
  // The section checks several reading rules together: the file name is given in a different
  // letter case from the file on disk, the width uses a decimal comma, the height is not a number,
  // and Y is absent.
  ini.SetText("[Graph0]\nX=0.1\nFileName=pic.png\nNumber=2\nWidth=0,5\nHeight=bad\nGLut=15\n");
  TalbImage g(dir.path() + "/");
  g.ReadFromIniFile(ini, QStringLiteral("Graph0"));
  EXPECT_EQ(g.X, 0.1);
  EXPECT_EQ(g.Y, -1.0);  // missing key
  EXPECT_EQ(g.Number, 2);
  EXPECT_EQ(g.Width, 0.5);
  EXPECT_EQ(g.Height, 0.0);  // not a number: kept
  EXPECT_EQ(g.OrigBMP.Width(), 10);
  EXPECT_EQ(g.GLut()[0], 15);

  // A section that names a picture missing from the folder throws instead of leaving the layer
  // without a picture.
  TalbImage missing(dir.path() + "/");
  ini.SetText("[Graph0]\nFileName=gone.png\n");
  EXPECT_THROW(missing.ReadFromIniFile(ini, QStringLiteral("Graph0")), EImageError);
}

TEST(TextLayer, AddTextRendersAndNumbers) {
  TalbTextList list;
  TEFont font = DefaultEFont;
  font.Size = 6;
  list.AddText({QStringLiteral("НОВЫЙ ТЕКСТ")}, font, 200);
  list.AddText({QStringLiteral("a"), QStringLiteral("b")}, font, 100);
  ASSERT_EQ(list.Count(), 2);
  const TalbText* t = list.GetPhText(0);
  EXPECT_EQ(t->fDPI, 200);
  EXPECT_TRUE(t->Sized);
  EXPECT_EQ(t->Number, 0);
  EXPECT_EQ(list.GetPhText(1)->Number, 1);
  // Width and Height are set to the rendered picture's size in pixels, not to a page fraction.
  EXPECT_GT(t->ReadyBMP.Width(), t->ReadyBMP.Height());
  EXPECT_EQ(t->Width, t->ReadyBMP.Width());
  EXPECT_EQ(t->Height, t->ReadyBMP.Height());
  // A cell of 6 mm at 200 dpi is about 47 pixels high.
  EXPECT_GT(t->ReadyBMP.Height(), 20);
  EXPECT_LT(t->ReadyBMP.Height(), 60);
  EXPECT_EQ(t->Caption(), QStringLiteral("НОВЫЙ ТЕКСТ"));
}

TEST(TextLayer, EmptyTextKeepsItsPictureAndBlankTextGivesADot) {
  TalbText t;
  EXPECT_EQ(t.Caption(), QStringLiteral(" "));
  t.ReadyBMP.SetSize(5, 5);
  t.Width = 5;
  // With no lines of text, MakeBMP leaves the picture as it was but still records the DPI and sets
  // Sized.
  t.MakeBMP(300);
  EXPECT_EQ(t.ReadyBMP.Width(), 5);
  EXPECT_EQ(t.fDPI, 300);
  EXPECT_TRUE(t.Sized);

  // One empty line is enough to render, and it yields a 1 x 1 picture whose Width is 1.
  t.Text << QString();
  t.MakeBMP(150);
  EXPECT_EQ(t.fDPI, 150);
  EXPECT_EQ(t.ReadyBMP.Width(), 1);
  EXPECT_EQ(t.ReadyBMP.Height(), 1);
  EXPECT_EQ(t.Width, 1.0);
}

TEST(TextRecord, WrittenAndReadBackWithoutRendering) {
  TalbText a;
  a.X = -0.5;
  a.SetAngle(90);
  a.Number = 4;
  a.Text << QStringLiteral("Выпуск") << QStringLiteral("2024");
  a.EFont.Shadow = true;
  a.TextArc = 25;
  TBinWriter out;
  a.WriteToFStream(out, kCurrentRecordVersion);
  TBinReader in(out.Bytes());
  TalbText b;
  b.ReadFromFStream(in, kCurrentRecordVersion);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(b.X, -0.5);
  EXPECT_EQ(b.Angle(), 90);
  EXPECT_EQ(b.Number, 4);
  EXPECT_EQ(b.Text, a.Text);
  EXPECT_EQ(b.EFont, a.EFont);
  EXPECT_EQ(b.TextArc, 25);
  // Reading a record does not render the text; the picture stays empty until it is made.
  EXPECT_TRUE(b.ReadyBMP.Empty());

  // An arc out of range in a file is brought back into -100..100.
  QByteArray bad = out.Bytes();
  // The arc is the record's last int32, so overwriting the final 4 bytes changes only TextArc.
  qToLittleEndian<int32_t>(-500, bad.data() + bad.size() - 4);
  TBinReader badIn(bad);
  TalbText c;
  c.ReadFromFStream(badIn, kCurrentRecordVersion);
  EXPECT_EQ(c.Text, a.Text);
  EXPECT_EQ(c.TextArc, -100);
}

TEST(TextIni, SectionOfAnOldProject) {
  TIniFile ini(QString{});
  ini.SetText("[TextLayer0]\nX=0.2\nY=0.3\nTRs=100\nNumber=1\nScribeCount=1000000000\nS0=Hello\n"
              "fName=Courier\neGlow=1\neGlowDist=2\nTxtArc=-30\n");
  TalbText t;
  t.ReadFromIniFile(ini, QStringLiteral("TextLayer0"));
  EXPECT_EQ(t.Y, 0.3);
  EXPECT_EQ(t.Transparent, 100);
  EXPECT_EQ(t.Number, 1);
  ASSERT_GE(t.Text.size(), 1);
  // ScribeCount claims a billion lines, but only a bounded number of lines is read, and S0 still
  // arrives as the first line.
  EXPECT_LE(t.Text.size(), 11);  // a lying count does not make a billion lines
  EXPECT_EQ(t.Text.first(), QStringLiteral("Hello"));
  EXPECT_EQ(t.EFont.Name, QStringLiteral("Courier"));
  EXPECT_TRUE(t.EFont.Glow);
  EXPECT_EQ(t.EFont.GlowDist, 2);
  // A key that is absent from the section, such as the alignment here, leaves the default font's
  // value in place.
  EXPECT_EQ(t.EFont.TextAlign, DefaultEFont.TextAlign);
  EXPECT_EQ(t.TextArc, -30);
}

}  // namespace
