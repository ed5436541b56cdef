#pragma once
// PCX (ZSoft Paintbrush) pictures, read and written by our own code.
//
// Reading: version 0 to 5, run-length or raw data; 1, 2 or 4 bits a pixel in 1 to
// 4 planes (black and white, or the 16-colour palette of the header), 8 bits in one
// plane (the 256-colour palette at the end of the file, grey without one), 8 bits
// in 3 planes (RGB) or 4 planes (RGB and alpha). Runs may cross lines. Bounded: a
// file cut short, a lying header or a too large picture gives EImageError and leaves
// the bitmap as it was.
//
// Writing: version 5, 24 bits in three run-length coded planes; PCX has no alpha,
// so alpha is dropped and the picture reads back opaque.

#include <QByteArray>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"

void DecodePCXStream(TBitmap32& bitmap, const QByteArray& bytes);
// A positive `dpi` is stored as the resolution. Throws EImageError for an empty
// bitmap or one wider than PCX can describe.
void EncodePCXStream(const TBitmap32& bitmap, QByteArray& out, int dpi = 0);
