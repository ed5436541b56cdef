// The EXIF block of a photo and its thumbnail (the file browser's quick preview).
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/image/exif_thumb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetDecodePixelLimit(4 * 1024 * 1024);
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TBitmap32 b;
  ExifThumbnailFromBytes(bytes, b);
  return 0;
}
