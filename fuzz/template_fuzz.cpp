// Template files (.alm) come from outside: reading them, placing frames along
// their tracks and drawing their previews must cope with any bytes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "core/frames/albo_maket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TAlboMaket maket;
  if (!maket.ReadFromBytes(bytes, QStringLiteral("fuzz.alm"))) return 0;
  maket.SetSize(300, 420);
  maket.RecalcAllCurves();
  TBitmap32 dst(120, 170);
  TBitmap32 teacher(4, 5), pupil(4, 5), all(4, 5);
  maket.MakeIconWithPeople(maket.FrameSizes, maket.FrameCounts, dst, teacher, pupil, all, false, true);
  maket.MakeInstantIcon();
  return 0;
}
