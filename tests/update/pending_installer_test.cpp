// Starting a downloaded installer: only a newer, intact one, only after the
// program's close question agreed, and never twice.
#include "tests/update/updater_fixture.h"

namespace updtest {
namespace {

// Pending writes the installer file and the settings a start reads, then saves them, so
// StartAutoUpdate finds the same state a finished download leaves.
class PendingInstallerTest : public UpdaterTest {
 protected:
  // An installer due to run, as a finished download leaves it, with its own
  // checksum unless another is given.
  void Pending(const QByteArray& installer, const QString& version, const QString* sha = nullptr) {
    WriteFile(Installer(), installer, true);
    NeedRunInstaller = true;
    LastDownloadedVersion = version;
    // A non-null sha replaces the installer's own hash, so a case can store a wrong checksum or
    // none at all.
    LastInstallerSHA256 = sha ? *sha : Sha256Of(installer);
    // The marker path is quoted so that it reaches the installer as one argument; the first test
    // expects it back as the script's second line.
    LastInstallerCommandLine = QStringLiteral("--marker \"%1\"").arg(Marker());
    // An ASSERT in a helper returns only from Pending; the calling test goes on unless it checks
    // for the failure itself.
    ASSERT_TRUE(SaveUpdateSettings());
  }
  QString Marker() const { return Root() + QStringLiteral("/marker.txt"); }
};

TEST_F(PendingInstallerTest, ANewerIntactInstallerRunsAfterTheCloseQuestion) {
  const QByteArray script = MarkerScript();
  Pending(script, QStringLiteral("4.6.0"));
  // With the first argument true, the start may run a pending installer; the last test passes
  // false, and nothing is asked or run.
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(closeQuestions, 1);
  EXPECT_EQ(endRequests, 1);
  // The installer runs after StartAutoUpdate returns, so the test waits up to 10 s for it to write
  // the three marker lines.
  const QStringList lines = WaitForMarker(Marker(), 10000);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], Marker());
  // The flag is cleared both in memory and in update.ini. Another test shows that a failure to
  // write the cleared flag stops the start.
  EXPECT_FALSE(NeedRunInstaller);
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
  // Not started a second time.
  QFile::remove(Marker());
  StartAutoUpdate(true, nullptr, false);
  // The count stays at 1 because, once the flag is cleared, the second start does not even ask to
  // close.
  EXPECT_EQ(closeQuestions, 1);
  // Once it has run, the next start removes it.
  EXPECT_TRUE(QFile::exists(Installer()));
  // The installer file survives its own run; only the next start, after Restart, deletes it.
  Restart();
  EXPECT_FALSE(QFile::exists(Installer()));
  EXPECT_TRUE(LogTexts().last().startsWith(QStringLiteral("Удален инсталлятор, который больше не нужен")));
}

// Every case keeps the program running and starts nothing; an installer
// that must never run is deleted.
TEST_F(PendingInstallerTest, AnInstallerThatMustNotRunIsNotStarted) {
  const QByteArray script = MarkerScript();
  const QString none;
  const QString other = Sha256Of("another");
  struct TCase {
    const char* name;
    QString version;
    const QString* sha;  // null: the installer's own
    bool allowClose;
    bool hooks;
    bool stillPending;
    bool asked;
    QString log;
  };
  // The inputs are the version, the stored checksum, the user's answer and whether close hooks
  // exist. The expectations are whether the installer is still pending, whether the close question
  // was asked, and the last log line. Versions are compared against the current 4.5.0, and an
  // equal, an older or a 0.0.0 version all count as not newer.
  const TCase cases[] = {
      {"user cancels the close", QStringLiteral("4.6.0"), nullptr, false, true, true, true,
       QStringLiteral("Запуск инсталлятора отложен: пользователь не закрыл программу")},
      {"no way to close", QStringLiteral("4.6.0"), nullptr, true, false, true, false,
       QStringLiteral("Запуск инсталлятора отложен: программу нельзя закрыть")},
      {"same version", QStringLiteral("4.5.0"), nullptr, true, true, false, false,
       QStringLiteral("Инсталлятор версии \"4.5.0\" не новее текущей версии 4.5.0 и не будет запущен")},
      {"older version", QStringLiteral("4.4.9"), nullptr, true, true, false, false,
       QStringLiteral("Инсталлятор версии \"4.4.9\" не новее текущей версии 4.5.0 и не будет запущен")},
      {"unknown version", QStringLiteral("0.0.0"), nullptr, true, true, false, false,
       QStringLiteral("Инсталлятор версии \"0.0.0\" не новее текущей версии 4.5.0 и не будет запущен")},
      {"checksum", QStringLiteral("4.6.0"), &other, true, true, false, false,
       QStringLiteral("Контрольная сумма инсталлятора не совпадает; инсталлятор удален: ") + Installer()},
      {"no checksum", QStringLiteral("4.6.0"), &none, true, true, false, false,
       QStringLiteral("Нет контрольной суммы инсталлятора; инсталлятор удален: ") + Installer()},
  };
  for (const auto& c : cases) {
    // The cases share one fixture, so the counters and hooks are reset each round, and Pending
    // rewrites the installer and settings.
    closeQuestions = endRequests = 0;
    allowClose = c.allowClose;
    if (c.hooks)
      SetUpdateCloseHooks({[this] {
                             ++closeQuestions;
                             return allowClose;
                           },
                           [this] { ++endRequests; }});
    else
      SetUpdateCloseHooks({});
    Pending(script, c.version, c.sha);
    StartAutoUpdate(true, nullptr, false);
    EXPECT_EQ(closeQuestions, c.asked ? 1 : 0) << c.name;
    EXPECT_EQ(endRequests, 0) << c.name;
    // Only the two put-off cases keep the flag and the file. The version and checksum cases clear
    // the flag and delete the installer.
    EXPECT_EQ(NeedRunInstaller, c.stillPending) << c.name;
    EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), c.stillPending ? QStringLiteral("1") : QStringLiteral("0")) << c.name;
    EXPECT_EQ(LogTexts().last(), c.log) << c.name;
    EXPECT_EQ(QFile::exists(Installer()), c.stillPending) << c.name;
    // Pumps events for 200 ms with a condition that never holds, giving a wrongly started
    // installer time to write the marker before the check that none did.
    PumpUntil([] { return false; }, 200);
    EXPECT_FALSE(QFile::exists(Marker())) << c.name;
  }
}

