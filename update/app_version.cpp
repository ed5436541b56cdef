/*
 * Version parsing, ordering and formatting. ParseStr reads the "Major-Minor" form by taking tokens
 * with FetchToken. ParseStoredVersion reads the dotted form that VersionStr writes. NewerThan
 * orders versions field by field, most significant first.
 */
#include "update/app_version.h"

#include <QFile>
#include <QStringList>

#include "core/base/strconv.h"

void TAppVersion::Zero() { *this = TAppVersion(); }

bool TAppVersion::ParseStr(const QString& s) {
  Zero();
  QString rest = s;
  const QString dash = QStringLiteral("-");
  // FetchToken consumes `rest`: for "--4-06" it returns "4", leaving "06".
  const auto major = ParseInt(FetchToken(rest, dash));
  const auto minor = ParseInt(FetchToken(rest, dash));
  if (!major || !minor) return false;
  Major = *major;
  Minor = *minor;
  return true;
}

bool TAppVersion::NewerThan(const TAppVersion& v) const {
  if (Major != v.Major) return Major > v.Major;
  if (Minor != v.Minor) return Minor > v.Minor;
  if (Version != v.Version) return Version > v.Version;
  return Build > v.Build;
}

QString TAppVersion::VersionStr() const {
  return QStringLiteral("%1.%2.%3").arg(Major).arg(Minor).arg(Version);
}

bool ParseStoredVersion(const QString& s, TAppVersion& v) {
  v.Zero();
  const QStringList parts = s.trimmed().split(u'.');
  if (parts.size() < 2 || parts.size() > 3) return false;
  int32_t n[3] = {0, 0, 0};
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // Plain decimal digits only: this is our own stored form.
    const QString& p = parts[i];
    // At most nine digits keeps toInt within int32_t, since 999999999 is below 2^31.
    if (p.isEmpty() || p.size() > 9) return false;
    for (const QChar c : p)
      if (c < u'0' || c > u'9') return false;
    n[i] = p.toInt();
  }
  v.Major = n[0];
  v.Minor = n[1];
  v.Version = n[2];
  return true;
}

QString FetchToken(QString& s, const QString& delimiters) {
  qsizetype i = 0;
  while (i < s.size() && delimiters.contains(s[i])) ++i;
  qsizetype j = i;
  while (j < s.size() && !delimiters.contains(s[j])) ++j;
  const QString token = s.mid(i, j - i);
  // Removing j + 1 also drops the delimiter that ended the token. At the string's end only j
  // characters exist, so all of them are removed.
  s.remove(0, j < s.size() ? j + 1 : j);
  return token;
}

bool ReadFileToString(const QString& fileName, QByteArray& out, qint64 maxBytes) {
  out.clear();
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // One byte more than allowed tells a file that is too big.
  QByteArray bytes = f.read(maxBytes + 1);
  if (f.error() != QFileDevice::NoError || bytes.size() > maxBytes) return false;
  out = std::move(bytes);
  return true;
}
