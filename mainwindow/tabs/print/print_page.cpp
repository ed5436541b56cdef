#include "mainwindow/tabs/print/print_page.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <algorithm>

#include "core/base/atomicfile.h"
#include "core/base/pdf_file_check.h"

TPrintPlacement PrintPlacement(const QSize& imagePx, int imageDpi, const QRectF& paper, double deviceDpi) {
  TPrintPlacement out;
  if (imagePx.isEmpty() || imageDpi <= 0 || deviceDpi <= 0 || paper.isEmpty()) return out;
  double w = imagePx.width() * deviceDpi / imageDpi;
  double h = imagePx.height() * deviceDpi / imageDpi;
  const double fit = std::min(paper.width() / w, paper.height() / h);
  // A page a hair larger than its sheet prints at its own size, its edges
  // cut by that hair: 2480 pixels at 300 DPI are 209.97 mm, and a driver's
  // A4 may be 595 points, 209.9 mm.
  if (fit < 1 - kPrintSizeSlack) {
    out.Scale = fit;
    w *= fit;
    h *= fit;
  }
  out.Target = QRectF(paper.center().x() - w / 2, paper.center().y() - h / 2, w, h);
  return out;
}

QString PrintScaleNote(double scale) {
  if (scale >= 1 || scale <= 0) return QString();
  return QStringLiteral("Лист меньше страницы: страница напечатана в масштабе %1 %.")
      .arg(QLocale(QLocale::Russian).toString(scale * 100, 'f', 1));
}

namespace {

// Draws the picture on one sheet of `printer`.
bool PaintSheet(QPrinter& printer, const QImage& picture, int imageDpi, QString& error, double* scale) {
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = QStringLiteral("Принтер недоступен.");
    return false;
  }
  const TPrintPlacement place =
      PrintPlacement(picture.size(), imageDpi, printer.paperRect(QPrinter::DevicePixel), printer.resolution());
  if (scale) *scale = place.Scale;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(place.Target, picture);
  if (!painter.end()) {
    error = QStringLiteral("Печать не выполнена.");
    return false;
  }
  return true;
}

// Prints into a PDF file as every file of ours is written: into a copy
// beside it, which is checked to be whole and only then put in its place
// with what the older file had besides its bytes. A print that fails leaves
// the older file of that name as it was.
bool PrintToPdfFile(QPrinter& printer, const QImage& picture, int imageDpi, QString& error, double* scale) {
  const QString name = printer.outputFileName();
  const auto fail = [&](const QString& reason) {
    error = QStringLiteral("Печать в файл \"%1\" не выполнена.\r%2").arg(QDir::toNativeSeparators(name), reason);
    return false;
  };
  TAtomicFile file(name, [](const QByteArray& head) { return head.startsWith("%PDF-"); });
  if (!file.Open()) return fail(file.ErrorString());
  const auto restore = qScopeGuard([&] { printer.setOutputFileName(name); });
  printer.setOutputFileName(file.CopyPath());
  if (!PaintSheet(printer, picture, imageDpi, error, scale)) return false;
  QString reason;
  return CommitPdfFile(file, reason) || fail(reason);
}

}  // namespace

bool PrintBitmap(QPrinter& printer, const TBitmap32& image, int imageDpi, QString& error, double* scale) {
  error.clear();
  if (image.Empty()) {
    error = QStringLiteral("Нет изображения для печати.");
    return false;
  }
  printer.setFullPage(true);
  // The page is printed as it is saved: colours as they are, alpha left out
  // (a page is opaque but where a background picture is missing).
  const auto* bits = reinterpret_cast<const uchar*>(image.Bits());
  const qsizetype line = qsizetype(image.Width()) * 4;
  QImage picture(bits, image.Width(), image.Height(), line, QImage::Format_RGB32);
  const TColor32* p = image.Bits();
  const TColor32* end = p + size_t(image.Width()) * size_t(image.Height());
  if (!std::all_of(p, end, [](TColor32 c) { return (c >> 24) == 0xFF; })) {
    picture = picture.copy();
    if (picture.isNull()) {
      error = QStringLiteral("Недостаточно памяти.");
      return false;
    }
    for (int y = 0; y < picture.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
    }
  }
  // A printer that is a device prints as it is; a PDF file is written as
  // every file of ours is.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    return PrintToPdfFile(printer, picture, imageDpi, error, scale);
  return PaintSheet(printer, picture, imageDpi, error, scale);
}
