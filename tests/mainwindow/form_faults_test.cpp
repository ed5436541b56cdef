// Faults a new user ran into with the main window: what New does when the
// dialog is cancelled or names a folder that cannot take a project, messages
// hidden behind the splash, a photo saved without an extension, recent
// projects with "&" or gone missing, help that cannot be opened, a progress
// box that never painted, and Qt's own texts in English.

#include <QDialogButtonBox>
#include <QPushButton>
#include <QWindow>

#include "core/image/image_file.h"
#include "mainwindow/translations.h"
#include "tests/mainwindow/main_window_env.h"

using namespace mwtest;

TEST_F(MainWindowTest, NewThenCancelShowsTheWelcomePanelWhateverWasOpen) {
  struct Row {
    const char* name;
    bool projectBefore;
    int existsAnswer;  // 0: the name is new; else the answer to "exists"
  };
  const Row rows[] = {{"no project before, dialog cancelled", false, 0},
                      {"a project before, dialog cancelled", true, 0},
                      {"a project before, replace question cancelled", true, mbCancel}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFormMain& f = MakeForm();
    f.show();
    if (r.projectBefore) {
      NewProject(Projects() + "/before.alw");
      AddPerson(1, "Аня");
      CurrentProject->SetChanged(false);
      f.Context().EditViewReady = true;
    }
    ui->fileNames.clear();
    if (r.existsAnswer) {
      const QString taken = Projects() + "/taken.alw";
      catfix::WriteBytes(taken, "x");
      ui->fileNames = {taken};
      ui->answers = {r.existsAnswer};
    }
    f.aNewProject->trigger();
    EXPECT_EQ(CurrentProject, nullptr);
    EXPECT_TRUE(f.pnlWelcome->isVisible());
    EXPECT_FALSE(f.PCMainWizard->isVisible());
    EXPECT_FALSE(f.Context().EditViewReady);
    DestroyForm();
  }
}

TEST_F(MainWindowTest, NewProjectInAFolderThatCannotTakeItSaysWhyAndKeepsTheProjectsFolder) {
  TFormMain& f = MakeForm();
  const QString before = ProjectsDir;
  const QString nowhere = Root() + "/no such folder/class.alw";
  const QString notAFolder = Root() + "/plain-file";
  catfix::WriteBytes(notAFolder, "x");
  ui->fileNames = {nowhere, notAFolder + "/class.alw"};  // then the dialog is cancelled
  f.ANewProjectExecute();
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].text, FormatMsg("Невозможно создать проект в папке \"%s\".\r", Root() + "/no such folder") +
                                      "Папка не существует.");
  EXPECT_EQ(ui->messages[0].caption, MsgError);
  EXPECT_TRUE(ui->messages[1].text.endsWith("Это не папка."));
  EXPECT_EQ(ui->dialogs.size(), 3u);  // asked again after each refusal
  EXPECT_EQ(ProjectsDir, before);
  EXPECT_EQ(CurrentProject, nullptr);
}

class SplashMessageTest : public MainWindowTest {
 protected:
  bool WithCatalogue() const override { return false; }
};

// A recorder that notes whether the splash was on screen when asked.
class TSplashWatchingUi : public TRecordingUiServices {
 public:
  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon, int def) override {
    splashVisible.push_back(FormMain && FormMain->FormStart && FormMain->FormStart->isVisible());
    return TRecordingUiServices::MessageBox(text, caption, buttons, icon, def);
  }
  std::vector<bool> splashVisible;
};

TEST_F(SplashMessageTest, AStartUpMessageIsNeverHiddenBehindTheSplash) {
  TSplashWatchingUi watcher;
  IUiServices* previous = &Ui();
  SetUi(&watcher);
  TFormMain& f = MakeForm();
  SetUi(previous);
  EXPECT_TRUE(f.TerminateRequested());
  ASSERT_EQ(watcher.messages.size(), 1u);
  EXPECT_EQ(watcher.messages[0].text, MsgLoadFramesError);
  EXPECT_EQ(watcher.splashVisible, std::vector<bool>{false});
}

