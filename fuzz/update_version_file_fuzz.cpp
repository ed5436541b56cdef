// The version file comes from a web server: any bytes must end as one of the
// three outcomes, with a checksum that is either empty or 64 hex digits.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "update/download.h"
#include "update/version_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  TVersionFile file;
  const TVersionFileStatus status = ParseVersionFile(bytes, file);
  if (!file.InstallerSHA256.isEmpty() && !IsSha256Text(file.InstallerSHA256)) std::abort();
  if (status != TVersionFileStatus::Ok && !file.Version.IsZero()) std::abort();
  if (!file.Notes.isEmpty() && !file.Notes.endsWith(QStringLiteral("\r\n\r\n"))) std::abort();
  return 0;
}
