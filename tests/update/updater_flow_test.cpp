// The whole check against a local server: the questions and messages (with
// scripted answers), the log, "update.ini" and the files of the install folder.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWindow>

#include "tests/update/updater_fixture.h"

using namespace httptest;

namespace updtest {
namespace {

// The separator each check writes as its first log line. Tests use it to skip the head of the log
// or, by counting it, to see how many checks ran.
const QString kDashes = QString(40, u'-');

// The full path: the offer is answered Yes, the installer is downloaded and checked against its
// SHA-256, and the success notice is answered OK. Then, after a restart, the installer is run with
// the version file's parameters in the install folder.
TEST_F(UpdaterTest, ANewerVersionIsOfferedDownloadedAndRunAtTheNextStart) {
  const QByteArray script = MarkerScript();
  // The space in the marker's name shows that the quoted path in the parameter line reaches the
  // installer as a single argument; lines[1] must equal it whole.
  const QString marker = Root() + QStringLiteral("/marker file.txt");
  const QString installerUrl = server.Url(QStringLiteral("/files/setup"));
  // The version "4-06" is shown and stored as 4.6.0. The third line carries the installer's
  // checksum, and the two notes must appear in the question, one per CRLF line.
  server.Route("/update.txt",
               Ok(VersionFile(QStringLiteral("4-06"), installerUrl, Sha256Of(script),
                              QStringLiteral("--marker \"%1\" --quiet").arg(marker),
                              {QStringLiteral("Новые рамки."), QStringLiteral("Быстрее печать.")})));
  server.Route("/files/setup", Ok(script, {{"ETag", "\"s1\""}}));
  Enable(QStringLiteral("/update.txt"));
  // Consumed in order: Yes for the download question, then OK for the notice that the download
  // succeeded.
  ui->answers = {mbYes, mbOK};
  // Taken a second early and widened by another second in the check below, so that a stored check
  // time of coarser precision still falls inside the window.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
  RunCheck();

  // Exactly the question and the success notice; an error message would make a third.
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].text,
            QStringLiteral("Обнаружено обновление программного обеспечения.\r\n\r\nТекущая версия: 4.5.0\r\n"
                           "Новая версия: 4.6.0\r\n\r\nНовые рамки.\r\nБыстрее печать.\r\n\r\n"
                           "Скачать это обновление сейчас?"));
  EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Обновления"));
  EXPECT_EQ(ui->messages[0].buttons, mbYes | mbNo);
  EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Question);
  EXPECT_EQ(ui->messages[1].text,
            QStringLiteral("Обновление программного обеспечения успешно загружено и готово к установке.\r"
                           "Новая версия будет установлена при следующем запуске."));
  EXPECT_EQ(ui->messages[1].buttons, mbOK);

  EXPECT_EQ(LogTexts(), (QStringList{kDashes, QStringLiteral("Проверка обновления. Текущая версия: 4.5.0"),
                                     QStringLiteral("Обнаружена версия: 4.6.0"), QStringLiteral("Требуется обновление"),
                                     QStringLiteral("Адрес загрузки новой версии: ") + installerUrl,
                                     QStringLiteral("Новая версия успешно загружена: ") + installerUrl,
                                     QStringLiteral("Загрузка обновления успешна")}));
  // After success the download is no longer due and the run is. The checked and downloaded
  // versions agree, and the installer's address and checksum are kept.
  EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), QStringLiteral("0"));
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("1"));
  EXPECT_EQ(Ini(QStringLiteral("LastCheckedVersion")), QStringLiteral("4.6.0"));
  EXPECT_EQ(Ini(QStringLiteral("LastDownloadedVersion")), QStringLiteral("4.6.0"));
  EXPECT_EQ(Ini(QStringLiteral("LastInstallerURL")), installerUrl);
  EXPECT_EQ(Ini(QStringLiteral("LastInstallerSHA256")), Sha256Of(script));
  const QDateTime checked = ParseStoredDateTime(Ini(QStringLiteral("LastCheckTime")));
  EXPECT_TRUE(checked >= before.addSecs(-1) && checked <= QDateTime::currentDateTime()) << Ini("LastCheckTime").toStdString();
  // Only the version file and the finished installer remain; no partial file or its side file is
  // left once the download completes.
  EXPECT_EQ(InstallFiles(), (QStringList{QStringLiteral("setup"), QStringLiteral("update.txt")}));
  // The saved installer must carry execute permission, which the run at the next start relies on.
  EXPECT_TRUE(QFileInfo(Installer()).isExecutable());
  // Both requests named the program.
  for (const auto& r : server.Requests()) EXPECT_EQ(r.Header("User-Agent"), QByteArray("Orvello/4.0"));

  // The next start runs it, after the close question, and ends the program.
  Restart();
  // The pending run is restored from the settings written by Restart. Both hooks are counted right
  // after this call, so the close question and the end request happen before it returns; only the
  // installer itself runs apart.
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(closeQuestions, 1);
  EXPECT_EQ(endRequests, 1);
  // The marker script writes to a temporary name and then moves it, so the file appears only once
  // it is complete.
  const QStringList lines = WaitForMarker(marker, 10000);
  // Three arguments from the parameter line, then the working folder that pwd printed.
  ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
  EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("--marker"), marker, QStringLiteral("--quiet")}));
  // Canonical paths are compared because pwd may print a path that differs from the stored one
  // through symbolic links.
  EXPECT_EQ(QDir(lines[3]).canonicalPath(), QDir(Install()).canonicalPath());
  // Cleared, so that the installer is not started again at the following start.
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
  EXPECT_EQ(LogTexts().mid(LogTexts().size() - 3),
            (QStringList{QStringLiteral("Запуск инсталлятора"), QStringLiteral("Инсталлятор запущен успешно"),
                         QStringLiteral("Завершение работы программы")}));
}

