#pragma once
// An append-only text log shared by the GUI thread and the updater's worker.
// Every line is opened, appended and closed on its own, so the file can be read
// while the program runs. Lines are serialised by one mutex; the logger never
// throws, and a line that cannot be written is dropped.

#include <QChar>
#include <QDateTime>
#include <QLocale>
#include <QMutex>
#include <QString>

class TMegaLogger {
 public:
  // Starts with the executable's path and the extension ".log".
  TMegaLogger();

  QString FileName() const;
  // Creates the file's folder with every missing parent. An empty name turns
  // logging off.
  void SetFileName(const QString& fileName);

  // Appends "<prefix>  <text>\r\n" (UTF-8). The prefix is the date
  // "dd/mm/yyyy" (with AddDate) and the time "hh:nn:ss.zzz" (with AddTime),
  // "/" and ":" replaced by the separators below.
  void LogAddString(const QString& text);

  bool AddDate = true;
  bool AddTime = true;
  // The locale's date and time separators, taken from the system locale.
  QChar DateSeparator;
  QChar TimeSeparator;

 private:
  mutable QMutex fLock;
  QString fFileName;
};

// The separators the locale puts into its short date and time forms ("/" and
// ":" when it shows none).
QChar LocaleDateSeparator(const QLocale& locale);
QChar LocaleTimeSeparator(const QLocale& locale);

// One whole log line for `when`, as LogAddString writes it.
QString FormatLogLine(const QDateTime& when, const QString& text, bool addDate, bool addTime, QChar dateSeparator,
                      QChar timeSeparator);
