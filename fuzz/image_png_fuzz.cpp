// Decoding of PNG files (photos, layer pictures and the pictures inside frame files).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/image/png_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecodePixelLimit(4 * 1024 * 1024);
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  try {
    TBitmap32 b;
    DecodePNGStream(b, bytes);
  } catch (const EImageError&) {
  }
  return 0;
}
