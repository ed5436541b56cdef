// Start-up and shutdown of the main window: the catalogue check, reopening the
// last project, the close question with its three answers, and the settings
// written at the end.
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <optional>

#include "core/base/sysreason.h"
#include "tests/core/base/hidden_name.h"
#include "tests/mainwindow/main_window_env.h"
#include "tests/support/test_env.h"

namespace mwtest {
namespace {

TEST_F(MainWindowTest, StartsWithTheCatalogueAndShowsTheWelcomePanel) {
  TFormMain& f = MakeForm();
  EXPECT_FALSE(f.TerminateRequested());
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  EXPECT_EQ(f.Catalogue().AllMakets().size(), 2);
  EXPECT_EQ(f.LayoutChoiceTab()->cbFrames0->count(), 2);
  EXPECT_EQ(f.LayoutChoiceTab()->cbFramesOneForAll->count(), 2);
  EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
  EXPECT_FALSE(f.PCMainWizard->isVisibleTo(&f));
  EXPECT_EQ(f.FormStart, nullptr);  // the splash is gone once creation ends
  // The paper list is built from the paper table, A3 selected.
  ASSERT_EQ(f.LayoutChoiceTab()->cbPaperSize->count(), PaperCount);
  EXPECT_EQ(f.LayoutChoiceTab()->cbPaperSize->currentIndex(), 7);
  EXPECT_EQ(f.LayoutChoiceTab()->cbPaperSize->itemText(7), QStringLiteral("A3 (297 x 420)"));
  // Two empty roots in both person trees.
  EXPECT_EQ(f.ProjectTab()->tv1_Files->topLevelItemCount(), 2);
  EXPECT_EQ(f.ProjectTab()->tv1_Files->topLevelItem(0)->text(0), QStringLiteral("Педагоги"));
  EXPECT_EQ(f.FramingTab()->tv3_Files->topLevelItem(1)->text(0), QStringLiteral("Ученики"));
}

TEST_F(MainWindowTest, FrameAndTemplateFilesThatCannotBeReadAreNamedInOneMessageAtStart) {
  catfix::WriteBytes(CommonAdditions() + "/broken.alf", QByteArray(300, '\x01'));
  catfix::WriteBytes(CommonAdditions() + "/broken.alm", QByteArray());
  TFormMain& f = MakeForm();
  EXPECT_FALSE(f.TerminateRequested());
  ASSERT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
  const QString text = ui->messages[0].text;
  EXPECT_TRUE(text.startsWith(MsgCatalogueUnreadable + u'\r')) << text.toStdString();
  EXPECT_TRUE(text.contains(CommonAdditions() + "/broken.alm")) << text.toStdString();
  EXPECT_TRUE(text.contains(CommonAdditions() + "/broken.alf")) << text.toStdString();
  // The readable files are all there.
  EXPECT_EQ(f.Context().Catalogue.FrameCount(), 2);
}

// A named pipe with a frame's name in the Additions folder is named among the
// unreadable files and the start goes on: reading it would wait for a writer
// that never comes.
TEST_F(MainWindowTest, ANamedPipeAmongTheFramesIsSkippedAndTheStartGoesOn) {
  constexpr int kPatience = 5000;
  const albumora::test::TIdleFifo fifo(CommonAdditions() + "/pipe.alf", kPatience);
  ASSERT_TRUE(fifo.Made());
  QElapsedTimer timer;
  timer.start();
  TFormMain& f = MakeForm();
  EXPECT_LT(timer.elapsed(), kPatience);
  EXPECT_FALSE(f.TerminateRequested());
  ASSERT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
  EXPECT_EQ(ui->messages[0].text, MsgCatalogueUnreadable + u'\r' + FailureTexts({CommonAdditions() + "/pipe.alf"}));
  EXPECT_EQ(f.Context().Catalogue.FrameCount(), 2);
}

class EmptyCatalogueTest : public MainWindowTest {
 protected:
  bool WithCatalogue() const override { return false; }
};

TEST_F(EmptyCatalogueTest, EndsWithOneMessageAndANonZeroStatusWithoutReopeningTheLastProject) {
  struct Row {
    const char* name;
    bool templates, frames;
  };
  const Row rows[] = {{"no files at all", false, false}, {"only templates", true, false}, {"only frames", false, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QDir(CommonAdditions()).removeRecursively();
    QDir().mkpath(CommonAdditions());
    if (r.templates) catfix::WriteMaket(CommonAdditions(), "default.alm", "Макет");
    if (r.frames) catfix::WriteFrame(CommonAdditions(), "default.alf", "Рамка");
    // A last project that would be reopened.
    const QString last = Projects() + "/last.alw";
    {
      TalbProject prj(last);
      ASSERT_TRUE(prj.Save());
    }
    RecentProjects = QStringList{last};
    TIniFile ini(IniFile());
    ini.WriteBool("interface", "AutoOpenLastProject", true);
    ini.WriteBool("interface", "ProjectWasOpened", true);
    ASSERT_TRUE(ini.UpdateFile());
    ui->messages.clear();

    TFormMain& f = MakeForm();
    EXPECT_TRUE(f.TerminateRequested());
    EXPECT_NE(f.ExitCode(), 0);
    ASSERT_EQ(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, MsgLoadFramesError);
    EXPECT_EQ(ui->messages[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(ui->messages[0].buttons, int(mbOK));
    EXPECT_EQ(CurrentProject, nullptr);
    EXPECT_EQ(f.FormStart, nullptr);
    DestroyForm();
  }
}

// A last project that another program is saving over as the window opens is
// there all the same, also where the file system tells its name missing for
// a moment meanwhile.
TEST_F(MainWindowTest, ReopensTheLastProjectOnlyWhenBothSettingsAreSetAndTheFileExists) {
  const QString last = Projects() + "/class.alw";
  {
    TalbProject prj(last);
    prj.SetName("Класс");
    ASSERT_TRUE(prj.Save());
  }
  struct Row {
    const char* name;
    bool autoOpen, wasOpened, fileExists;
    bool reopened;
    int missedLooks = 0;  // at the name, by a file system that hides names meanwhile
  };
  const Row rows[] = {
      {"both set", true, true, true, true},
      {"no auto open", false, true, true, false},
      {"closed without project", true, false, true, false},
      {"file gone", true, true, false, false},
      {"file being saved over", true, true, true, true, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    RecentProjects = QStringList{r.fileExists ? last : Projects() + "/gone.alw"};
    TIniFile ini(IniFile());
    ini.WriteBool("interface", "AutoOpenLastProject", r.autoOpen);
    ini.WriteBool("interface", "ProjectWasOpened", r.wasOpened);
    ASSERT_TRUE(ini.UpdateFile());
    ui->messages.clear();
    std::optional<albumora::test::THiddenName> hidden;
    if (r.missedLooks > 0) {
      hidden.emplace(last, true);
      ASSERT_TRUE(hidden->Hide(r.missedLooks));
    }
    TFormMain& f = MakeForm();
    hidden.reset();
    EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
    EXPECT_EQ(f.PCMainWizard->isVisibleTo(&f), r.reopened);
    EXPECT_EQ(f.pnlWelcome->isVisibleTo(&f), !r.reopened);
    if (r.reopened) {
      ASSERT_NE(CurrentProject, nullptr);
      EXPECT_EQ(CurrentProject->name(), QStringLiteral("Класс"));
    } else {
      EXPECT_EQ(CurrentProject, nullptr);
    }
    DestroyForm();
  }
}

TEST_F(MainWindowTest, CloseQuestionAnswersDecideWhetherTheWindowCloses) {
  struct Row {
    const char* name;
    int answer;
    int failWrites;
    bool closes, saved;
    QStringList messages;
  };
  const Row rows[] = {
      {"cancel stays open", mbCancel, 0, false, false, {MsgProjectChanged}},
      {"no closes without saving", mbNo, 0, true, false, {MsgProjectChanged}},
      {"yes saves and closes", mbYes, 0, true, true, {MsgProjectChanged}},
      {"a failed save stays open", mbYes, 1, false, false, {MsgProjectChanged, MsgCannotSaveProject + u'\r' + SystemReasonText(ENOSPC)}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFormMain& f = MakeForm();
    const QString file = Projects() + "/close_" + QString::number(r.answer) + QString::number(r.failWrites) + ".alw";
    NewProject(file);
    AddPerson(1, "Аня");
    ASSERT_TRUE(CurrentProject->Changed());
    ui->messages.clear();
    ui->answers = {r.answer};
    InjectAtomicWriteFailures(r.failWrites);
    EXPECT_EQ(f.close(), r.closes);
    InjectAtomicWriteFailures(0);
    EXPECT_EQ(MessageTexts(), r.messages);
    if (!ui->messages.empty()) {
      EXPECT_EQ(ui->messages[0].caption, MsgSaving);
    }
    EXPECT_EQ(QFileInfo::exists(file), r.saved);
    // The project stays in memory, unchanged, whatever the answer.
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->FileList().Count(), 1);
    EXPECT_EQ(CurrentProject->Changed(), !r.saved);
    // Recorded for the next start, also when the window stayed open.
    EXPECT_TRUE(f.ProjectWasOpened);
    DestroyForm();
  }
}

TEST_F(MainWindowTest, ClosingAnUnchangedProjectAsksNothing) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/plain.alw");
  ui->answers = {mbNo};
  ASSERT_TRUE(f.close());  // the new project is changed: answered No
  ui->messages.clear();
  CurrentProject->SetChanged(false);
  EXPECT_TRUE(f.close());
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, SettingsAndRecentListAreWrittenAtShutdown) {
  {
    TFormMain& f = MakeForm();
    NewProject(Projects() + "/first.alw");
    CurrentProject->SetChanged(false);
    f.ActionToolBar1->setVisible(true);
    f.Trees().ApplyTreeTag(f.FramingTab()->tv3_Files, 1);
    dpiScreen = 150;
    AutoOpenLastProject = true;
    ASSERT_TRUE(f.close());
    DestroyForm();
  }
  FinalizeAppConsts();  // the program's end: the recent list
  const TIniFile ini(IniFile());
  EXPECT_TRUE(ini.ReadBool("interface", "ProjectWasOpened", false));
  EXPECT_TRUE(ini.ReadBool("interface", "AutoOpenLastProject", false));
  EXPECT_TRUE(ini.ReadBool("interface", "ShowBtnsPanel", false));
  EXPECT_EQ(ini.ReadInteger("interface", "dpiScreen", 0), 150);
  EXPECT_EQ(ini.ReadInteger("interface", "tv3_Files.Tag", 0), 1);
  EXPECT_EQ(ini.ReadInteger("interface", "tv1_Files.Tag", -1), 0);
  EXPECT_EQ(ini.ReadString("ProjectsList", "0", ""), Projects() + "/first.alw");

  // The next start reads them back.
  ASSERT_TRUE(InitAppConsts());
  ResetSettingsGlobals();
  TFormMain& f = MakeForm();
  EXPECT_EQ(dpiScreen, 150);
  EXPECT_TRUE(AutoOpenLastProject);
  EXPECT_EQ(f.FramingTab()->tv3_Files->Tag(), 1);
  EXPECT_TRUE(f.ActionToolBar1->isVisibleTo(&f));
  EXPECT_EQ(RecentProjects.value(0), Projects() + "/first.alw");
}

// A settings file that is there but cannot be read (a named pipe, a file too
// large to be one, a file nobody may read): the start does not wait on it and
// the window starts with the settings a first start has. Once the window is
// up it says, once, why the file was not read and that this session's
// settings will not be saved; at the end nothing is written over the file.
TEST_F(MainWindowTest, ASettingsFileThatCannotBeReadIsNamedOnceAndLeftInPlace) {
  constexpr int kPatience = 5000;
  const QString ini = IniFile();
  const QString folder = QFileInfo(ini).path();
  ASSERT_TRUE(QDir().mkpath(folder));
  // What a readable file would have set.
  const QByteArray settings = "[interface]\r\ndpiScreen=150\r\nShowBtnsPanel=1\r\n[ProjectsList]\r\n0=/tmp/a.alw\r\n";
  enum class TKind { Pipe, Large, Unreadable };
  const struct {
    const char* what;
    TKind kind;
    QString reason;
  } rows[] = {
      {"named pipe", TKind::Pipe, NotRegularFileReason()},
      {"over 16 MB", TKind::Large, SystemReasonText(EFBIG)},
      {"no read permission", TKind::Unreadable, SystemReasonText(EACCES)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    ui->messages.clear();
    ResetSettingsGlobals();
    std::optional<albumora::test::TIdleFifo> fifo;
    if (r.kind == TKind::Pipe) {
      fifo.emplace(ini, kPatience);
      ASSERT_TRUE(fifo->Made());
    } else {
      ASSERT_TRUE(albumora::test::WriteFileBytes(ini, settings));
      if (r.kind == TKind::Large) {
        ASSERT_TRUE(QFile::resize(ini, 17 * 1024 * 1024));
      }
      if (r.kind == TKind::Unreadable) {
        ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::WriteOwner));
      }
    }
    const auto cleanUp = qScopeGuard([&] {
      fifo.reset();  // takes the pipe with it
      QFile::remove(ini);
    });
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &before), 0);
    {
      // Root reads a file whatever its mode: here the file's bits count.
      std::optional<albumora::test::TPermissionsApply> permissions;
      if (r.kind == TKind::Unreadable) permissions.emplace();
      QElapsedTimer timer;
      timer.start();
      ASSERT_TRUE(InitAppConsts());
      TFormMain& f = MakeForm();
      EXPECT_LT(timer.elapsed(), kPatience);
      EXPECT_FALSE(f.TerminateRequested());
      // Nothing is said before the window is there.
      EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
      f.show();
      QCoreApplication::processEvents();
      ASSERT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
      EXPECT_EQ(ui->messages[0].text.toStdString(), MsgSettingsNotRead.arg(ini, r.reason).toStdString());
      EXPECT_EQ(ui->messages[0].caption, MsgAttention);
      EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Warning);
      EXPECT_EQ(dpiScreen, 200);
      EXPECT_EQ(dpiPrint, 300);
      EXPECT_FALSE(AutoOpenLastProject);
      EXPECT_FALSE(f.ActionToolBar1->isVisibleTo(&f));
      EXPECT_TRUE(RecentProjects.isEmpty());
      EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
      // Once: the window shown again says nothing more.
      f.hide();
      f.show();
      QCoreApplication::processEvents();

      // The end of the program writes the settings and the recent list.
      dpiScreen = 150;
      RecentProjects << QStringLiteral("/tmp/b.alw");
      timer.restart();
      ASSERT_TRUE(f.close());
      DestroyForm();
      FinalizeAppConsts();
      EXPECT_LT(timer.elapsed(), kPatience);
      EXPECT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
    }
    // Left as it was, and nothing beside it.
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(ini).constData(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    if (r.kind != TKind::Pipe) {
      EXPECT_TRUE(albumora::test::ReadFileBytes(ini).startsWith(settings));
    }
    EXPECT_EQ(QDir(folder).entryList({QFileInfo(ini).fileName() + "*"}, QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QFileInfo(ini).fileName()});
  }
}

}  // namespace
}  // namespace mwtest
