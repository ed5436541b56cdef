#include "mainwindow/tabs/print/print_page.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

QRectF PrintPlacement(const QSize& imagePx, int imageDpi, const QRectF& paper, double deviceDpi,
                      const TPrintMarginsMm& m) {
  if (imagePx.isEmpty() || imageDpi <= 0 || deviceDpi <= 0 || paper.isEmpty()) return QRectF();
  const double perMm = deviceDpi / 25.4;
  QRectF area = paper.adjusted(std::max(0.0, m.Left) * perMm, std::max(0.0, m.Top) * perMm,
                               -std::max(0.0, m.Right) * perMm, -std::max(0.0, m.Bottom) * perMm);
  if (area.width() <= 0 || area.height() <= 0) area = paper;
  double w = imagePx.width() * deviceDpi / imageDpi;
  double h = imagePx.height() * deviceDpi / imageDpi;
  const double fit = std::min(area.width() / w, area.height() / h);
  if (fit < 1) {
    w *= fit;
    h *= fit;
  }
  return QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
}

bool PrintBitmap(QPrinter& printer, const TBitmap32& image, int imageDpi, const TPrintMarginsMm& margins,
                 QString& error) {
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
  QPainter painter;
  if (!painter.begin(&printer)) {
    error = QStringLiteral("Принтер недоступен.");
    return false;
  }
  const QRectF target = PrintPlacement(picture.size(), imageDpi, printer.paperRect(QPrinter::DevicePixel),
                                       printer.resolution(), margins);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, picture);
  if (!painter.end()) {
    error = QStringLiteral("Печать не выполнена.");
    return false;
  }
  return true;
}
