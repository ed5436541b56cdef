#include "core/base/stale_temps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr int kRandomChars = 6;

bool RandomChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}
}  // namespace

bool IsStaleTempName(const QString& name, const QString& targetName) {
  if (targetName.isEmpty() || name.size() != targetName.size() + 1 + kRandomChars) return false;
  if (!name.startsWith(targetName) || name[targetName.size()] != u'.') return false;
  const QStringView tail = QStringView(name).right(kRandomChars);
  bool upperOrDigit = false;
  for (QChar c : tail) {
    if (!RandomChar(c)) return false;
    upperOrDigit |= !c.isLower();
  }
  // Six random characters of 62 are all small letters once in 200 times;
  // a user's "class.alw.backup" always is. Such a rare copy of ours is
  // left rather than risk a file of the user's.
  return upperOrDigit;
}

int RemoveStaleTemps(const QString& target, const std::function<bool(const QByteArray& head)>& isOurs) {
  const QFileInfo info(target);
  const QString targetName = info.fileName();
  if (targetName.isEmpty()) return 0;
  const QDir dir = info.absoluteDir();
  int removed = 0;
  const QStringList candidates =
      dir.entryList({targetName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
  for (const QString& name : candidates) {
    if (!IsStaleTempName(name, targetName)) continue;
    const QString path = dir.filePath(name);
    {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly) || !isOurs || !isOurs(f.read(kStaleTempHeadBytes))) continue;
    }
    if (QFile::remove(path)) ++removed;
  }
  return removed;
}
