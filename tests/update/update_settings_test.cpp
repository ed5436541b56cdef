// "update.ini": what is written, what is read back, and how the stored
// numbers and dates are read.
#include "tests/update/updater_fixture.h"

namespace updtest {
namespace {

// Day-first dates with '.' or '/', one-digit fields, ISO dates and surrounding blanks must be
// read. Two-digit years, mixed separators, impossible dates or hours, "0" and empty text must come
// out invalid.
TEST(UpdateSettingsText, StoredDatesOfEveryCommonForm) {
  struct TCase {
    const char* text;
    QDateTime expected;  // invalid: unreadable
  };
  const TCase cases[] = {
      {"05.03.2024 14:03:07", QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7))},
      {"5.3.2024 4:03:07", QDateTime(QDate(2024, 3, 5), QTime(4, 3, 7))},
      {"05/03/2024 14:03", QDateTime(QDate(2024, 3, 5), QTime(14, 3))},
      {"05.03.2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
      {"2024-03-05 14:03:07", QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7))},
      {"2024-03-05T14:03:07.25", QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7, 250))},
      {" 30.12.1899 ", QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
      {"31.02.2024", QDateTime()},
      {"05.03.24", QDateTime()},
      {"05.03-2024", QDateTime()},
      {"05.03.2024 25:00", QDateTime()},
      {"0", QDateTime()},
      {"", QDateTime()},
      {"вчера", QDateTime()},
  };
  for (const auto& c : cases) {
    const QDateTime got = ParseStoredDateTime(QString::fromUtf8(c.text));
    EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
    if (c.expected.isValid()) {
      EXPECT_EQ(got, c.expected) << c.text;
    }
  }
  // Formatting pads every field to two digits: 9 January at 8:07:06 becomes "09.01.2025 08:07:06",
  // and parsing that text gives the same moment back.
  const QDateTime t(QDate(2025, 1, 9), QTime(8, 7, 6));
  EXPECT_EQ(FormatStoredDateTime(t), QStringLiteral("09.01.2025 08:07:06"));
  EXPECT_EQ(ParseStoredDateTime(FormatStoredDateTime(t)), t);
  // An invalid time is stored as "0", which the table above reads back as invalid.
  EXPECT_EQ(FormatStoredDateTime(QDateTime()), QStringLiteral("0"));
}

TEST(UpdateSettingsText, CheckPeriodPassed) {
  const QDateTime now(QDate(2024, 6, 10), QTime(12, 0));
  struct TCase {
    QDateTime last;
    double period;
    bool passed;
  };
  // The period is in days and may be a fraction. The check passes once the elapsed time reaches
  // it: exactly one day with period 1 passes, while one day minus 60 s does not.
  const TCase cases[] = {
      {QDateTime(), 30, true},                // never checked
      {now, 0, true},                         // every start
      {now.addSecs(-3600), 1, false},
      {now.addDays(-1), 1, true},             // exactly one day
      {now.addDays(-1).addSecs(60), 1, false},
      {now.addDays(-6), 7, false},
      {now.addDays(-7), 7, true},
      {now.addSecs(-12 * 3600), 0.5, true},
      {now.addSecs(60), 1, true},             // in the future: the clock was put back
      {now.addDays(400), 30, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckPeriodPassed(c.last, now, c.period), c.passed) << c.last.toString().toStdString() << " " << c.period;
}

using UpdateSettingsTest = UpdaterTest;

TEST_F(UpdateSettingsTest, AllKeysAreWrittenInOrderAndReadBack) {
  AutoUpdateEnabled = true;
  AutoUpdatePeriod = 7;
  UpdateURL = QStringLiteral("https://example.org/albumora/update.txt");
  LastCheckTime = QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7));
  LastDownloadedVersion = QStringLiteral("4.6.0");
  LastCheckedVersion = QStringLiteral("4.7.0");
  LastInstallerURL = QStringLiteral("https://example.org/setup");
  LastInstallerCommandLine = QStringLiteral("/S /D=x");
  NeedDownloadInstaller = true;
  NeedRunInstaller = false;
  LastInstallerSHA256 = QString(64, u'a');
  FailedInstallerURL = QStringLiteral("https://example.org/old-setup");
  FailedInstallerSHA256 = QString(64, u'b');
  LastRefusalNotice = QStringLiteral("Первая строка.\r\nВторая строка.");
  ASSERT_TRUE(SaveUpdateSettings());
  QFile f(UpdateIniFileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QStringList lines = SplitLines(QString::fromUtf8(f.readAll()));
  // Blank lines are dropped, so only the keys and their order are compared.
  lines.removeAll(QString());
  // LogFileName is written with its default though the test never set it. The two-line notice is
  // stored on one line, with its CRLF turned into a blank.
  EXPECT_EQ(lines,
            (QStringList{QStringLiteral("[AutoUpdate]"), QStringLiteral("Enabled=1"), QStringLiteral("Period=7"),
                         QStringLiteral("URL=https://example.org/albumora/update.txt"),
                         QStringLiteral("LastCheckTime=05.03.2024 14:03:07"), QStringLiteral("LastDownloadedVersion=4.6.0"),
                         QStringLiteral("LastCheckedVersion=4.7.0"),
                         QStringLiteral("LastInstallerURL=https://example.org/setup"),
                         QStringLiteral("LastInstallerCommandLine=/S /D=x"), QStringLiteral("NeedDownloadInstaller=1"),
                         QStringLiteral("NeedRunInstaller=0"), QStringLiteral("LogFileName=update.log"),
                         QStringLiteral("LastInstallerSHA256=") + QString(64, u'a'),
                         QStringLiteral("FailedInstallerURL=https://example.org/old-setup"),
                         QStringLiteral("FailedInstallerSHA256=") + QString(64, u'b'),
                         QStringLiteral("LastRefusalNotice=Первая строка. Вторая строка.")}));
  // After Restart, the values must come back from the file; the notice is not checked here.
  Restart();
  EXPECT_TRUE(AutoUpdateEnabled);
  EXPECT_EQ(AutoUpdatePeriod, 7.0);
  EXPECT_EQ(UpdateURL, QStringLiteral("https://example.org/albumora/update.txt"));
  EXPECT_EQ(LastCheckTime, QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7)));
  EXPECT_EQ(LastCheckedVersion, QStringLiteral("4.7.0"));
  EXPECT_EQ(LastInstallerCommandLine, QStringLiteral("/S /D=x"));
  EXPECT_TRUE(NeedDownloadInstaller);
  EXPECT_EQ(LastInstallerSHA256, QString(64, u'a'));
  EXPECT_EQ(FailedInstallerURL, QStringLiteral("https://example.org/old-setup"));
  EXPECT_EQ(FailedInstallerSHA256, QString(64, u'b'));
}

