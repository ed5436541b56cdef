// The page as a web page: the picture shrunk to the screen width at the
// chosen quality, and the page that shows it.

#include "core/page/page_html.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "core/base/sysreason.h"
#include "core/image/jpeg_codec.h"
#include "tests/core/page/page_output_env.h"

namespace {

using albumora::test::JpegDpi;

// Width is capped at the screen width and height scales with it. For example, 3507 * 1024 / 2480 =
// 1448.07 gives 1448. A page narrower than the screen keeps its size, and a page of zero width
// gives an empty size.
TEST(PageHtml, PictureIsShrunkToTheScreenWidthNeverEnlarged) {
  struct TCase {
    QSize page;
    int screen;
    QSize picture;
  };
  const TCase cases[] = {
      {{2480, 3507}, 1024, {1024, 1448}},  // 1448.07
      {{3507, 2480}, 1024, {1024, 724}},   // 724.16
      {{800, 600}, 1024, {800, 600}},
      {{1024, 10}, 1024, {1024, 10}},
      {{3000, 1}, 400, {400, 1}},  // never below one pixel
      {{0, 100}, 1024, {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(HtmlPictureSize(c.page, c.screen), c.picture) << c.page.width();
}

// The 1 to 10 scale is multiplied by 10 and clamped, so -5 gives 10 and 11 gives 100.
TEST(PageHtml, QualityScaleGoesFromTenToAHundred) {
  const int in[] = {-5, 1, 5, 8, 10, 11};
  const int out[] = {10, 10, 50, 80, 100, 100};
  for (size_t i = 0; i < std::size(in); ++i) EXPECT_EQ(HtmlJpegQuality(in[i]), out[i]);
}

TEST(PageHtml, FolderGetsThePictureAndThePageShowingIt) {
  QTemporaryDir dir;
  TBitmap32 page(2480, 3507);
  // A varied pattern gives the JPEG real content, so quality changes the file size.
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width(); ++x)
      page.SetPixel(x, y, Color32(uint8_t(x * 7), uint8_t(y * 3), uint8_t((x ^ y) & 0xFF)));
  // The title carries <, > and &, which must appear escaped in the page.
  const QString title = QStringLiteral("11 «Б» <класс> & друзья");
  QString error;
  THtmlPageOptions options;
  ASSERT_TRUE(WriteHtmlPage(dir.path(), title, page, 300, options, error)) << error.toStdString();

  QFile picture(dir.filePath(kHtmlPictureName));
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  const QByteArray good = picture.readAll();
  int w = 0, h = 0;
  ASSERT_TRUE(ReadJPEGSize(good, w, h));
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 1448);
  // 2480 pixels at 300 DPI is 8.27 inches, and 1024 / 8.27 ≈ 123.9 gives 124 DPI.
  EXPECT_EQ(JpegDpi(good), 124);  // the same 210 mm across

  QFile index(dir.filePath(kHtmlIndexName));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(index.readAll());
  EXPECT_TRUE(html.contains(QStringLiteral("<html lang=\"ru\">")));
  EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));
  EXPECT_TRUE(html.contains(QStringLiteral("<title>11 «Б» &lt;класс&gt; &amp; друзья</title>")));
  EXPECT_TRUE(html.contains(QStringLiteral("<img src=\"page.jpg\" width=\"1024\" height=\"1448\"")));

  // A lower quality makes a smaller file of the same size.
  options.Quality = 1;
  ASSERT_TRUE(WriteHtmlPage(dir.path(), title, page, 300, options, error));
  picture.close();
  ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
  const QByteArray small = picture.readAll();
  ASSERT_TRUE(ReadJPEGSize(small, w, h));
  EXPECT_EQ(w, 1024);
  // The lower quality must give a file under a third of the size of the first.
  EXPECT_LT(small.size(), good.size() / 3);
}

TEST(PageHtml, AFolderThatCannotBeWrittenIsReported) {
  QTemporaryDir dir;
  TBitmap32 page(100, 100);
  page.Clear(0xFFFFFFFF);
  QString error;
  const QString gone = dir.filePath(QStringLiteral("gone"));
  // The error names page.jpg inside the missing folder, followed by the ENOENT reason.
  EXPECT_FALSE(WriteHtmlPage(gone, QStringLiteral("x"), page, 300, THtmlPageOptions(), error));
  EXPECT_EQ(error, QStringLiteral("Невозможно записать файл \"%1\".").arg(gone + "/page.jpg") + u'\r' +
                       SystemReasonText(ENOENT));
  // An empty bitmap also fails, with some message.
  EXPECT_FALSE(WriteHtmlPage(dir.path(), QStringLiteral("x"), TBitmap32(), 300, THtmlPageOptions(), error));
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