// "4-05" is the running version 4.5.0, so nothing is offered.
TEST_F(UpdaterTest, TheSameVersionShowsNothing) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-05"), server.Url(QStringLiteral("/setup")))));
  Enable(QStringLiteral("/update.txt"));
  RunCheck();
  EXPECT_TRUE(ui->messages.empty());
  // mid(2) skips the separator and the line with the current version.
  EXPECT_EQ(LogTexts().mid(2), (QStringList{QStringLiteral("Обнаружена версия: 4.5.0"),
                                            QStringLiteral("Обновление не требуется")}));
  EXPECT_EQ(server.RequestCount("/setup"), 0);
  EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), QStringLiteral("0"));
  // No offer was made, so the next start checks again.
  EXPECT_EQ(Ini(QStringLiteral("LastCheckTime")), QStringLiteral("0"));
}

// Each case is a version file that cannot be used. None may lead to a question, a request for the
// installer, a due download or a recorded check time.
TEST_F(UpdaterTest, AnUnusableVersionFileEndsTheCheckQuietly) {
  const QString url = server.Url(QStringLiteral("/update.txt"));
  // A valid version file followed by 70000 junk bytes. It is expected to end as a failed fetch
  // rather than be parsed.
  TResponse tooBig = Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup"))) + QByteArray(70000, 'x'));
  struct TCase {
    const char* name;
    TResponse answer;
    QString urlInSettings;
    QStringList logEnd;
  };
  const QString fetchFailed = QStringLiteral("Ошибка загрузки информационного файла обновлений (%1)").arg(url);
  // Cases: a dotted version instead of the dashed form; an empty body; a 404, which logs the
  // server's status line before the fetch failure; the oversized file; and a file with no
  // installer line. The last two have no log ending of their own to check.
  const TCase cases[] = {
      {"dotted version", Ok(VersionFile(QStringLiteral("4.6"), server.Url(QStringLiteral("/setup")))), url,
       {QStringLiteral("Ошибка в информационном файле: не удалось получить новую версию")}},
      {"empty", Ok(QByteArray()), url, {QStringLiteral("Информационный файл пуст")}},
      {"not found", Status(404), url,
       {QStringLiteral("Невозможно установить соединение с сервером (404: HTTP/1.1 404 Not Found)."), fetchFailed}},
      {"too big", tooBig, url, {}},
      {"no installer line", Ok("4-06\r\n"), url, {}},
  };
  for (const auto& c : cases) {
    // Removing the log means LogTexts() holds only this case's check.
    QFile::remove(JoinLog());
    server.Route("/update.txt", c.answer);
    Enable(QStringLiteral("/update.txt"));
    RunCheck();
    EXPECT_TRUE(ui->messages.empty()) << c.name;
    const QStringList log = LogTexts();
    if (!c.logEnd.isEmpty()) {
      EXPECT_EQ(log.mid(log.size() - c.logEnd.size()), c.logEnd) << c.name << log.join(u'|').toStdString();
    }
    if (QByteArray(c.name) == "too big") {
      EXPECT_EQ(log.last(), fetchFailed) << c.name;
    }
    EXPECT_EQ(server.RequestCount("/setup"), 0) << c.name;
    EXPECT_FALSE(NeedDownloadInstaller) << c.name;
    // No valid check time means the next start checks again.
    EXPECT_FALSE(LastCheckTime.isValid()) << c.name;
  }
}

