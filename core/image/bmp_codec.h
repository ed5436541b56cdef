#pragma once
// Windows bitmap files, read and written by our own code.
//
// Reading: 1, 4, 8, 16, 24 and 32 bits a pixel; uncompressed (BI_RGB), bit fields
// (BI_BITFIELDS, BI_ALPHABITFIELDS) and run-length (RLE8, RLE4) data; bottom-up and
// top-down rows; core (OS/2 1.x) and info headers up to version 5. 32-bit pixels
// keep their alpha byte (as the program has always written it) unless every alpha
// byte is 0, which older writers leave there for opaque pictures. Pixels an RLE
// file skips stay transparent. Bounded: a file cut short, a lying header or a too
// large picture gives EImageError and leaves the bitmap as it was.
//
// Writing: 32 bits a pixel, bottom-up, with a version-4 header whose bit fields
// name the alpha channel, so the alpha reads back here and in other programs.

#include <QByteArray>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"

void DecodeBMPStream(TBitmap32& bitmap, const QByteArray& bytes);
// A positive `dpi` is stored as the pixel density. Throws EImageError for an
// empty bitmap.
void EncodeBMPStream(const TBitmap32& bitmap, QByteArray& out, int dpi = 0);