TEST_F(PendingInstallerTest, AMissingInstallerIsForgotten) {
  Pending(MarkerScript(), QStringLiteral("4.6.0"));
  // The settings still claim a pending installer but its file is gone, so the flag is dropped
  // without asking to close.
  QFile::remove(Installer());
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(closeQuestions, 0);
  EXPECT_FALSE(NeedRunInstaller);
  EXPECT_EQ(LogTexts().last(), QStringLiteral("Инсталлятор не найден: ") + Installer());
}

// A start that fails is logged, told, not retried, and the file goes; the
// program goes on.
TEST_F(PendingInstallerTest, AnInstallerThatCannotStartIsToldAndRemoved) {
  // The length of 25 is the one escaped byte plus the 24 characters after it, which leaves out the
  // literal's terminating zero. The content is no program, so starting it fails after the close
  // question was agreed.
  Pending(QByteArray("\x7f" "ELF not really a program", 25), QStringLiteral("4.6.0"));
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(closeQuestions, 1);
  // A failed start does not ask the program to end; it keeps running.
  EXPECT_EQ(endRequests, 0);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, QStringLiteral("Не удалось запустить загруженный инсталлятор обновления:\r\n") +
                                      Installer() +
                                      QStringLiteral("\r\n\r\nФайл поврежден или не является программой; он удален."));
  EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Error);
  EXPECT_FALSE(QFile::exists(Installer()));
  const QStringList log = LogTexts();
  // The start and the error, with its reason in parentheses, are expected third and second from
  // the end; the last line is not checked here.
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log[log.size() - 3], QStringLiteral("Запуск инсталлятора"));
  EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("Ошибка запуска инсталлятора ("))) << log[log.size() - 2].toStdString();
  EXPECT_EQ(Ini(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
}

// When the cleared flag cannot be written, the installer would run again at
// every start: it is not started at all.
TEST_F(PendingInstallerTest, AnInstallerIsNotStartedWhenItsFlagCannotBeCleared) {
  Pending(MarkerScript(), QStringLiteral("4.6.0"));
  // One injected failure of an atomic write makes saving the cleared flag fail. The installer is
  // then kept pending and not started.
  InjectAtomicWriteFailures(1);
  StartAutoUpdate(true, nullptr, false);
  EXPECT_EQ(endRequests, 0);
  EXPECT_TRUE(NeedRunInstaller);
  EXPECT_EQ(LogTexts().last(), QStringLiteral("Инсталлятор не запущен: настройки обновления не записаны"));
  PumpUntil([] { return false; }, 200);
  EXPECT_FALSE(QFile::exists(Marker()));
}

TEST_F(PendingInstallerTest, WithoutRunPendingInstallerTheInstallerWaits) {
  Pending(MarkerScript(), QStringLiteral("4.6.0"));
  StartAutoUpdate(false, nullptr, false);
  EXPECT_EQ(closeQuestions, 0);
  EXPECT_TRUE(NeedRunInstaller);
}

}  // namespace
}  // namespace updtest