// A version file is fetched only over https or from this computer: any other
// address is refused before anything is fetched, and the user is told once
// (again only when asking from the menu).
TEST_F(UpdaterTest, OnlyProtectedAddressesAreFetched) {
  // Creating the folder makes the absence of update.txt below prove that nothing was fetched into
  // it.
  QDir().mkpath(Install());
  // A local file, plain http to another host, and ftp even to the loopback address: being on this
  // computer alone is not enough.
  const QString urls[] = {QStringLiteral("file:///etc/hostname"), QStringLiteral("http://update.example.invalid/update.txt"),
                          QStringLiteral("ftp://127.0.0.1/update.txt")};
  for (const QString& url : urls) {
    ui->messages.clear();
    AutoUpdateEnabled = true;
    AutoUpdatePeriod = 0;
    UpdateURL = url;
    // The first automatic check logs the refusal and shows the warning once.
    RunCheck();
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Адрес информационного файла обновлений не защищен (нужен https): ") + url);
    EXPECT_FALSE(QFile::exists(Install() + QStringLiteral("update.txt")));
    ASSERT_EQ(ui->messages.size(), 1u) << url.toStdString();
    EXPECT_EQ(ui->messages[0].text, QStringLiteral("Обновления не проверяются: адрес файла обновлений не защищен.\r\n") +
                                        url + QStringLiteral("\r\n\r\nНужен адрес, который начинается с https://."));
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Обновления"));
    EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Warning);
    // The next start only logs it, also after a restart; the menu tells again.
    Restart();
    // After a restart the automatic check adds no message, so the fact that the user was told
    // survives a restart. The menu call that follows passes forced and adds one.
    RunCheck();
    EXPECT_EQ(ui->messages.size(), 1u) << url.toStdString();
    RunCheck(true, true);
    EXPECT_EQ(ui->messages.size(), 2u) << url.toStdString();
  }
  // Across all three addresses, not one request reached the local server.
  EXPECT_TRUE(server.Requests().empty());
}

// The user declines. The check time is still stored, so the period applies, and nothing is due.
TEST_F(UpdaterTest, ARefusalDownloadsNothing) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")),
                                                 Sha256Of("offered"))));
  Enable(QStringLiteral("/update.txt"));
  ui->answers = {mbNo};
  RunCheck();
  EXPECT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(LogTexts().last(), QStringLiteral("Пользователь отказался от загрузки обновления"));
  EXPECT_EQ(server.RequestCount("/setup"), 0);
  EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), QStringLiteral("0"));
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
  // Unlike the same-version case, an offer was made here, so the check time is recorded.
  EXPECT_TRUE(ParseStoredDateTime(Ini(QStringLiteral("LastCheckTime"))).isValid());
  EXPECT_EQ(InstallFiles(), QStringList{QStringLiteral("update.txt")});
}

