// What the updater refuses and how it tells: an installer without a checksum
// from a protected version file, a file that failed its checksum, one too big
// for its limit or the disk, a server that trickles, endless release notes,
// and what is left behind.
#include "tests/update/updater_fixture.h"

using namespace httptest;

namespace updtest {
namespace {

QString DataFile(const char* name) { return QStringLiteral(ALBUMORA_UPDATE_TEST_DATA "/") + QString::fromUtf8(name); }

// A newer version without a checksum is never downloaded, also when the user
// agreed to it at an earlier check; the user hears why once.
TEST_F(UpdaterTest, ANewerVersionWithoutAChecksumIsNotDownloaded) {
  const std::pair<int, QString> cases[] = {{6, QString()}, {7, QStringLiteral("sha256: unknown")}};
  for (const auto& [minor, third] : cases) {
    ui->messages.clear();
    server.Route("/update.txt",
                 Ok(VersionFile(QStringLiteral("4-%1").arg(minor), server.Url(QStringLiteral("/setup")), third)));
    server.Route("/setup", Ok(MarkerScript()));
    Enable(QStringLiteral("/update.txt"));
    // A download agreed to earlier broke off and left its part.
    NeedDownloadInstaller = true;
    LastCheckedVersion = QStringLiteral("4.%1.0").arg(minor);
    LastCheckTime = QDateTime::currentDateTime().addDays(-2);
    WriteFile(Installer() + QStringLiteral(".part"), "#!/bin/sh\n");
    WriteFile(Installer() + QStringLiteral(".part.info"), "x\n\"v1\"\n");
    RunCheck();
    ASSERT_EQ(ui->messages.size(), 1u) << third.toStdString();
    EXPECT_EQ(ui->messages[0].text,
              QStringLiteral("Найдена новая версия 4.%1.0, но она не будет загружена: в файле обновлений нет контрольной "
                             "суммы инсталлятора (SHA-256), и его подлинность проверить нельзя.")
                  .arg(minor));
    EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Warning);
    EXPECT_TRUE(LogTexts().contains(
        QStringLiteral("В информационном файле нет контрольной суммы SHA-256 инсталлятора; обновление не загружается")));
    EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), QStringLiteral("0"));
    EXPECT_EQ(InstallFiles(), QStringList{QStringLiteral("update.txt")});
    // Told once.
    RunCheck();
    EXPECT_EQ(ui->messages.size(), 1u);
  }
  EXPECT_EQ(server.RequestCount("/setup"), 0);
}

// The version file over https counts only with a certificate that checks
// out; the installer itself may come in clear text, its checksum vouches
// for it.
TEST_F(UpdaterTest, AnHttpsVersionFileCountsOnlyWithAValidCertificate) {
  TTestHttpServer secure(DataFile("loopback_cert.pem"), DataFile("loopback_key.pem"));
  ASSERT_TRUE(secure.Listening());
  const QByteArray script = MarkerScript();
  secure.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")), Sha256Of(script))));
  server.Route("/setup", Ok(script));
  struct TCase {
    QString ca;
    bool offered;
  };
  const TCase cases[] = {{QString(), false}, {DataFile("loopback_cert.pem"), true}};
  for (const auto& c : cases) {
    AutoUpdateLimits.CaBundle = c.ca;
    AutoUpdateEnabled = true;
    AutoUpdatePeriod = 0;
    UpdateURL = secure.Url(QStringLiteral("/update.txt"));
    ui->messages.clear();
    ui->answers = {mbYes, mbOK};
    RunCheck();
    EXPECT_EQ(ui->messages.size(), c.offered ? 2u : 0u) << c.ca.toStdString();
    EXPECT_EQ(NeedRunInstaller, c.offered) << c.ca.toStdString();
    if (!c.offered) {
      EXPECT_EQ(LogTexts().last(), QStringLiteral("Ошибка загрузки информационного файла обновлений (%1)").arg(UpdateURL));
    }
  }
  EXPECT_EQ(server.RequestCount("/setup"), 1);
}

