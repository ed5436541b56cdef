#pragma once
// Stream helpers shared by the frame file, the template file and the project
// file: length-prefixed UTF-16 strings, length-prefixed JPEG pictures and PNG
// pictures with alpha. PNG images inside a stream are self-delimiting: their
// length is found by walking their chunks up to IEND. Readers are bounded and
// throw EStreamError (or the decoder's EImageError) on bad data.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "core/base/binstream.h"
#include "core/base/bitmap32.h"

// [Int32 count of UTF-16 units][the units]; an empty string is the count 0 alone.
void WriteStr(TBinWriter& out, const QString& s);
// A count <= 0 gives an empty string and reads nothing more; a count larger than
// the bytes left fails.
void ReadStr(TBinReader& in, QString& s);
QString ReadStr(TBinReader& in);

// [Int64 byte count][JPEG bytes]: quality 75, 300 dots per inch. An empty bitmap
// writes the count 0 alone.
void WriteJPEGBlock(TBinWriter& out, const TBitmap32& bitmap);
// Reads the count and the bytes; a count of 0 leaves the bitmap as it was. A
// negative count or one larger than the bytes left fails; a picture the decoder
// refuses fails and leaves the bitmap as it was.
void ReadJPEGBlock(TBinReader& in, TBitmap32& bitmap);

// What a PNG image at the reader's position holds, found without decoding it.
struct TPngInfo {
  int64_t length = 0;  // bytes from the signature to the end of IEND's CRC
  int width = 0;
  int height = 0;
  int colorType = 0;   // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  bool hasTRNS = false;
};
// Walks the chunks from the signature to IEND without moving the reader. Throws
// when the image is not a well-formed chunk sequence inside the bytes left, or
// its size is over the pixel cap.
TPngInfo ScanPNG(const TBinReader& in);

// Decodes one PNG image at the reader's position and leaves the reader after it.
// Colours are kept as stored; alpha comes from the alpha channel, from a single
// transparent colour or from a palette's transparency table (graded values
// kept), else every pixel is opaque. alphaUsed tells whether the image carried
// any transparency. On failure the bitmap is left as it was.
void LoadPNGWithAlpha(TBitmap32& bitmap, TBinReader& in, bool& alphaUsed);
// One complete PNG (RGBA, 8 bits) of the bitmap's colours and alpha.
void SavePNGWithAlpha(const TBitmap32& bitmap, TBinWriter& out);
