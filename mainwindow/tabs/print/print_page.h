#pragma once
// The print image on paper: at its own physical size (a page made for A4 at
// 300 DPI prints at the size of A4, 300 pixels to the inch), centred on the
// whole sheet, and shrunk, proportions kept, only when the sheet is smaller
// than the page. No margins are added: the page is laid out to its edges.

#include <QRectF>
#include <QSize>
#include <QString>

#include "core/base/bitmap32.h"

class QPrinter;

struct TPrintPlacement {
  QRectF Target;      // on the sheet, in device pixels
  double Scale = 1;   // 1 at the page's own size, below 1 when shrunk
};

// How much larger than the sheet (a fraction) a page may be and still print
// at its own size.
inline constexpr double kPrintSizeSlack = 0.005;

// Where a picture of `imagePx` pixels at `imageDpi` goes on a sheet `paper`
// (device pixels at `deviceDpi`). Empty target for an empty picture, sheet or
// a resolution that is not positive.
TPrintPlacement PrintPlacement(const QSize& imagePx, int imageDpi, const QRectF& paper, double deviceDpi);

// The status bar's note for a page printed smaller than its size ("" at its
// own size).
QString PrintScaleNote(double scale);

// Prints the picture on one sheet of `printer`. False with the reason in
// `error` when the printer cannot be used; `scale`, when given, receives the
// scale it was printed at. A printer that writes a PDF file replaces the file
// only with a whole one: a print that fails (a full disk) says why and leaves
// an older file of that name as it was.
bool PrintBitmap(QPrinter& printer, const TBitmap32& image, int imageDpi, QString& error, double* scale = nullptr);