TEST_F(MainWindowTest, APhotoSavedWithoutAnExtensionGetsTheChosenType) {
  struct Row {
    int filter;
    const char* ext;
    QByteArray magic;  // how the written file begins
  };
  const Row rows[] = {{0, ".jpg", QByteArray("\xFF\xD8")}, {1, ".jpeg", QByteArray("\xFF\xD8")}, {2, ".bmp", "BM"}};
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/photos.alw");
  AddPerson(1, "Аня");
  f.ProjectTab()->tv1_Files->Select(f.ProjectTab()->tv1_Files->topLevelItem(1)->child(0));
  for (const Row& r : rows) {
    SCOPED_TRACE(r.ext);
    const QString base = Root() + "/photo" + QString::number(r.filter);
    ui->fileNames = {base};
    ui->filterIndexes = {r.filter};
    f.Trees().mi_SaveSrcToFileClick();
    EXPECT_TRUE(QFileInfo::exists(base + r.ext));
    EXPECT_FALSE(QFileInfo::exists(base));
    EXPECT_TRUE(catfix::ReadBytes(base + r.ext).startsWith(r.magic));
  }
  EXPECT_TRUE(ui->messages.empty());
}

TEST_F(MainWindowTest, RecentProjectsShowTheirAmpersandsAndAMissingOneLeavesTheWelcomePanel) {
  const QString withAmp = Projects() + "/Смирнов & Ко.alw";
  const QString doomed = Projects() + "/doomed.alw";
  for (const QString& file : {withAmp, doomed}) {
    TalbProject prj(file);
    prj.PreView = TBitmap32(30, 20);
    prj.PreView.Clear(0xFF336699);
    ASSERT_TRUE(prj.Save());
  }
  RecentProjects = {doomed, withAmp};
  TFormMain& f = MakeForm();
  f.show();
  ASSERT_EQ(f.RecentActions.size(), 2);
  EXPECT_EQ(f.RecentActions[1]->text(), QString(withAmp).replace("&", "&&"));
  EXPECT_EQ(f.RecentActions[1]->iconText(), withAmp);  // what the menu shows
  ASSERT_TRUE(f.pnlWelcome->isVisible());
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 2);

  // The file goes away while the panel shows it; the menu finds it missing.
  ASSERT_TRUE(QFile::remove(doomed));
  f.RecentActions[0]->trigger();
  EXPECT_EQ(RecentProjects, QStringList{withAmp});
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 1);
  EXPECT_EQ(f.pnlWelcome->lvLastProjects->item(0)->text(), withAmp);
}

TEST_F(MainWindowTest, HelpAndWebSiteThatCannotBeOpenedSaySo) {
  // The test platform has no desktop to open anything with.
  TFormMain& f = MakeForm();
  f.aHelpExecute();
  f.aWWWExecute();
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_TRUE(ui->messages[0].text.contains(".chm")) << ui->messages[0].text.toStdString();
  EXPECT_EQ(ui->messages[1].text, FormatMsg("Невозможно открыть \"%s\".", MakerWebSite));
  EXPECT_EQ(ui->messages[1].caption, MsgError);
}

TEST_F(MainWindowTest, TheProgressBoxIsOnScreenWhileTheWorkRuns) {
  TFormMain& f = MakeForm();
  f.show();
  TFormMessage box(&f);
  ShowProgressForm("Открытие проекта", "Загрузка проекта: ", true, 100, 10);
  // No event loop has run since: the box must already be there and painted.
  ASSERT_NE(box.windowHandle(), nullptr);
  EXPECT_TRUE(box.windowHandle()->isExposed());
  StepProgress();
  EXPECT_EQ(box.pbProgress->value(), 10);
  f.DrawGauge(55);
  EXPECT_EQ(box.pbProgress->value(), 55);
  CloseProgressForm();
  EXPECT_FALSE(box.isVisible());
}

TEST(Translations, QtStandardTextsAreRussian) {
  ASSERT_TRUE(InstallRussianTranslations(*QCoreApplication::instance()));
  QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
  EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
  EXPECT_EQ(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
  EXPECT_EQ(QLocale().toString(2.5), QStringLiteral("2,5"));
  QLocale::setDefault(QLocale::c());
}
