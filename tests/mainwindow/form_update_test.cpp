// The updater inside the main window: a pending installer runs at start-up or
// from "Проверка обновлений" only through the window's close question, and
// the settings dialog's update page reads and writes "update.ini".
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>

#include "core/base/textcodec.h"
#include "mainwindow/settings_dialog.h"
#include "tests/mainwindow/main_window_env.h"
#include "update/auto_update.h"

namespace mwtest {
namespace {

class FormUpdateTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    InitAutoUpdate();
  }
  void TearDown() override {
    form.reset();
    FinalizeAutoUpdate();
    MainWindowTest::TearDown();
  }

  QString Marker() const { return Root() + QStringLiteral("/marker.txt"); }
  QString Installer() const { return UpdateInstallFolder + InstallerFileName; }

  // An installer due to run, as a finished download leaves it: a script that
  // writes its arguments and its folder into the marker file.
  void MakePendingInstaller() {
    QDir().mkpath(UpdateInstallFolder);
    QFile f(Installer());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2.tmp\"\npwd >> \"$2.tmp\"\nmv \"$2.tmp\" \"$2\"\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    LastInstallerSHA256 = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    NeedRunInstaller = true;
    LastDownloadedVersion = QStringLiteral("4.6.0");
    LastInstallerCommandLine = QStringLiteral("--marker \"%1\"").arg(Marker());
    ASSERT_TRUE(SaveUpdateSettings());
  }

  // Lets a started installer finish; the marker's lines (empty when none).
  QStringList MarkerLines(int waitMs) {
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(Marker()) && t.elapsed() < waitMs) QThread::msleep(10);
    QFile f(Marker());
    return f.open(QIODevice::ReadOnly) ? SplitLines(QString::fromUtf8(f.readAll())) : QStringList();
  }

  QString IniValue(const QString& key) const {
    return TIniFile(UpdateIniFileName()).ReadString(QStringLiteral("AutoUpdate"), key, QString());
  }
};

TEST_F(FormUpdateTest, APendingInstallerRunsAtStartUpAndTheProgramEnds) {
  MakePendingInstaller();
  // The program starts anew with the settings on disk.
  FinalizeAutoUpdate();
  InitAutoUpdate();
  ASSERT_TRUE(NeedRunInstaller);
  TFormMain& f = MakeForm();
  EXPECT_TRUE(f.TerminateRequested());
  EXPECT_EQ(f.ExitCode(), 0);
  const QStringList lines = MarkerLines(10000);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[1], Marker());
  EXPECT_EQ(QDir(lines[2]).canonicalPath(), QDir(UpdateInstallFolder).canonicalPath());
  EXPECT_EQ(IniValue(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
  // Nothing to save, so nothing was asked.
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join(u'|').toStdString();
}

// An edited project is never lost on the way to the installer: Cancel keeps
// the program and the installer waiting; Yes saves first.
TEST_F(FormUpdateTest, TheMenuCommandAsksAboutAnEditedProjectFirst) {
  TFormMain& f = MakeForm();
  ASSERT_FALSE(f.TerminateRequested());
  const QString file = Projects() + QStringLiteral("/class.alw");
  NewProject(file);
  AddPerson(1, QStringLiteral("Аня"));
  ASSERT_TRUE(CurrentProject->Changed());
  MakePendingInstaller();

  ui->messages.clear();
  ui->answers = {mbCancel};
  f.aCheckForUpdates->trigger();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, MsgProjectChanged);
  EXPECT_FALSE(f.TerminateRequested());
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(CurrentProject->Changed());
  EXPECT_TRUE(NeedRunInstaller);
  EXPECT_EQ(IniValue(QStringLiteral("NeedRunInstaller")), QStringLiteral("1"));
  EXPECT_TRUE(MarkerLines(300).isEmpty());

  ui->messages.clear();
  ui->answers = {mbYes};
  f.aCheckForUpdates->trigger();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, MsgProjectChanged);
  EXPECT_FALSE(CurrentProject->Changed());
  EXPECT_TRUE(QFileInfo::exists(file));
  EXPECT_TRUE(f.TerminateRequested());
  EXPECT_EQ(MarkerLines(10000).value(1), Marker());
  EXPECT_EQ(IniValue(QStringLiteral("NeedRunInstaller")), QStringLiteral("0"));
}

TEST_F(FormUpdateTest, TheMenuCommandSaysWhenNoAddressIsSet) {
  TFormMain& f = MakeForm();
  AutoUpdateEnabled = true;
  UpdateURL.clear();
  ui->messages.clear();
  f.aCheckForUpdates->trigger();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_TRUE(ui->messages[0].text.startsWith(QStringLiteral("Адрес для проверки обновлений не задан.")))
      << ui->messages[0].text.toStdString();
  EXPECT_EQ(frmAutoUpdate, nullptr);
}

TEST_F(FormUpdateTest, TheSettingsDialogReadsAndWritesUpdateIni) {
  // Written while the program is not running (its end writes the file too).
  FinalizeAutoUpdate();
  {
    TIniFile ini(UpdateIniFileName());
    ini.WriteBool(QStringLiteral("AutoUpdate"), QStringLiteral("Enabled"), true);
    ini.WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("Period"), QStringLiteral("7,0"));
    // Checked just now: start-up starts no check.
    ini.WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("LastCheckTime"),
                    FormatStoredDateTime(QDateTime::currentDateTime()));
    ASSERT_TRUE(ini.UpdateFile());
  }
  InitAutoUpdate();
  TFormMain& f = MakeForm();
  EXPECT_EQ(frmAutoUpdate, nullptr);
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormSetup*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    EXPECT_TRUE(dlg->cbxAutoUpdate->isChecked());
    EXPECT_EQ(dlg->cbAutoUpdatePeriod->currentText(), QStringLiteral("еженедельно"));
    dlg->cbxAutoUpdate->setChecked(false);
    dlg->cbAutoUpdatePeriod->setCurrentIndex(0);
    dlg->btnOkClick();
    return int(QDialog::Accepted);
  };
  f.aSetup->trigger();
  EXPECT_EQ(IniValue(QStringLiteral("Enabled")), QStringLiteral("0"));
  EXPECT_EQ(IniValue(QStringLiteral("Period")), QStringLiteral("0"));
}

}  // namespace
}  // namespace mwtest
