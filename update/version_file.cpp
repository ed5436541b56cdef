/*
 * Turns a version file's bytes into a TVersionFile. The text is decoded and split into lines, and
 * the first line must parse as the version. Later lines fill the other fields only when present.
 */
#include "update/version_file.h"

#include <QStringList>

#include "core/base/textcodec.h"
#include "update/download.h"

TVersionFileStatus ParseVersionFile(const QByteArray& bytes, TVersionFile& out) {
  // Reset first, so no field keeps a value from an earlier call.
  out = TVersionFile();
  const QStringList lines = SplitLines(DecodeText(bytes));
  if (lines.isEmpty()) return TVersionFileStatus::Empty;
  if (!out.Version.ParseStr(lines[0])) return TVersionFileStatus::BadVersion;
  out.InstallerURL = lines.value(1).trimmed();
  const QString sum = lines.value(2).trimmed();
  out.InstallerSHA256 = IsSha256Text(sum) ? sum.toLower() : QString();
  const QString params = lines.value(3).trimmed();
  out.CommandLine = params == QStringLiteral("none") ? QString() : params;
  if (lines.size() > 4) {
    for (qsizetype i = 4; i < lines.size(); ++i) out.Notes += lines[i] + QStringLiteral("\r\n");
    out.Notes += QStringLiteral("\r\n");
  }
  return TVersionFileStatus::Ok;
}
