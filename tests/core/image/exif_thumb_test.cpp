/*
 * Tests reading the thumbnail a camera stores in a JPEG's Exif data. Files are built with
 * JpegWithExif from a tiny main image, an orientation, the photo's stated size and a 160 x 120
 * thumbnail. They check that the thumbnail is cut to the photo's proportions and turned upright,
 * that orientation and size are read, that every unusable input gives false and an empty bitmap,
 * and that files are loaded by path.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>

#include "core/image/exif_thumb.h"
#include "core/image/jpeg_codec.h"
#include "core/image/png_codec.h"
#include "image_test_util.h"

using namespace imgtest;

namespace {

// A 160 x 120 thumbnail: red top-left quarter, green elsewhere.
QByteArray Thumbnail160x120() {
  // Colour in one corner only, so the corner it lands in after cutting shows how the thumbnail was
  // turned.
  TBitmap32 t(160, 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      TColor32 c = Color32(0, 200, 0);
      if (x < 80 && y < 60) c = Color32(220, 0, 0);
      t.SetPixel(x, y, c);
    }
  QByteArray j;
  EncodeJPEGStream(t, j, 95);
  return j;
}

// The loose bounds accept channels that JPEG coding has moved away from 220 and 200.
bool IsRed(TColor32 c) { return RedOf(c) > 150 && GreenOf(c) < 80; }
bool IsGreen(TColor32 c) { return GreenOf(c) > 150 && RedOf(c) < 80; }

// For orientation 6, the 160 x 106 cut turned clockwise is 106 x 160, and the red quarter moves to
// the top right, so (95, 10) is red and (10, 150) is green.
TEST(ExifThumbnail, CutToThePhotosProportionsAndTurned) {
  struct TCase {
    int orientation;
    int photoW, photoH;
    int w, h;      // expected size
    int rx, ry;    // a pixel inside the red quarter after turning
    int gx, gy;    // a green one
  } cases[] = {
      // 3000 x 3000 photo: the middle 120 x 120 of the thumbnail (x 20..139).
      {1, 3000, 3000, 120, 120, 5, 5, 115, 115},
      // 3000 x 2000: f = max(2000/120, 3000/160) = 18.75 -> 160 x 106, rows 7..112.
      {1, 3000, 2000, 160, 106, 10, 10, 150, 95},
      {0, 3000, 2000, 160, 106, 10, 10, 150, 95},
      {6, 3000, 2000, 106, 160, 95, 10, 10, 150},   // a quarter turn clockwise
      {3, 3000, 2000, 160, 106, 150, 95, 10, 10},   // half a turn
      {8, 3000, 2000, 106, 160, 10, 150, 95, 10},   // three quarters
      // Mirrored forms turn as the rotation that puts the scene's top up.
      {2, 3000, 2000, 160, 106, 10, 10, 150, 95},
      {4, 3000, 2000, 160, 106, 150, 95, 10, 10},
      {5, 3000, 2000, 106, 160, 95, 10, 10, 150},
      {7, 3000, 2000, 106, 160, 10, 150, 95, 10},
  };
  const QByteArray thumb = Thumbnail160x120();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "orientation " << c.orientation << " " << c.photoW << "x" << c.photoH);
    // The main image is only 32 x 24, so the cut follows the size written in the Exif data, not
    // the pixels stored.
    const QByteArray file = JpegWithExif(PhotoLike(32, 24), {c.orientation, c.photoW, c.photoH, thumb});
    // A bitmap of another size beforehand shows that the call replaces it.
    TBitmap32 b(5, 5);
    ASSERT_TRUE(ExifThumbnailFromBytes(file, b));
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    EXPECT_TRUE(IsRed(b.Pixel(c.rx, c.ry))) << std::hex << b.Pixel(c.rx, c.ry);
    EXPECT_TRUE(IsGreen(b.Pixel(c.gx, c.gy))) << std::hex << b.Pixel(c.gx, c.gy);
  }
}

TEST(ExifThumbnail, SquarePhotoCutsTheMiddleOfTheThumbnail) {
  // Red left half in a 160-wide thumbnail: the middle 120 columns start at 20,
  // so the red part of the cut ends at column 60.
  const QByteArray file = JpegWithExif(PhotoLike(32, 24), {1, 3000, 3000, Thumbnail160x120()});
  TBitmap32 b;
  ASSERT_TRUE(ExifThumbnailFromBytes(file, b));
  // Columns 57 and 63 sit a few pixels either side of the edge at 60, leaving room for JPEG blur.
  EXPECT_TRUE(IsRed(b.Pixel(57, 30)));
  EXPECT_TRUE(IsGreen(b.Pixel(63, 30)));
}

TEST(ExifThumbnail, ReadsOrientationAndSize) {
  const QByteArray file = JpegWithExif(PhotoLike(32, 24), {6, 4000, 3000, Thumbnail160x120()});
  // ReadExifInfo reads from a device, so the bytes go in an open read-only buffer.
  QBuffer buf;
  buf.setData(file);
  buf.open(QIODevice::ReadOnly);
  TExifInfo info;
  ASSERT_TRUE(ReadExifInfo(buf, info));
  EXPECT_EQ(info.orientation, 6);
  EXPECT_EQ(info.width, 4000);
  EXPECT_EQ(info.height, 3000);
  EXPECT_FALSE(info.thumbnail.isEmpty());
  // These are the turns seen in the cut test; orientation 2 gives none, as its pixels matched
  // orientation 1 there.
  EXPECT_EQ(ExifOrientationQuarterTurns(6), 1);
  EXPECT_EQ(ExifOrientationQuarterTurns(3), 2);
  EXPECT_EQ(ExifOrientationQuarterTurns(8), 3);
  EXPECT_EQ(ExifOrientationQuarterTurns(2), 0);
}

TEST(ExifThumbnail, NoUsableThumbnailGivesFalseAndAnEmptyBitmap) {
  QByteArray plain;
  EncodeJPEGStream(PhotoLike(32, 24), plain, 80);
  QByteArray png;
  EncodePNGStream(PhotoLike(8, 8), png);
  const QByteArray thumb = Thumbnail160x120();
  struct TCase {
    const char* name;
    QByteArray file;
  } cases[] = {
      {"no exif", plain},
      {"not a jpeg", png},
      {"no thumbnail", JpegWithExif(PhotoLike(32, 24), {1, 3000, 2000, QByteArray()})},
      {"no photo size", JpegWithExif(PhotoLike(32, 24), {1, 0, 0, thumb})},
      {"broken thumbnail", JpegWithExif(PhotoLike(32, 24), {1, 3000, 2000, QByteArray(500, 'x')})},
      {"thumbnail cut short", JpegWithExif(PhotoLike(32, 24), {1, 3000, 2000, thumb.left(40)})},
      {"exif cut short", JpegWithExif(PhotoLike(32, 24), {1, 3000, 2000, thumb}).left(200)},
      {"zero bytes", QByteArray()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting at 4 x 4 lets Empty() prove that a failure clears the bitmap.
    TBitmap32 b(4, 4);
    EXPECT_FALSE(ExifThumbnailFromBytes(c.file, b));
    EXPECT_TRUE(b.Empty());
  }
}

TEST(ExifThumbnail, FilesByName) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("photo.jpg"));
  WriteFile(path, JpegWithExif(PhotoLike(32, 24), {6, 3000, 2000, Thumbnail160x120()}));
  TBitmap32 b;
  ASSERT_TRUE(LoadExifThumbnail(path, b));
  EXPECT_EQ(b.Width(), 106);
  EXPECT_EQ(b.Height(), 160);
  // An empty path gives false, but a path to no file throws.
  EXPECT_FALSE(LoadExifThumbnail(QString(), b));
  EXPECT_TRUE(b.Empty());
  EXPECT_THROW(LoadExifThumbnail(dir.filePath(QStringLiteral("missing.jpg")), b), EImageError);
}

}  // namespace