// However the installer's download fails, it is reported and leaves no
// installer that could be run. A failed transfer stays due; a file that does
// not match its checksum is not due any more (the same file would fail again).
TEST_F(UpdaterTest, AFailedInstallerDownloadIsReportedAndLeavesNothingRunnable) {
  const QByteArray script = MarkerScript();
  const QString sum = Sha256Of(script);
  // The connection ends after 20 bytes of the installer.
  TResponse cut = Ok(script, {{"ETag", "\"s1\""}});
  cut.CutAfter = 20;
  TResponse stall = Ok(script);
  // 5000 ms of silence, far past the 400 ms read time-out set in SetUp.
  stall.StallMs = 5000;
  struct TCase {
    const char* name;
    QString installerUrl;
    TResponse answer;
    QString sha;
    bool stillDue;
    QString why;  // the reason told after the fixed text
  };
  const QString mismatch = QStringLiteral(
      "Загруженный файл не совпадает с контрольной суммой из файла обновлений и удален. "
      "Он не будет загружаться снова, пока не изменится файл обновлений.");
  const TCase cases[] = {
      {"404", server.Url(QStringLiteral("/setup")), Status(404), sum, true, QString()},
      {"500", server.Url(QStringLiteral("/setup")), Status(500), sum, true, QString()},
      {"cut short", server.Url(QStringLiteral("/setup")), cut, sum, true, QString()},
      {"stall", server.Url(QStringLiteral("/setup")), stall, sum, true, QString()},
      {"checksum", server.Url(QStringLiteral("/setup")), Ok(script), Sha256Of("another installer"), false, mismatch},
      // A login page of a network's gateway instead of the installer.
      {"portal page", server.Url(QStringLiteral("/setup")), Ok("<html><form>Вход в сеть</form></html>"), sum, false,
       mismatch},
      {"local file", QStringLiteral("file:///bin/sh"), Ok(script), sum, true, QString()},
  };
  for (const auto& c : cases) {
    // A superseded installer from an earlier download is in the folder.
    WriteFile(Installer(), "#!/bin/sh\nexit 0\n", true);
    // Drops a partial file left by the previous case, so the check below sees only this case's
    // leftovers.
    QFile::remove(Installer() + QStringLiteral(".part"));
    ui->messages.clear();
    ui->answers = {mbYes};
    server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), c.installerUrl, c.sha)));
    server.Route("/setup", c.answer);
    Enable(QStringLiteral("/update.txt"));
    // Clears the check time stored by the previous case, so each case starts with no recorded
    // check.
    LastCheckTime = QDateTime();
    RunCheck();
    ASSERT_EQ(ui->messages.size(), 2u) << c.name;
    // The fixed error text names the installer's address; only the checksum cases add a reason
    // after a blank line.
    EXPECT_EQ(ui->messages[1].text, QStringLiteral("Ошибка загрузки обновления (%1)").arg(c.installerUrl) +
                                        (c.why.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + c.why))
        << c.name;
    EXPECT_EQ(ui->messages[1].caption, QStringLiteral("Ошибка")) << c.name;
    EXPECT_EQ(ui->messages[1].icon, TMsgIcon::Error) << c.name;
    EXPECT_EQ(LogTexts().last(), QStringLiteral("Загрузка обновления неудачна")) << c.name;
    EXPECT_TRUE(LogTexts().contains(QStringLiteral("Ошибка загрузки новой версии: ") + c.installerUrl)) << c.name;
    EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), c.stillDue ? QStringLiteral("1") : QStringLiteral("0"))
        << c.name;
    EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("0")) << c.name;
    // The superseded installer written at the loop's start is gone as well, so nothing runnable
    // remains.
    EXPECT_FALSE(QFile::exists(Installer())) << c.name;
    // Nothing says it succeeded.
    for (const auto& m : ui->messages) EXPECT_FALSE(m.text.contains(QStringLiteral("успешно"))) << c.name;
    // A broken transfer may leave its data for resuming, never as an executable.
    const QFileInfo part(Installer() + QStringLiteral(".part"));
    if (part.exists()) {
      EXPECT_FALSE(part.isExecutable()) << c.name;
    }
    // Nothing is started at the next start.
    AutoUpdateEnabled = false;
    // With checking off and no due download, only a pending run could act here. No close question
    // and no window prove that none is pending.
    NeedDownloadInstaller = false;
    StartAutoUpdate(true, nullptr, false);
    EXPECT_EQ(closeQuestions, 0) << c.name;
    EXPECT_EQ(frmAutoUpdate, nullptr) << c.name;
  }
}

