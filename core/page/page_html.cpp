/*
 * Writes a page as a small two-file web page. HtmlPictureSize scales the page bitmap down to the
 * target screen width when it is wider, and HtmlJpegQuality maps the options' 1..10 scale to a
 * JPEG quality. HtmlPageText builds the markup that shows the picture. WriteHtmlPage ties these
 * together, saving the JPEG first and the HTML index after it.
 */
#include "core/page/page_html.h"

#include <exception>

#include "core/base/atomicfile.h"
#include "core/base/numeric.h"
#include "core/base/paths.h"
#include "core/image/jpeg_codec.h"
#include "core/page/page_items.h"
#include "core/pixel/resample.h"

// Clamps first, so 0 gives 10, 12 gives 100 and the default 8 gives 80.
int HtmlJpegQuality(int quality) { return ClampInt(quality, 1, 10) * 10; }

QSize HtmlPictureSize(const QSize& page, int screenWidth) {
  if (page.width() <= 0 || page.height() <= 0) return QSize();
  // A screen width of zero or less means no limit, so the page keeps its size, as does a page no
  // wider than the screen.
  if (screenWidth <= 0 || page.width() <= screenWidth) return page;
  // Example: a 2480x3508 page for a 1024-pixel screen gives 1024 x round(3508*1024/2480) =
  // 1024x1448.
  const int h = std::max(1, Round(double(page.height()) * screenWidth / page.width()));
  return QSize(screenWidth, h);
}

QString HtmlPageText(const QString& title, const QString& pictureName, const QSize& size) {
  // The escaped title fills both %1 places, the title element and the image's alt text.
  const QString t = title.toHtmlEscaped();
  return QStringLiteral(
             "<!DOCTYPE html>\n"
             "<html lang=\"ru\">\n"
             "<head>\n"
             "<meta charset=\"utf-8\">\n"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
             "<title>%1</title>\n"
             "<style>\n"
             "body { margin: 0; padding: 16px 0; background: #5f6670; text-align: center; }\n"
             "img { max-width: 100%; height: auto; box-shadow: 0 2px 14px rgba(0, 0, 0, 0.5); }\n"
             "</style>\n"
             "</head>\n"
             "<body>\n"
             "<img src=\"%2\" width=\"%3\" height=\"%4\" alt=\"%1\">\n"
             "</body>\n"
             "</html>\n")
      .arg(t, pictureName.toHtmlEscaped())
      .arg(size.width())
      .arg(size.height());
}

bool WriteHtmlPage(const QString& folder, const QString& title, const TBitmap32& page, int dpi,
                   const THtmlPageOptions& options, QString& error) {
  // Cleared first, so a true return never leaves an old message behind.
  error.clear();
  if (page.Empty()) {
    error = QStringLiteral("Нет изображения страницы.");
    return false;
  }
  const QString picturePath = JoinPath(folder, kHtmlPictureName);
  const QString indexPath = JoinPath(folder, kHtmlIndexName);
  try {
    // A result equal to the page's own size means no resampling is needed below.
    const QSize size = HtmlPictureSize(QSize(page.Width(), page.Height()), options.ScreenWidth);
    QByteArray jpeg;
    if (size == QSize(page.Width(), page.Height())) {
      EncodeJPEGStream(page, jpeg, HtmlJpegQuality(options.Quality), dpi);
    } else {
      const TBitmap32 small = ResizeBitmap(page, size.width(), size.height(), TResamplerKind::rkLinear);
      // An empty resize result is taken as lack of memory, which the catch turns into the memory
      // message.
      if (small.Empty()) throw std::bad_alloc();
      // The picture keeps its physical size: fewer pixels at a lower density.
      const int smallDpi = std::max(1, Round(double(dpi) * size.width() / page.Width()));
      // With the example above, a 300 dpi page shrunk from 2480 to 1024 pixels is stored at
      // round(123.87) = 124 dpi.
      EncodeJPEGStream(small, jpeg, HtmlJpegQuality(options.Quality), smallDpi);
    }
    QString why;
    // The index is written only after the picture was saved. The two error texts are joined with a
    // carriage return.
    if (!SaveFileAtomic(picturePath, jpeg, &why)) {
      error = QStringLiteral("Невозможно записать файл \"%1\".").arg(picturePath) + u'\r' + why;
      return false;
    }
    if (!SaveFileAtomic(indexPath, HtmlPageText(title, kHtmlPictureName, size).toUtf8(), &why)) {
      error = QStringLiteral("Невозможно записать файл \"%1\".").arg(indexPath) + u'\r' + why;
      return false;
    }
  } catch (const std::exception& e) {
    error = PageErrorText(e);
    return false;
  }
  return true;
}
