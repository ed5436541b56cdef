/*
 * Writes timestamped lines to a text log. The separators come from the system locale's short
 * formats. FormatLogLine builds each line from the current time, and LogAddString appends it under
 * the mutex by opening the file for appending, writing and closing it again. The constructor takes
 * the default path from the executable, and SetFileName replaces that path and creates its folder.
 */
#include "update/mega_logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/base/paths.h"

namespace {
QChar FirstSeparator(const QString& format, QChar fallback) {
  // Skips letters, spaces and the single quote Qt formats put around literal text, so "dd.MM.yyyy"
  // gives '.', and a format of letters only falls back.
  for (const QChar c : format)
    if (!c.isLetter() && !c.isSpace() && c != u'\'') return c;
  return fallback;
}
}  // namespace

QChar LocaleDateSeparator(const QLocale& locale) {
  return FirstSeparator(locale.dateFormat(QLocale::ShortFormat), u'/');
}

QChar LocaleTimeSeparator(const QLocale& locale) {
  return FirstSeparator(locale.timeFormat(QLocale::ShortFormat), u':');
}

QString FormatLogLine(const QDateTime& when, const QString& text, bool addDate, bool addTime, QChar dateSeparator,
                      QChar timeSeparator) {
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
  QString prefix;
  if (addDate) {
    const QDate d = when.date();
    prefix += two(d.day()) + dateSeparator + two(d.month()) + dateSeparator +
              QStringLiteral("%1").arg(d.year(), 4, 10, QChar(u'0')) + u' ';
  }
  if (addTime) {
    const QTime t = when.time();
    prefix += two(t.hour()) + timeSeparator + two(t.minute()) + timeSeparator + two(t.second()) + u'.' +
              QStringLiteral("%1").arg(t.msec(), 3, 10, QChar(u'0')) + u' ';
  }
  // trimmed drops the prefix's trailing space, so at 9:05:03.007 with ':' and no date the line is
  // "09:05:03.007  text\r\n"; with neither part it starts with the two spaces.
  return prefix.trimmed() + QStringLiteral("  ") + text + QStringLiteral("\r\n");
}

TMegaLogger::TMegaLogger()
    : DateSeparator(LocaleDateSeparator(QLocale::system())), TimeSeparator(LocaleTimeSeparator(QLocale::system())) {
  // Without an application object no default name exists, and LogAddString writes nothing until
  // SetFileName gives one.
  if (QCoreApplication::instance()) fFileName = ChangeFileExt(QCoreApplication::applicationFilePath(), QStringLiteral(".log"));
}

QString TMegaLogger::FileName() const {
  QMutexLocker lock(&fLock);
  return fFileName;
}

void TMegaLogger::SetFileName(const QString& fileName) {
  QMutexLocker lock(&fLock);
  fFileName = fileName;
  if (!fileName.isEmpty()) QDir().mkpath(QFileInfo(fileName).absolutePath());
}

void TMegaLogger::LogAddString(const QString& text) {
  try {
    QMutexLocker lock(&fLock);
    if (fFileName.isEmpty()) return;
    const QByteArray line =
        FormatLogLine(QDateTime::currentDateTime(), text, AddDate, AddTime, DateSeparator, TimeSeparator).toUtf8();
    QFile f(fFileName);
    // A file that cannot be opened drops the line quietly, the same as a logger with no name.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write(line);
    f.close();
  } catch (...) {
    // A line that cannot be written is dropped; logging never stops the caller.
  }
}
