// The update log: its line format, and that writing never fails the caller.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "core/base/textcodec.h"
#include "update/mega_logger.h"

namespace {

// The fixed moment has a one-digit day and month and a one-digit minute, so the expected text
// shows every field zero-padded: 5 March at 14:03:07.250 becomes "05.03.2024 14:03:07.250",
// followed by two blanks, the text and CRLF.
TEST(MegaLogger, LineFormatUsesTheLocaleSeparators) {
  const QDateTime when(QDate(2024, 3, 5), QTime(14, 3, 7, 250));
  const QLocale ru(QLocale::Russian, QLocale::Russia);
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("Проверка"), true, true, LocaleDateSeparator(ru), LocaleTimeSeparator(ru)),
            QStringLiteral("05.03.2024 14:03:07.250  Проверка\r\n"));
  const QLocale us(QLocale::English, QLocale::UnitedStates);
  // The US locale changes only the separator to '/'; the day still comes before the month, so the
  // field order does not follow the locale.
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("x"), true, true, LocaleDateSeparator(us), LocaleTimeSeparator(us)),
            QStringLiteral("05/03/2024 14:03:07.250  x\r\n"));
  // Each part of the prefix can be left out; the blank after it goes too.
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("x"), false, true, u'.', u':'), QStringLiteral("14:03:07.250  x\r\n"));
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("x"), true, false, u'.', u':'), QStringLiteral("05.03.2024  x\r\n"));
  // With both parts left out, the two blanks that separate the prefix from the text remain.
  EXPECT_EQ(FormatLogLine(when, QStringLiteral("x"), false, false, u'.', u':'), QStringLiteral("  x\r\n"));
}

TEST(MegaLogger, LocaleSeparatorsFallBackToSlashAndColon) {
  // German short dates separate their fields with '.', and that is the separator expected here.
  EXPECT_EQ(LocaleDateSeparator(QLocale(QLocale::German, QLocale::Germany)), QChar(u'.'));
  EXPECT_EQ(LocaleDateSeparator(QLocale::c()), QChar(u'/'));  // "d MMM yyyy" shows none
  EXPECT_EQ(LocaleTimeSeparator(QLocale::c()), QChar(u':'));
}

TEST(MegaLogger, AppendsWholeLinesAndCreatesTheFolder) {
  QTemporaryDir tmp;
  TMegaLogger log;
  log.DateSeparator = u'.';
  log.TimeSeparator = u':';
  const QString file = tmp.filePath(QStringLiteral("a/b/update.log"));
  log.SetFileName(file);
  // The folder chain a/b must exist right after SetFileName, before any line is written, so
  // setting the name creates the missing folders.
  EXPECT_TRUE(QDir(tmp.filePath(QStringLiteral("a/b"))).exists());
  log.LogAddString(QStringLiteral("первая"));
  log.LogAddString(QStringLiteral("вторая"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.endsWith("\r\n"));
  // The file ends with CRLF, so a count of exactly 2 requires SplitLines not to count an empty
  // piece after the last line break.
  const QStringList lines = SplitLines(QString::fromUtf8(bytes));
  ASSERT_EQ(lines.size(), 2);
  // The pattern matches the separators set on DateSeparator and TimeSeparator above, with \d{3}
  // for milliseconds and the two blanks before the text.
  const QRegularExpression prefix(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  "));
  EXPECT_TRUE(prefix.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("  первая")));
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("  вторая")));
}

TEST(MegaLogger, NoFileNameOrAnUnwritableFileDropsTheLine) {
  QTemporaryDir tmp;
  TMegaLogger log;
  log.SetFileName(QString());
  log.LogAddString(QStringLiteral("nothing"));  // no file, no failure
  // The temporary folder must stay empty: an empty file name writes nothing anywhere.
  EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  // A folder where the file should be: the line cannot be written.
  const QString blocked = tmp.filePath(QStringLiteral("blocked.log"));
  // mkpath makes a directory at the log's own path, so it cannot be opened as a file; the test
  // only requires that LogAddString returns and leaves the directory untouched.
  ASSERT_TRUE(QDir().mkpath(blocked));
  log.SetFileName(blocked);
  log.LogAddString(QStringLiteral("dropped"));
  EXPECT_TRUE(QFileInfo(blocked).isDir());
}

TEST(MegaLogger, LinesFromSeveralThreadsStayWhole) {
  QTemporaryDir tmp;
  TMegaLogger log;
  const QString file = tmp.filePath(QStringLiteral("update.log"));
  log.SetFileName(file);
  constexpr int kThreads = 4;
  constexpr int kLines = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      // Each line carries 200 'ж', which are 400 bytes in UTF-8, so writes from other threads
      // landing in the middle of a line would be easy to see.
      for (int i = 0; i < kLines; ++i) log.LogAddString(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(200, u'ж'));
    });
  for (auto& t : threads) t.join();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = SplitLines(QString::fromUtf8(f.readAll()));
  // 4 threads times 100 lines must give exactly 400 lines; a line torn by another thread's write
  // would change the count or fail the pattern below.
  ASSERT_EQ(lines.size(), kThreads * kLines);
  const QRegularExpression whole(QStringLiteral("  thread \\d line \\d+ ж{200}$"));
  for (const QString& l : lines) EXPECT_TRUE(whole.match(l).hasMatch()) << l.left(60).toStdString();
}

}  // namespace
