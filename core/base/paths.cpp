/*
 * Builds, splits and looks up paths in forward-slash form. The splitting helpers first pass their
 * input through NormalizeSeparators, so names with backslashes split the same way as the rest.
 * IsBareName and SafeBareName cut names read from files down to a last component that cannot leave
 * its folder. FindFileNoCase and ListFilesByExt look such names up on disk and return full paths
 * built with JoinPath.
 */
#include "core/base/paths.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QString NormalizeSeparators(const QString& path) {
  QString p = path;
  p.replace(u'\\', u'/');
  return p;
}

QString JoinPath(const QString& folder, const QString& name) {
  // An empty folder gives the name back untouched, backslashes included.
  if (folder.isEmpty()) return name;
  QString f = NormalizeSeparators(folder);
  QString n = NormalizeSeparators(name);
  while (f.endsWith(u'/') && f.size() > 1) f.chop(1);
  while (n.startsWith(u'/')) n.remove(0, 1);
  // Trailing slashes were chopped down to one character at most, so only the root keeps its slash:
  // ("/", "/a") gives "/a", and ("a//", "/b") gives "a/b".
  if (f == QStringLiteral("/")) return f + n;
  return f + u'/' + n;
}

QString IncludeTrailingSlash(const QString& folder) {
  if (folder.isEmpty()) return folder;
  QString f = NormalizeSeparators(folder);
  if (!f.endsWith(u'/')) f += u'/';
  return f;
}

QString ExtractFileName(const QString& path) {
  const QString p = NormalizeSeparators(path);
  const qsizetype slash = p.lastIndexOf(u'/');
  return slash < 0 ? p : p.mid(slash + 1);
}

QString ExtractFilePath(const QString& path) {
  const QString p = NormalizeSeparators(path);
  const qsizetype slash = p.lastIndexOf(u'/');
  // A path without a slash has no folder part, so "c.jpg" gives an empty string.
  return slash < 0 ? QString() : p.left(slash + 1);
}

QString ExtractFileExt(const QString& path) {
  // Only the last component is searched, so "a.b/c" has no extension.
  const QString name = ExtractFileName(path);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot);
}

QString ChangeFileExt(const QString& path, const QString& ext) {
  const QString p = NormalizeSeparators(path);
  const qsizetype slash = p.lastIndexOf(u'/');
  const qsizetype dot = p.lastIndexOf(u'.');
  // A dot inside a folder name is not an extension: in "a.b/c" the dot is at 1 and the slash at 3,
  // so adding ".txt" gives "a.b/c.txt".
  if (dot > slash) return p.left(dot) + ext;
  return p + ext;
}

bool IsBareName(const QString& name) {
  if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
  if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name.contains(QChar(0))) return false;
  return true;
}

QString SafeBareName(const QString& name) {
  // Trimmed first, then cut to the last component: " ../x.jpg " gives "x.jpg", while "dir/" leaves
  // an empty name and so an empty result.
  const QString bare = ExtractFileName(name.trimmed());
  return IsBareName(bare) ? bare : QString();
}

QString FindFileNoCase(const QString& folder, const QString& bareName) {
  if (!IsBareName(bareName) || folder.isEmpty()) return QString();
  const QString exact = JoinPath(folder, bareName);
  // An exact hit skips listing the folder.
  if (QFileInfo(exact).isFile()) return exact;
  const QDir dir(folder);
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  // Entries come in QDir's name order, and the first one equal ignoring case wins.
  for (const QString& e : entries)
    if (e.compare(bareName, Qt::CaseInsensitive) == 0) return JoinPath(folder, e);
  return QString();
}

QStringList ListFilesByExt(const QString& folder, const QString& ext) {
  QStringList out;
  if (folder.isEmpty()) return out;
  const QDir dir(folder);
  if (!dir.exists()) return out;
  QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  // Ties in the case-insensitive order are broken case-sensitively, so "A.jpg" and "a.jpg" always
  // come out in the same order.
  std::sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  for (const QString& e : entries) {
    // The extension is matched as a suffix ignoring case, so ".jpg" takes "x.JPG".
    if (ext.isEmpty() || e.endsWith(ext, Qt::CaseInsensitive)) out << JoinPath(folder, e);
  }
  return out;
}