TEST_F(UpdaterTest, ThePeriodDecidesWhetherToCheck) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-05"), server.Url(QStringLiteral("/setup")))));
  const QDateTime now = QDateTime::currentDateTime();
  struct TCase {
    const char* name;
    double period;
    QDateTime last;
    bool checks;
  };
  // Period 0 checks at every start. A stored time in the future or no time at all also checks.
  // Three days of a seven-day period and 29 days of thirty do not.
  const TCase cases[] = {
      {"every start", 0, now, true},
      {"weekly, three days ago", 7, now.addDays(-3), false},
      {"weekly, eight days ago", 7, now.addDays(-8), true},
      {"daily, in the future", 1, now.addDays(2), true},
      {"daily, never", 1, QDateTime(), true},
      {"monthly, 29 days ago", 30, now.addDays(-29), false},
  };
  for (const auto& c : cases) {
    // Requests add up over the cases, so only the difference made by this check counts.
    const int before = server.RequestCount("/update.txt");
    Enable(QStringLiteral("/update.txt"), c.period);
    // Set after Enable, so the case's time is what the check sees.
    LastCheckTime = c.last;
    RunCheck();
    EXPECT_EQ(server.RequestCount("/update.txt") - before, c.checks ? 1 : 0) << c.name;
    if (!c.checks) {
      EXPECT_EQ(LogTexts().last(), QStringLiteral("Проверка обновления не требуется")) << c.name;
    }
  }
}

TEST_F(UpdaterTest, AutomaticCheckingOffChecksNothing) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")))));
  Enable(QStringLiteral("/update.txt"));
  AutoUpdateEnabled = false;
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(frmAutoUpdate, nullptr);
  // 200 ms of events give a stray check time to reach the server, had one been started.
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(server.Requests().empty());
}

// A due download offered within the period is asked about again; an older
// one is resumed without asking while the version file still offers the
// version offered then.
TEST_F(UpdaterTest, ADueDownloadIsAskedAgainOrResumed) {
  const QByteArray script = MarkerScript();
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")),
                                                 Sha256Of(script))));
  server.Route("/setup", Ok(script));
  Enable(QStringLiteral("/update.txt"), 1);
  // The state left by an earlier check that agreed to 4.6.0 from this address but whose download
  // did not finish.
  NeedDownloadInstaller = true;
  LastCheckedVersion = QStringLiteral("4.6.0");
  LastInstallerURL = server.Url(QStringLiteral("/setup"));

  // An hour ago, inside the one-day period: the offer is asked again. The No answer clears the due
  // download, yet the version file is still read.
  LastCheckTime = QDateTime::currentDateTime().addSecs(-3600);
  ui->answers = {mbNo};
  RunCheck();
  EXPECT_EQ(server.RequestCount("/update.txt"), 1);
  EXPECT_EQ(server.RequestCount("/setup"), 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_FALSE(NeedDownloadInstaller);

  ui->messages.clear();
  NeedDownloadInstaller = true;
  // Two days ago, beyond the period: the download resumes without a question, so only the OK of
  // the success notice is needed.
  LastCheckTime = QDateTime::currentDateTime().addDays(-2);
  ui->answers = {mbOK};
  RunCheck();
  // The version file is read again, and still offers the version agreed to.
  EXPECT_EQ(server.RequestCount("/update.txt"), 2);
  EXPECT_EQ(server.RequestCount("/setup"), 1);
  EXPECT_TRUE(LogTexts().contains(QStringLiteral("Требуется закачка обновления (предыдущие скачивания были неудачны).")));
  ASSERT_EQ(ui->messages.size(), 1u);  // only "downloaded"
  EXPECT_EQ(ui->messages[0].buttons, mbOK);
  EXPECT_EQ(Ini(QStringLiteral("LastDownloadedVersion")), QStringLiteral("4.6.0"));
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("1"));
}

