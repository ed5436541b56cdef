#pragma once
// BMP file images (file header included) embedded in the frame files: an 8-bit
// mask whose index bytes are the mask values, and in the old frame form a
// 24-bit icon and a 32-bit picture with alpha. The image's length comes from its
// file header, so the fields after it follow without padding. Readers are
// bounded and throw EStreamError on anything malformed.

#include "core/base/binstream.h"
#include "core/base/bitmap32.h"
#include "core/frames/frame_mask.h"

// Reads an 8-bit BMP into the mask (each pixel's index byte is its value) and
// leaves the reader after the image. A well-formed BMP of another depth is
// skipped and leaves the mask empty, so the mask operations refuse it later.
void ReadMaskBMP(TBinReader& in, TMask8& mask);

// Reads a BMP into a 32-bit picture (the program's BMP decoder: a 32-bit image
// keeps its fourth byte as alpha) and leaves the reader after the image. Throws
// EStreamError or EImageError.
void ReadBitmapBMP(TBinReader& in, TBitmap32& bitmap);

// Writers (bottom-up rows, no compression).
void WriteMaskBMP(TBinWriter& out, const TMask8& mask);                 // 8 bits, grey palette
void WriteBitmapBMP(TBinWriter& out, const TBitmap32& bitmap, int bits);  // 24 or 32 bits
