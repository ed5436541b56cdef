// The tests read PSD files back with their own small reader; it must refuse any
// bytes it does not understand cleanly, without a crash or a huge allocation.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "tests/support/psd_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  albumora::test::TPsdReadFile psd;
  albumora::test::ReadPsd(bytes, psd, nullptr, 4 * 1024 * 1024);
  return 0;
}