TEST_F(UpdaterTest, ABrokenInstallerDownloadContinuesAtTheNextCheck) {
  QByteArray installer = MarkerScript();
  // The padding makes the installer over 30000 bytes, so a cut after 10000 leaves a real partial
  // file.
  installer += "# " + QByteArray(30000, 'p') + "\n";
  std::atomic<int> calls{0};
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")),
                                             Sha256Of(installer))));
  server.Route("/setup", [&](const TRequest& req) {
    TResponse r = RangedFile(req, installer, "\"build-46\"");
    // Only the first request is cut; the later one is served in full from the requested range.
    if (calls++ == 0) r.CutAfter = 10000;
    return r;
  });
  Enable(QStringLiteral("/update.txt"), 1);
  ui->answers = {mbYes, mbOK};
  RunCheck();
  EXPECT_EQ(Ini(QStringLiteral("NeedDownloadInstaller")), QStringLiteral("1"));
  // The partial file holds exactly the 10000 bytes received before the cut.
  EXPECT_EQ(QFileInfo(Installer() + QStringLiteral(".part")).size(), 10000);

  // The next start, two days later: resumed without asking.
  Restart();
  LastCheckTime = QDateTime::currentDateTime().addDays(-2);
  ui->messages.clear();
  ui->answers = {mbOK};
  RunCheck();
  // The version file first, then the rest of the installer.
  const auto log = server.Requests();
  // The version file and the cut installer from the first check, then the version file and the
  // remaining range from the second.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2].Path, QByteArray("/update.txt"));
  // The range starts where the partial file ends.
  EXPECT_EQ(log[3].Header("Range"), QByteArray("bytes=10000-"));
  EXPECT_TRUE(LogTexts().contains(QStringLiteral("Продолжение загрузки с байта 10000")));
  QFile f(Installer());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), installer);
  // The partial file and its side file are gone once the rest arrives and the whole installer is
  // kept.
  EXPECT_EQ(InstallFiles(), (QStringList{QStringLiteral("setup"), QStringLiteral("update.txt")}));
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("1"));
}

TEST_F(UpdaterTest, ASecondStartWhileACheckRunsDoesNothing) {
  TResponse slow = Ok(VersionFile(QStringLiteral("4-05"), server.Url(QStringLiteral("/setup"))));
  // The 200 ms stall keeps the first check running while the second start is made.
  slow.StallMs = 200;
  server.Route("/update.txt", slow);
  Enable(QStringLiteral("/update.txt"));
  StartAutoUpdate(true, nullptr, false);
  TfrmAutoUpdate* first = frmAutoUpdate;
  ASSERT_NE(first, nullptr);
  StartAutoUpdate(true, nullptr, false);
  // The second start leaves the running check's window in place instead of starting another.
  EXPECT_EQ(frmAutoUpdate, first);
  ASSERT_TRUE(PumpUntil([] { return frmAutoUpdate == nullptr; }, 20000));
  ReapClosedUpdateWindows();
  EXPECT_EQ(server.RequestCount("/update.txt"), 1);
  // A single separator in the log: only one check ran.
  EXPECT_EQ(LogTexts().count(kDashes), 1);
}

