#pragma once
// TIFF through libtiff, read from memory: the first page, in any layout libtiff's
// RGBA interface handles (strips or tiles, grey, palette, RGB, CMYK, YCbCr, the
// usual compressions), turned upright, with straight alpha (associated alpha is
// divided out). Bounded: a broken or too large file gives EImageError and leaves
// the bitmap as it was. The program does not write TIFF.

#include <QByteArray>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"

void DecodeTIFFStream(TBitmap32& bitmap, const QByteArray& bytes);
