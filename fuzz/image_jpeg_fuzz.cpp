// JPEG decoding (photo files and the blocks inside project, frame and template files).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/image/jpeg_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecodePixelLimit(4 * 1024 * 1024);
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  int w = 0, h = 0;
  // libjpeg works on the stored size whatever the scale: keep each input cheap.
  if (ReadJPEGSize(bytes, w, h) && int64_t(w) * h > 4 * 1024 * 1024) return 0;
  const int scale = size > 0 ? data[size - 1] & 3 : 0;
  try {
    TBitmap32 b;
    DecodeJPEGScaled(b, data, size, scale);
  } catch (const EImageError&) {
  }
  return 0;
}