// A gateway's login page instead of the installer fails its checksum; the
// same installer is not fetched again at every start, a corrected version
// file is offered again.
TEST_F(UpdaterTest, AnInstallerThatFailedItsChecksumIsNotFetchedAgain) {
  const QByteArray script = MarkerScript();
  const QString url = server.Url(QStringLiteral("/setup"));
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), url, Sha256Of(script))));
  server.Route("/setup", Ok("<html><form action=/login>Вход в сеть</form></html>"));
  Enable(QStringLiteral("/update.txt"));
  ui->answers = {mbYes};
  RunCheck();
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_TRUE(ui->messages[1].text.startsWith(QStringLiteral("Ошибка загрузки обновления (%1)\r\n\r\n").arg(url)));
  EXPECT_EQ(Ini(QStringLiteral("FailedInstallerURL")), url);
  EXPECT_EQ(Ini(QStringLiteral("FailedInstallerSHA256")), Sha256Of(script));
  EXPECT_TRUE(InstallFiles() == QStringList{QStringLiteral("update.txt")});

  // The next starts read the version file and leave that installer alone.
  for (int start = 0; start < 2; ++start) {
    Restart();
    RunCheck();
  }
  EXPECT_EQ(server.RequestCount("/update.txt"), 3);
  EXPECT_EQ(server.RequestCount("/setup"), 1);
  EXPECT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(LogTexts().last(), QStringLiteral("Инсталлятор %1 уже был отвергнут при загрузке; он не загружается снова, "
                                              "пока не изменится информационный файл")
                                   .arg(url));

  // The publisher corrects the version file: it is offered and downloaded.
  const QByteArray fixed = script + "# 4.6.0a\n";
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), url, Sha256Of(fixed))));
  server.Route("/setup", Ok(fixed));
  ui->answers = {mbYes, mbOK};
  RunCheck();
  ASSERT_EQ(ui->messages.size(), 4u);
  EXPECT_EQ(ui->messages[3].buttons, mbOK);
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("1"));
  EXPECT_EQ(Ini(QStringLiteral("FailedInstallerURL")), QString());
}

// An installer bigger than the limit is refused and not fetched again; one
// the disk cannot hold is refused and stays due. Neither leaves a file.
TEST_F(UpdaterTest, AnInstallerTooBigOrWithoutRoomIsRefused) {
  struct TCase {
    const char* name;
    qint64 maxSize;
    qint64 free;  // -1: the disk's own figure
    bool stillDue;
    QString why;
  };
  const TCase cases[] = {
      {"over the limit", 1000, -1, false,
       QStringLiteral("Инсталлятор больше допустимого размера (1000 байт) и не загружен. "
                      "Он не будет загружаться снова, пока не изменится файл обновлений.")},
      {"no room", qint64(1) << 30, 100, true,
       QStringLiteral("Недостаточно места на диске в папке %1. Освободите место: загрузка "
                      "повторится при следующей проверке обновлений.")
           .arg(Install())},
  };
  int version = 6;
  for (const auto& c : cases) {
    const QByteArray installer = MarkerScript() + "# " + QByteArray(5000, 'p') + c.name + "\n";
    ui->messages.clear();
    ui->answers = {mbYes};
    AutoUpdateLimits.MaxInstallerSize = c.maxSize;
    AutoUpdateLimits.FreeSpace = nullptr;
    if (c.free >= 0)
      AutoUpdateLimits.FreeSpace = [&](const QString&) { return AutoUpdateLimits.FreeSpaceReserve + c.free; };
    // A new version each time, so that the refused one does not stand in the way.
    server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-%1").arg(version++), server.Url(QStringLiteral("/setup")),
                                               Sha256Of(installer))));
    server.Route("/setup", Ok(installer));
    Enable(QStringLiteral("/update.txt"));
    NeedDownloadInstaller = false;
    RunCheck();
    ASSERT_EQ(ui->messages.size(), 2u) << c.name;
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("Ошибка загрузки обновления (%1)\r\n\r\n")
                                            .arg(server.Url(QStringLiteral("/setup"))) +
                                        c.why)
        << c.name;
    EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), c.stillDue ? QStringLiteral("1") : QStringLiteral("0"))
        << c.name;
    EXPECT_EQ(InstallFiles(), QStringList{QStringLiteral("update.txt")}) << c.name;
  }
}