TEST_F(UpdateSettingsTest, ReadingKeepsDefaultsForWhatIsMissingOrUnreadable) {
  struct TCase {
    const char* text;
    double period;
    bool enabled;
    QString log;
  };
  const TCase cases[] = {
      {"Period=0,5", 0.5, false, QStringLiteral("update.log")},
      {"Period=7.5\nEnabled=1", 7.5, true, QStringLiteral("update.log")},
      {"Period=30", 30, false, QStringLiteral("update.log")},
      {"Period=abc", 1.0, false, QStringLiteral("update.log")},
      {"Period=", 1.0, false, QStringLiteral("update.log")},
      {"LogFileName=../../elsewhere.log", 1.0, false, QStringLiteral("elsewhere.log")},
      {"LogFileName=/", 1.0, false, QStringLiteral("update.log")},
      {"", 1.0, false, QStringLiteral("update.log")},
  };
  for (const auto& c : cases) {
    // Each case finalizes before writing the file and initializes after it, so the settings come
    // only from that file.
    FinalizeAutoUpdate();
    // The section is written in lower case, so reading must match its name ignoring case.
    WriteFile(UpdateIniFileName(), QByteArray("[autoupdate]\n") + c.text + "\n");
    InitAutoUpdate();
    EXPECT_EQ(AutoUpdatePeriod, c.period) << c.text;
    EXPECT_EQ(AutoUpdateEnabled, c.enabled) << c.text;
    EXPECT_EQ(LogFileName, c.log) << c.text;
    EXPECT_FALSE(LastCheckTime.isValid()) << c.text;
    EXPECT_TRUE(LastInstallerURL.isEmpty()) << c.text;
    // Reading the file never changes the program's own version, which stays 4.5.0.
    EXPECT_EQ(CurrentAppVersion.VersionStr(), QStringLiteral("4.5.0"));
    QFile::remove(UpdateIniFileName());
  }
}

TEST_F(UpdateSettingsTest, TheLogStaysInTheUserDataFolder) {
  FinalizeAutoUpdate();
  WriteFile(UpdateIniFileName(), "[AutoUpdate]\nLogFileName=../outside.log\n");
  InitAutoUpdate();
  UpdateLog(QStringLiteral("строка"));
  // "../outside.log" ends up as outside.log inside User(), not in Root().
  EXPECT_TRUE(QFile::exists(User() + QStringLiteral("/outside.log")));
  EXPECT_FALSE(QFile::exists(Root() + QStringLiteral("/outside.log")));
}

}  // namespace
}  // namespace updtest