TEST_F(UpdaterTest, TheQuestionWaitsWhileAModalWindowIsOpen) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")),
                                                 Sha256Of("offered"))));
  Enable(QStringLiteral("/update.txt"));
  QWindow modal;
  modal.setModality(Qt::ApplicationModal);
  modal.show();
  ASSERT_EQ(QGuiApplication::modalWindow(), &modal);
  ui->answers = {mbNo};
  StartAutoUpdate(true, nullptr, false);
  // Waits until the check has decided that an update is needed. The 500 ms that follow, with the
  // modal window still open, must show no question.
  ASSERT_TRUE(PumpUntil([&] { return LogTexts().contains(QStringLiteral("Требуется обновление")); }));
  PumpUntil([] { return false; }, 500);
  EXPECT_TRUE(ui->messages.empty());
  modal.hide();
  // Once the modal window is hidden, the question appears; the No answer ends the check.
  ASSERT_TRUE(PumpUntil([] { return frmAutoUpdate == nullptr; }));
  ReapClosedUpdateWindows();
  EXPECT_EQ(ui->messages.size(), 1u);
}

// At program end a running download is broken off: its partial file goes,
// the worker is joined, and the settings are written after it.
TEST_F(UpdaterTest, TheProgramEndStopsADownloadAndRemovesItsPartialFile) {
  // The server sends 1000 bytes and then stalls for 30 s.
  TResponse stall = Ok(QByteArray(100000, 's'), {{"ETag", "\"big\""}});
  stall.CutAfter = 1000;
  stall.StallMs = 30000;
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")),
                                                 Sha256Of(QByteArray(100000, 's')))));
  server.Route("/setup", stall);
  Enable(QStringLiteral("/update.txt"));
  // Raising the read time-out keeps it from ending the download, so only FinalizeAutoUpdate can
  // stop it.
  AutoUpdateLimits.ReadMs = 60000;
  ui->answers = {mbYes};
  const QString install = Install();
  StartAutoUpdate(true, nullptr, false);
  // Waits until the first 1000 bytes are in the partial file, so the download is known to be
  // running.
  ASSERT_TRUE(PumpUntil([&] { return QFileInfo(Installer() + QStringLiteral(".part")).size() == 1000; }));
  QElapsedTimer timer;
  timer.start();
  FinalizeAutoUpdate();
  // Well under the 30 s stall, so the end breaks the transfer off rather than waiting for it.
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(frmAutoUpdate, nullptr);
  EXPECT_EQ(AutoUpdateLogger, nullptr);
  // The partial file and its side file are removed; only the version file remains.
  EXPECT_EQ(QDir(install).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("update.txt")});
  // Only the question was shown; the failure after the end reaches no one.
  EXPECT_EQ(ui->messages.size(), 1u);
  // The download is still due in the written settings, so a later start takes it up again.
  EXPECT_EQ(TIniFile(User() + QStringLiteral("/update.ini")).ReadString("AutoUpdate", "NeedDownloadInstaller", ""),
            QStringLiteral("1"));
  InitAutoUpdate();  // for TearDown
}

TEST_F(UpdaterTest, WithoutAUserDataFolderNothingIsCheckedOrRun) {
  server.Route("/update.txt", Ok(VersionFile(QStringLiteral("4-06"), server.Url(QStringLiteral("/setup")))));
  FinalizeAutoUpdate();
  // Kept so the user data folder can be restored for TearDown.
  const QString keep = UserAppDir;
  UserAppDir.clear();
  InitAutoUpdate();
  EXPECT_TRUE(UpdateInstallFolder.isEmpty());
  Enable(QStringLiteral("/update.txt"));
  // A pending run is set, yet without an install folder it must neither ask to close nor start
  // anything.
  NeedRunInstaller = true;
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(frmAutoUpdate, nullptr);
  EXPECT_EQ(closeQuestions, 0);
  PumpUntil([] { return false; }, 200);
  EXPECT_TRUE(server.Requests().empty());
  // Cleared before finalizing, so the pending run set above does not outlast this test.
  NeedRunInstaller = false;
  FinalizeAutoUpdate();
  UserAppDir = keep;
  InitAutoUpdate();
}

}  // namespace
}  // namespace updtest