// A server that sends a byte now and then never falls silent: the lowest
// speed or the overall deadline ends the check, and meanwhile the menu
// command says that a check is running.
TEST_F(UpdaterTest, ATrickleEndsTheCheckAndTheMenuIsAnsweredMeanwhile) {
  TResponse trickle = Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")), Sha256Of("x")));
  trickle.TrickleMs = 50;
  server.Route("/update.txt", trickle);
  struct TCase {
    const char* name;
    qint64 lowSpeed;
    int infoTotalMs;
    QString error;
  };
  const TCase cases[] = {
      {"lowest speed", 100, -1,
       QStringLiteral("Ошибка передачи данных (28: Скорость загрузки ниже 100 байт/с в течение 500 мс).")},
      {"deadline", 0, 700, QStringLiteral("Ошибка передачи данных (28: Загрузка не закончилась за 700 мс).")},
  };
  for (const auto& c : cases) {
    ui->messages.clear();
    AutoUpdateLimits.LowSpeedBytesPerSec = c.lowSpeed;
    AutoUpdateLimits.LowSpeedPeriodMs = 500;
    AutoUpdateLimits.InfoTotalMs = c.infoTotalMs;
    Enable(QStringLiteral("/update.txt"));
    QElapsedTimer timer;
    timer.start();
    StartAutoUpdate(true, nullptr, false);
    ASSERT_NE(frmAutoUpdate, nullptr);
    StartAutoUpdate(true, nullptr, true);
    ASSERT_EQ(ui->messages.size(), 1u) << c.name;
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Проверка обновлений уже выполняется. Дождитесь ее окончания."));
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Обновления"));
    ASSERT_TRUE(PumpUntil([] { return frmAutoUpdate == nullptr; }, 5000)) << c.name;
    ReapClosedUpdateWindows();
    EXPECT_LT(timer.elapsed(), 3000) << c.name;
    const QStringList log = LogTexts();
    EXPECT_EQ(log.mid(log.size() - 2),
              (QStringList{c.error, QStringLiteral("Ошибка загрузки информационного файла обновлений (%1)").arg(UpdateURL)}))
        << c.name;
    EXPECT_EQ(ui->messages.size(), 1u) << c.name;
  }
}

TEST_F(UpdaterTest, TheMenuSaysWhenNoAddressIsSet) {
  struct TCase {
    bool enabled;
    bool forced;
    bool told;
  };
  const TCase cases[] = {{true, true, true}, {false, true, true}, {true, false, false}, {false, false, false}};
  const QString text = QStringLiteral("Адрес для проверки обновлений не задан.\r\n\r\nУкажите адрес файла обновлений "
                                      "(https://...) в параметре URL раздела [AutoUpdate] файла %1.")
                           .arg(UpdateIniFileName());
  for (const auto& c : cases) {
    ui->messages.clear();
    AutoUpdateEnabled = c.enabled;
    UpdateURL.clear();
    RunCheck(true, c.forced);
    ASSERT_EQ(ui->messages.size(), c.told ? 1u : 0u) << c.enabled << c.forced;
    if (c.told) {
      EXPECT_EQ(ui->messages[0].text, text);
      EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Information);
    }
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UpdaterTest, LongReleaseNotesAreCutInTheQuestion) {
  QStringList notes{QString(500, u'д')};
  for (int i = 1; i < 3000; ++i) notes << QStringLiteral("Пункт %1").arg(i);
  server.Route("/update.txt",
               Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")), Sha256Of("x"), QStringLiteral("none"),
                              notes)));
  Enable(QStringLiteral("/update.txt"));
  ui->answers = {mbNo};
  RunCheck();
  ASSERT_EQ(ui->messages.size(), 1u);
  const QStringList lines = ui->messages[0].text.split(QStringLiteral("\r\n"));
  // Five lines of versions and blanks, fifteen notes, the mark of the cut, a
  // blank and the question.
  ASSERT_EQ(lines.size(), 5 + 15 + 1 + 2);
  EXPECT_EQ(lines[5], QString(119, u'д') + QStringLiteral("…"));
  EXPECT_EQ(lines[19], QStringLiteral("Пункт 14"));
  EXPECT_EQ(lines[20], QStringLiteral("…"));
  EXPECT_EQ(lines.last(), QStringLiteral("Скачать это обновление сейчас?"));
}

