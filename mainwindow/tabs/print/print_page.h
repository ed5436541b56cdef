#pragma once
// The print image on paper: at its own resolution (so a page made for A4 at
// 300 DPI prints at the size of A4), centred within the margins, and shrunk,
// proportions kept, only when it does not fit inside them.

#include <QRectF>
#include <QSize>
#include <QString>

#include "core/base/bitmap32.h"

class QPrinter;

struct TPrintMarginsMm {
  double Left = 10, Top = 10, Right = 10, Bottom = 10;
};

// Where a picture of `imagePx` pixels at `imageDpi` goes on a sheet `paper`
// (device pixels at `deviceDpi`): its own size, centred in the sheet less the
// margins, scaled down when larger. Margins that leave no room are ignored.
// Empty for an empty picture or a resolution that is not positive.
QRectF PrintPlacement(const QSize& imagePx, int imageDpi, const QRectF& paper, double deviceDpi,
                      const TPrintMarginsMm& margins);

// Prints the picture on one sheet of `printer` (full page, the margins are
// ours). False with the reason in `error` when the printer cannot be used.
bool PrintBitmap(QPrinter& printer, const TBitmap32& image, int imageDpi, const TPrintMarginsMm& margins,
                 QString& error);
