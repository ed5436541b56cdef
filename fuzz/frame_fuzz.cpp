// Frame files (.alf) come from outside: the whole read and the catalogue's head
// read must turn any bytes into a clean failure or a frame, never a crash, a
// hang or a huge allocation.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/frames/albo_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TAlboFrame frame;
  if (frame.ReadFromBytes(bytes, QStringLiteral("fuzz.alf"))) {
    TBitmap32 ground(7, 9);
    ground.Clear(0xFF808080);
    frame.MakeIcons(ground);
  }
  TBitmap32 preview, maskPreview;
  double scale = 0, x = 0, y = 0;
  frame.ReadIconFromBytes(bytes, preview, maskPreview, scale, x, y);
  return 0;
}
