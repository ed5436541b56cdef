#pragma once
// PNG through libpng. Reading keeps transparency as real alpha: alpha channels,
// palette and colour-key (tRNS) transparency all become the alpha of the pixels;
// 16-bit samples are reduced to 8, grey and palette pictures expanded to ARGB,
// interlaced files handled. Reading is bounded (a file cut short, a lying header or
// a too large picture gives EImageError; the bitmap is then left as it was).
// Memory that runs out, ours or libpng's, is std::bad_alloc in both directions,
// never an EImageError: the data is not at fault.

#include <QByteArray>

#include "core/base/bitmap32.h"
#include "core/image/image_error.h"

// Decodes the PNG held in `bytes` into `bitmap`. Throws EImageError or std::bad_alloc.
void DecodePNGStream(TBitmap32& bitmap, const QByteArray& bytes);

// How hard the encoder works: Small is libpng's default (adaptive filters,
// deflate level 6); Fast takes one cheap filter and the quickest deflate,
// several times faster for about a fifth more bytes (files that only pass
// from one program to another).
enum class TPngCompression { Small, Fast };

// Replaces `out` by an 8-bit RGBA PNG of `bitmap` (straight alpha kept). A
// positive `dpi` is stored as the physical pixel density. Throws EImageError (also
// for an empty bitmap) or std::bad_alloc.
void EncodePNGStream(const TBitmap32& bitmap, QByteArray& out, int dpi = 0,
                     TPngCompression compression = TPngCompression::Small);