TEST(ReleaseNotes, AreCutToLinesAndCharacters) {
  struct TCase {
    QString notes;
    QString shown;
  };
  const TCase cases[] = {
      {QString(), QString()},
      {QStringLiteral("\r\n"), QString()},
      {QStringLiteral("один\r\nдва\r\n\r\n"), QStringLiteral("один\r\nдва\r\n\r\n")},
      {QStringLiteral("один\r\n\r\nтри\r\n\r\n"), QStringLiteral("один\r\n\r\nтри\r\n\r\n")},
      {QStringLiteral("12345678\r\n123456789\r\n\r\n"), QStringLiteral("12345678\r\n1234567…\r\n\r\n")},
      {QStringLiteral("12 456 89\r\n\r\n"), QStringLiteral("12 456…\r\n\r\n")},
      {QStringLiteral("1\r\n2\r\n3\r\n4\r\n\r\n"), QStringLiteral("1\r\n2\r\n3\r\n…\r\n\r\n")},
      {QStringLiteral("1\r\n2\r\n3\r\n\r\n"), QStringLiteral("1\r\n2\r\n3\r\n\r\n")},
  };
  for (const auto& c : cases) EXPECT_EQ(LimitReleaseNotes(c.notes, 3, 8), c.shown) << c.notes.toStdString();
}

// A message box ends a line at more than CR and LF; each such break ends a
// line of the cut as well, so that no line of it shows as many.
TEST(ReleaseNotes, EveryLineBreakOfAMessageBoxEndsALine) {
  const QString breaks[] = {QStringLiteral("\r"),   QStringLiteral("\n"),   QStringLiteral("\v"),
                            QStringLiteral("\f"),   QString(QChar(0x0085)), QString(QChar(0x2028)),
                            QString(QChar(0x2029)), QString(QChar(0xFDD0)), QString(QChar(0xFDD1))};
  for (const QString& b : breaks) {
    const QString notes = QStringLiteral("12345678") + b + QStringLiteral("2") + b + QStringLiteral("3") + b +
                          QStringLiteral("4") + QStringLiteral("\r\n\r\n");
    EXPECT_EQ(LimitReleaseNotes(notes, 3, 8), QStringLiteral("12345678\r\n2\r\n3\r\n…\r\n\r\n"))
        << "U+" << QString::number(b[0].unicode(), 16).toStdString();
  }
}

// At start, what nothing needs any more goes: partial downloads when no
// download is due, the installer when it is not due to run.
TEST_F(UpdaterTest, LeftoversGoWhenNothingNeedsThem) {
  struct TCase {
    bool downloadDue;
    bool runDue;
    QStringList left;
  };
  const TCase cases[] = {
      {false, false, {QStringLiteral("update.txt")}},
      {true, false, {QStringLiteral("setup.part"), QStringLiteral("setup.part.info"), QStringLiteral("update.txt")}},
      {false, true, {QStringLiteral("setup"), QStringLiteral("update.txt")}},
  };
  for (const auto& c : cases) {
    for (const char* name : {"setup", "setup.part", "setup.part.info", "update.txt"})
      WriteFile(Install() + QString::fromLatin1(name), "x");
    NeedDownloadInstaller = c.downloadDue;
    NeedRunInstaller = c.runDue;
    Restart();
    EXPECT_EQ(InstallFiles(), c.left) << c.downloadDue << c.runDue;
  }
}

}  // namespace
}  // namespace updtest
