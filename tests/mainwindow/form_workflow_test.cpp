// The project commands driven through the window: new, save, close and reopen
// from the recent menu and the welcome panel, open failures, the save paths
// that fail, save as, the preview stored with the project, and the template's
// places a save stores as opening gives them.
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

#include "core/base/atomicfile.h"
#include "core/base/numeric.h"
#include "core/base/sysreason.h"
#include "core/frames/template_writer.h"
#include "tests/core/base/hidden_name.h"
#include "tests/core/document/project_file_builder.h"
#include "tests/mainwindow/bar_recorder.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

// What a reopened project must show again.
struct TSnapshot {
  QString name;
  QStringList teachers, pupils;
  bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snapshot() {
  return {CurrentProject->name(), MainWindowTest::Captions(FormMain->ProjectTab()->tv1_Files, 0),
          MainWindowTest::Captions(FormMain->ProjectTab()->tv1_Files, 1)};
}

TEST_F(MainWindowTest, ProjectRoundTripThroughSaveCloseAndBothReopenPaths) {
  TFormMain& f = MakeForm();
  const QString file = Projects() + "/class.alw";
  NewProject(file);
  EXPECT_EQ(CurrentProject->name(), QStringLiteral("Новый проект"));
  EXPECT_EQ(CurrentProject->FileMaket(), QStringLiteral("default.alm"));
  EXPECT_EQ(CurrentProject->DefFileFrame1(), QStringLiteral("default.alf"));
  EXPECT_TRUE(f.PCMainWizard->isVisibleTo(&f));
  EXPECT_EQ(f.windowTitle(), file + " - " + AppTitle);
  AddPerson(1, "Аня");
  AddPerson(0, "Мария Ивановна");
  AddPerson(1, "Борис");
  AddPerson(1, "Вера");
  AddPerson(0, "Пётр Петрович");
  f.ProjectTab()->EProjectName->setText("11 Б");
  f.ProjectTab()->EProjectNameChange();
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
  const TSnapshot before = Snapshot();
  EXPECT_EQ(before.teachers, (QStringList{"Мария Ивановна", "Пётр Петрович"}));
  EXPECT_EQ(before.pupils, (QStringList{"Аня", "Борис", "Вера"}));

  f.aSaveProject->trigger();
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  EXPECT_FALSE(CurrentProject->Changed());
  EXPECT_FALSE(CurrentProject->PreView.Empty());
  f.Action2->trigger();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
  EXPECT_EQ(f.windowTitle(), MsgVignettes);
  ASSERT_EQ(RecentProjects.value(0), file);

  // Reopened from the recent menu.
  ASSERT_FALSE(f.RecentActions.isEmpty());
  QPointer<QAction> chosen = f.RecentActions[0];
  chosen->trigger();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(Snapshot(), (TSnapshot{"11 Б", before.teachers, before.pupils}));
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
  EXPECT_FALSE(CurrentProject->Changed());
  f.Action2->trigger();

  // Reopened from the welcome panel's thumbnail.
  ASSERT_EQ(f.pnlWelcome->lvLastProjects->count(), 1);
  EXPECT_EQ(f.pnlWelcome->lvLastProjects->item(0)->text(), file);
  f.pnlWelcome->lvLastProjects->item(0)->setSelected(true);
  f.pnlWelcome->lvLastProjectsDblClick();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(Snapshot(), (TSnapshot{"11 Б", before.teachers, before.pupils}));
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
}

TEST_F(MainWindowTest, ChoosingARecentProjectDoesNotFreeTheRunningAction) {
  TFormMain& f = MakeForm();
  const QString a = Projects() + "/a.alw", b = Projects() + "/b.alw";
  for (const QString& file : {a, b}) {
    TalbProject prj(file);
    ASSERT_TRUE(prj.Save());
  }
  RecentProjects = QStringList{a, Projects() + "/gone.alw", b};
  f.UpdatePrjList();
  ASSERT_EQ(f.RecentActions.size(), 3);

  // The running action survives its own command (which rebuilds the menu).
  QPointer<QAction> running = f.RecentActions[2];
  running->trigger();
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(CurrentProject->FileName(), b);
  EXPECT_EQ(RecentProjects.value(0), b);
  EXPECT_FALSE(running.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(running.isNull());

  // A missing file: its message, and it leaves the list and the menu; the
  // tags of the rest follow their entries.
  const int gone = RecentProjects.indexOf(Projects() + "/gone.alw");
  ASSERT_GE(gone, 0);
  ui->messages.clear();
  f.RecentActions[gone]->trigger();
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, FormatMsg(MsgFileNotFound, Projects() + "/gone.alw"));
  EXPECT_EQ(RecentProjects, (QStringList{b, a}));
  ASSERT_EQ(f.RecentActions.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(f.RecentActions[i]->data().toInt(), i);
    EXPECT_EQ(f.RecentActions[i]->text(), RecentProjects[i]);
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Another program saving a recent project renames its new file over the
// name, which a file system in user space may tell missing for a moment.
// Chosen from the recent list in that moment, the project opens and keeps its
// place there; only a name missing look after look is not found, and leaves.
TEST_F(MainWindowTest, ARecentProjectAnotherProgramIsSavingOverOpensAndKeepsItsPlace) {
  TFormMain& f = MakeForm();
  const QString file = Projects() + "/class.alw";
  const struct {
    const char* what;
    int missedLooks;  // -1: the name never comes back
    bool opens;
  } rows[] = {
      {"missing look after look", -1, false},
      {"missing for a moment", 3, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    {
      TalbProject prj(file);
      prj.SetName(QStringLiteral("Класс"));
      ASSERT_TRUE(prj.Save());
    }
    RecentProjects = QStringList{file};
    f.UpdatePrjList();
    ASSERT_EQ(f.RecentActions.size(), 1);
    albumora::test::THiddenName hidden(file, true);
    ASSERT_TRUE(hidden.Hide(r.missedLooks));
    ui->messages.clear();
    f.RecentActions[0]->trigger();
    if (r.opens) {
      EXPECT_EQ(MessageTexts(), QStringList());
      ASSERT_NE(CurrentProject, nullptr);
      EXPECT_EQ(CurrentProject->name(), QStringLiteral("Класс"));
      EXPECT_EQ(RecentProjects, QStringList{file});
    } else {
      EXPECT_EQ(MessageTexts(), QStringList{FormatMsg(MsgFileNotFound, file)});
      EXPECT_EQ(CurrentProject, nullptr);
      EXPECT_EQ(RecentProjects, QStringList());
    }
    QFile::remove(file + ".aside");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(MainWindowTest, UnreadableAndForeignFilesAreRefusedAndNothingIsBoundToThem) {
  const QString good = Projects() + "/good.alw";
  {
    TalbProject prj(good);
    prj.SetName("Целый");
    ASSERT_GE(prj.AddPhoto(albumora::test::TestDataPath("portrait.jpg"), 1), 0);
    ASSERT_TRUE(prj.Save());
  }
  QFile in(good);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  in.close();
  struct Row {
    const char* name;
    QByteArray content;
  };
  const Row rows[] = {
      {"cut in half", bytes.left(bytes.size() / 2)},
      {"a text file", QByteArray("just some text\nnot a project\n")},
      {"a picture", QByteArray("\xFF\xD8\xFF\xE0 not really", 14)},
  };
  TFormMain& f = MakeForm();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString path = Projects() + "/bad_" + QString::number(&r - rows) + ".alw";
    catfix::WriteBytes(path, r.content);
    ui->messages.clear();
    f.OpenProject(path);
    EXPECT_EQ(CurrentProject, nullptr);
    ASSERT_EQ(ui->messages.size(), 1u) << MessageTexts().join("|").toStdString();
    EXPECT_EQ(ui->messages[0].caption, MsgError);
    EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(f.PCMainWizard->updatesEnabled());
  }
  // A missing file names itself.
  ui->messages.clear();
  f.OpenProject(Projects() + "/missing.alw");
  EXPECT_EQ(MessageTexts(), QStringList{FormatMsg(MsgFileNotFound, Projects() + "/missing.alw")});
  EXPECT_EQ(CurrentProject, nullptr);
}

// Notes, with each message, what the status bar and the progress box show
// behind it.
class TOpenProbe : public TRecordingUiServices {
 public:
  struct TSeen {
    QString status;
    bool progressBox;
  };
  int MessageBox(const QString& text, const QString& caption, int buttons, TMsgIcon icon,
                 int defaultButton) override {
    seen.push_back({form->StatusText->text(), box->isVisible()});
    return TRecordingUiServices::MessageBox(text, caption, buttons, icon, defaultButton);
  }
  TFormMain* form = nullptr;
  TFormMessage* box = nullptr;
  std::vector<TSeen> seen;
};

// A recent project that cannot be opened: "not found" only for a name that is
// not there (it then leaves the list); a file that is there but out of reach,
// or no file, is refused by the project's open with the system's reason and
// keeps its place. Neither message has a loading status or progress box
// behind it, nor do they stay after it.
TEST_F(MainWindowTest, ARecentProjectThatCannotBeOpenedSaysWhyAndLeavesTheListOnlyWhenGone) {
  const QString dir = Projects();
  const QString locked = dir + "/locked";
  ASSERT_TRUE(QDir().mkpath(locked));
  {
    TalbProject prj(locked + "/class.alw");
    ASSERT_TRUE(prj.Save());
  }
  ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0600), 0);  // read, never entered
  const auto restore = qScopeGuard([&] { ::chmod(QFile::encodeName(locked).constData(), 0700); });
  auto link = [](const QString& target, const QString& name) {
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
  };
  auto fifo = [](const QString& name) { ASSERT_EQ(::mkfifo(QFile::encodeName(name).constData(), 0600), 0); };
  const QString notFound = MsgFileNotFound;
  const QString refused = MsgProjectNotOpened + u'\r';
  struct Row {
    const char* what;
    QString name;
    std::function<void(const QString&)> make;
    QString message;  // %s is the name
    bool kept;        // in the recent list
  };
  const Row rows[] = {
      {"a missing name", dir + "/missing.alw", [](const QString&) {}, notFound, false},
      {"a link to a missing name", dir + "/dangling.alw", [&](const QString& n) { link(dir + "/nowhere.alw", n); },
       notFound, false},
      {"a named pipe", dir + "/pipe.alw", fifo, refused + NotRegularFileReason(), true},
      {"a link to a named pipe", dir + "/to_pipe.alw",
       [&](const QString& n) {
         fifo(dir + "/pipe2.alw");
         link(dir + "/pipe2.alw", n);
       },
       refused + NotRegularFileReason(), true},
      {"a loop of links", dir + "/loop.alw",
       [&](const QString& n) {
         link(dir + "/loop2.alw", n);
         link(n, dir + "/loop2.alw");
       },
       refused + SystemReasonText(ELOOP), true},
      {"in a folder that may not be entered", locked + "/class.alw", [](const QString&) {},
       refused + SystemReasonText(EACCES), true},
      {"an old ini project of too many sections", dir + "/wide.prj",
       [](const QString& n) {
         QByteArray text = "[Project]\n";
         for (int i = 0; i < 4096; ++i) text += "[S" + QByteArray::number(i) + "]\n";
         catfix::WriteBytes(n, text);
       },
       refused + "В файле больше 4096 разделов", true},
  };
  TFormMain& f = MakeForm();
  TFormMessage box(&f);
  f.show();
  TOpenProbe probe;
  probe.form = &f;
  probe.box = &box;
  SetUi(&probe);
  const auto backToRecorder = qScopeGuard([&] { SetUi(&*ui); });
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.make(r.name);
    const QString before = dir + "/before.alw", after = dir + "/after.alw";
    RecentProjects = QStringList{before, r.name, after};
    f.UpdatePrjList();
    probe.messages.clear();
    probe.seen.clear();
    {
      const albumora::test::TPermissionsApply permissions;
      f.RecentActions[1]->trigger();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(CurrentProject, nullptr);
    ASSERT_EQ(probe.messages.size(), 1u);
    EXPECT_EQ(probe.messages[0].text.toStdString(), FormatMsg(r.message, r.name).toStdString());
    EXPECT_EQ(probe.messages[0].caption, MsgError);
    EXPECT_EQ(RecentProjects.join(u'|').toStdString(),
              (r.kept ? QStringList{before, r.name, after} : QStringList{before, after}).join(u'|').toStdString());
    EXPECT_EQ(f.RecentActions.size(), RecentProjects.size());
    // Nothing says the project is loading, behind the message or after it.
    ASSERT_EQ(probe.seen.size(), 1u);
    EXPECT_EQ(probe.seen[0].status.toStdString(), "");
    EXPECT_FALSE(probe.seen[0].progressBox);
    EXPECT_EQ(f.StatusText->text().toStdString(), "");
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
  }
}

TEST_F(MainWindowTest, EverySavePathReportsAFailedSaveAndKeepsTheProject) {
  struct Row {
    const char* name;
    std::function<void(TFormMain&)> command;
    bool windowStays;
  };
  const QString other = Projects() + "/other.alw";
  {
    TalbProject prj(other);
    ASSERT_TRUE(prj.Save());
  }
  const Row rows[] = {
      {"Ctrl+S", [](TFormMain& f) { f.aSaveProject->trigger(); }, true},
      {"close project", [](TFormMain& f) { f.Action2->trigger(); }, true},
      {"new project", [](TFormMain& f) { f.aNewProject->trigger(); }, true},
      {"open project", [&other](TFormMain& f) { f.OpenProject(other); }, true},
      {"exit", [](TFormMain& f) { f.aExit->trigger(); }, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TFormMain& f = MakeForm();
    f.show();
    const QString file = Projects() + "/keep_" + QString::number(&r - rows) + ".alw";
    NewProject(file);
    AddPerson(1, "Аня");
    TalbProject* before = CurrentProject;
    ui->messages.clear();
    ui->answers = {mbYes};  // the save question, where one is asked
    InjectAtomicWriteFailures(1);
    r.command(f);
    InjectAtomicWriteFailures(0);
    // The fixed text, then the reason of the failed write.
    EXPECT_TRUE(MessageTexts().contains(MsgCannotSaveProject + u'\r' + SystemReasonText(ENOSPC)))
        << MessageTexts().join("|").toStdString();
    EXPECT_EQ(CurrentProject, before);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_TRUE(CurrentProject->Changed());
    EXPECT_EQ(CurrentProject->FileName(), file);
    EXPECT_EQ(CurrentProject->FileList().Count(), 1);
    EXPECT_EQ(f.isVisible(), r.windowStays);
    EXPECT_TRUE(f.PCMainWizard->isVisibleTo(&f));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    DestroyForm();
  }
}

TEST_F(MainWindowTest, SaveAsAsksBeforeReplacingAndKeepsTheOldNameWhenItFails) {
  TFormMain& f = MakeForm();
  const QString file = Projects() + "/mine.alw", taken = Projects() + "/taken.alw";
  NewProject(file);
  AddPerson(1, "Аня");
  catfix::WriteBytes(taken, "someone else's file");

  // No shows the dialog again; Cancel ends without saving.
  ui->fileNames = {taken, taken};
  ui->answers = {mbNo, mbCancel};
  ui->dialogs.clear();
  f.aSaveAsProject->trigger();
  EXPECT_EQ(ui->dialogs.size(), 2u);
  EXPECT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(catfix::ReadBytes(taken), QByteArray("someone else's file"));
  EXPECT_EQ(CurrentProject->FileName(), file);

  // A failed write: the message, the old name, the old caption, no recent entry.
  const QString title = f.windowTitle();
  ui->messages.clear();
  ui->fileNames = {taken};
  ui->answers = {mbYes};
  InjectAtomicWriteFailures(1);
  f.aSaveAsProject->trigger();
  InjectAtomicWriteFailures(0);
  EXPECT_TRUE(MessageTexts().contains(MsgCannotSaveProject + u'\r' + SystemReasonText(ENOSPC)));
  EXPECT_EQ(CurrentProject->FileName(), file);
  EXPECT_EQ(f.windowTitle(), title);
  EXPECT_FALSE(RecentProjects.contains(taken));
  EXPECT_EQ(catfix::ReadBytes(taken), QByteArray("someone else's file"));

  // Yes replaces it; a name typed without extension gets ".alw".
  ui->messages.clear();
  ui->fileNames = {Projects() + "/renamed"};
  f.aSaveAsProject->trigger();
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  EXPECT_EQ(CurrentProject->FileName(), Projects() + "/renamed.alw");
  EXPECT_TRUE(QFileInfo::exists(Projects() + "/renamed.alw"));
  EXPECT_EQ(f.windowTitle(), Projects() + "/renamed.alw - " + AppTitle);
  EXPECT_TRUE(RecentProjects.contains(Projects() + "/renamed.alw"));
}

TEST_F(MainWindowTest, NewProjectOverAnExistingFileAsksAgainAndCancelLeavesNoProject) {
  TFormMain& f = MakeForm();
  const QString taken = Projects() + "/taken.alw";
  catfix::WriteBytes(taken, "x");
  ui->fileNames = {taken};  // then the dialog is cancelled
  ui->answers = {mbNo};
  f.aNewProject->trigger();
  EXPECT_EQ(ui->dialogs.size(), 2u);
  EXPECT_EQ(MessageTexts(), QStringList{MsgProjectExists});
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_TRUE(f.pnlWelcome->isVisibleTo(&f));
  EXPECT_EQ(catfix::ReadBytes(taken), QByteArray("x"));
}

TEST_F(MainWindowTest, PreviewIsThreeHundredPixelsOnItsLongerSide) {
  TFormMain& f = MakeForm();
  NewProject(Projects() + "/p.alw");
  // The page the canvas shows, when it can be built: A4 across.
  CurrentProject->GroundDrawStyle = 4;
  CurrentProject->GroundColor = 0x996633;  // Windows order: blue 0x99, green 0x66, red 0x33
  CurrentProject->SetGlobalChanges();
  f.MakePreview();
  const int pageW = std::max(CurrentProject->PageWidth(), CurrentProject->PageHeight());
  const int pageH = std::min(CurrentProject->PageWidth(), CurrentProject->PageHeight());
  const bool across = CurrentProject->PageWidth() > CurrentProject->PageHeight();
  EXPECT_EQ(CurrentProject->PreView.Width(), across ? 300 : Round(pageH * 300.0 / pageW));
  EXPECT_EQ(CurrentProject->PreView.Height(), across ? Round(pageH * 300.0 / pageW) : 300);
  EXPECT_EQ(CurrentProject->PreView.Pixel(CurrentProject->PreView.Width() / 2, 20), 0xFF336699u);

  // A page that cannot be built (a person whose photo does not decode)
  // leaves the template's preview, or else a picture that says so.
  const int i = AddPerson(1, "Аня");
  CurrentProject->FileList().Get(i)->JPEGBuf = QByteArray("not a photo");
  struct Row {
    int w, h;
    int pw, ph;
  };
  for (const Row& r : {Row{400, 300, 300, 225}, Row{300, 400, 225, 300}, Row{0, 0, 300, 300}}) {
    SCOPED_TRACE(r.w);
    f.LayoutChoiceTab()->IPreMaket->Bitmap.SetSize(r.w, r.h);
    f.LayoutChoiceTab()->IPreMaket->Bitmap.Clear(0xFF336699);
    f.Context().EditViewReady = false;
    CurrentProject->SetGlobalChanges();
    f.MakePreview();
    EXPECT_EQ(CurrentProject->PreView.Width(), r.pw);
    EXPECT_EQ(CurrentProject->PreView.Height(), r.ph);
    if (r.w > 0) {
      EXPECT_EQ(CurrentProject->PreView.Pixel(r.pw / 2, r.ph / 2), 0xFF336699u);
    }
  }
  // Without a page the preview says so: white with dark text in its middle.
  const TBitmap32& p = CurrentProject->PreView;
  EXPECT_EQ(p.Pixel(2, 2), 0xFFFFFFFFu);
  bool dark = false;
  for (int x = 60; x < 240 && !dark; ++x)
    if ((p.Pixel(x, 150) & 0xFF) < 128) dark = true;
  EXPECT_TRUE(dark);
}

// A template that places teachers on a row, pupils on a row below and one
// pupil on its own: the persons' positions and the one-for-all pupil come from
// it. A project saved after persons came or went holds what opening it gives
// them, so it opens and saves to the same bytes.
TEST_F(MainWindowTest, AProjectWhosePersonsCameOrWentOpensAndSavesToTheSameBytes) {
  TAlboMaket m;
  m.Name = QStringLiteral("Класс");
  auto track = [&m](double y, uint8_t level, TCurveKind kind) {
    TPline knots(2);
    knots.AddVertex({-0.8, y});
    knots.AddVertex({0.8, y});
    m.AddTrack(std::move(knots));
    m.Track.back().SetLevel(level);
    m.Track.back().SetKind(kind);
  };
  track(0.7, 0, TCurveKind::ckSimple);
  track(0.0, 1, TCurveKind::ckSimple);
  track(-0.7, 1, TCurveKind::ckOneForAll);
  m.Icon_Small.SetSize(MaketIconWidth, MaketIconHeight);
  // Listed first, it is the template of a new project.
  ASSERT_TRUE(WriteMaketFile(CommonAdditions() + "/class.alm", m, 2));
  TFormMain& f = MakeForm();
  const QString file = Projects() + "/class.alw";
  NewProject(file);
  ASSERT_EQ(CurrentProject->FileMaket(), QStringLiteral("class.alm"));
  TProjectTab& tab = *f.ProjectTab();
  auto select = [&](int i) {
    QTreeWidgetItem* node = f.Trees().NodeOfPerson(tab.tv1_Files, i);
    ASSERT_NE(node, nullptr);
    tab.tv1_Files->Select(node);
  };
  const QString photo = albumora::test::TestDataPath(QStringLiteral("portrait.jpg"));
  const struct {
    const char* name;
    std::function<void()> edit;
  } rows[] = {
      {"teachers and pupils imported",
       [&] {
         tab.AddPhotoFiles({photo, photo}, 0);
         tab.AddPhotoFiles({photo, photo, photo, photo}, 1);
       }},
      {"a teacher deleted",
       [&] {
         select(0);
         tab.sb2DeletePhoto->click();
       }},
      {"a pupil moved up",
       [&] {
         select(3);
         tab.sb2MoveUp->click();
       }},
      {"a pupil imported",
       [&] { tab.AddPhotoFiles({photo}, 1); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ui->answers = {mbYes};  // a deletion is confirmed
    r.edit();
    ui->answers.clear();
    ASSERT_TRUE(CurrentProject->Changed());
    f.aSaveProject->trigger();
    ASSERT_FALSE(CurrentProject->Changed());
    EXPECT_GE(CurrentProject->O2A_Index, 0);
    const QByteArray saved = albumora::test::ReadFileBytes(file);
    f.OpenProject(file);
    ASSERT_NE(CurrentProject, nullptr);
    f.aSaveProject->trigger();
    EXPECT_TRUE(albumora::test::ReadFileBytes(file) == saved);
  }
  EXPECT_EQ(CurrentProject->FileList().Count(), 6);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
}

TEST_F(MainWindowTest, OpeningAProjectAppliesTheProgramResolutions) {
  const QString file = Projects() + "/dpi.alw";
  {
    TalbProject prj(file);
    prj.SetDPI(100);
    prj.SetPrnDPI(600);
    ASSERT_TRUE(prj.Save());
  }
  dpiScreen = 150;
  dpiPrint = 450;
  TFormMain& f = MakeForm();
  f.OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(CurrentProject->DPI(), 150);
  EXPECT_EQ(CurrentProject->PrnDPI(), 450);
  EXPECT_EQ(f.PrintTab()->sePrnDPI->value(), 450);
}

// What the window keeps for a person only to show it (the tree's icons) is
// shared by every person with nothing of its own to show: a project of very
// many tiny persons without photos opens in the window, its trees filled,
// within a fixed margin over its own size. Measured in a process of its own.
TEST_F(MainWindowTest, ManyTinyPersonsOpenInTheWindowWithinAFixedMarginOverTheirFile) {
  constexpr int kPersons = 100000;
#if defined(__SANITIZE_ADDRESS__)
  // Every small allocation carries the sanitizer's redzones and shadow: the
  // tree nodes alone take about twice what they take in the program.
  constexpr qint64 kMarginMb = 400;
#else
  constexpr qint64 kMarginMb = 200;
#endif
  const QString path = Projects() + "/many.alw";
  qint64 size = 0;
  {
    albumora::test::TProjectImage img;
    img.Persons.assign(kPersons, albumora::test::TPersonRec());
    const QByteArray bytes = albumora::test::BuildProjectFile(img);
    size = bytes.size();
    ASSERT_TRUE(albumora::test::WriteFileBytes(path, bytes));
  }
  QProcess proc;
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.start(QStringLiteral(ALBUMORA_OPEN_IN_WINDOW_PATH), {path});
  ASSERT_TRUE(proc.waitForStarted(10000));
  if (!proc.waitForFinished(120000)) {
    proc.kill();
    proc.waitForFinished();
    FAIL() << "the open did not end within two minutes";
  }
  ASSERT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  const QStringList out = QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  ASSERT_GE(out.size(), 2);
  EXPECT_EQ(out[1], QString::number(kPersons));
  EXPECT_EQ(out.mid(2).join(u'|').toStdString(), "");
  bool read = false;
  const qint64 peakMb = out[0].toLongLong(&read);
  ASSERT_TRUE(read) << out[0].toStdString();
  EXPECT_LT(peakMb, kMarginMb + size / (1024 * 1024)) << "file of " << size / (1024 * 1024) << " MB";
  std::printf("[ measured ] open in the window: %lld MB over %lld MB of file\n", static_cast<long long>(peakMb),
              static_cast<long long>(size / (1024 * 1024)));
}

// The open's progress box shows the percentage of the file read: it fills
// and stays full while the window takes the project, not emptied by the end
// of the read; the status bar's gauge is cleared when the open ends.
TEST_F(MainWindowTest, OpeningFillsTheProgressBoxWithoutGoingBack) {
  TFormMain& f = MakeForm();
  const QString file = Projects() + "/class.alw";
  NewProject(file);
  for (int i = 0; i < 7; ++i) AddPerson(1, QStringLiteral("Ученик %1").arg(i + 1));
  f.aSaveProject->trigger();
  f.Action2->trigger();
  ASSERT_EQ(CurrentProject, nullptr);
  f.show();
  TFormMessage box(&f);
  TBarRecorder bars(box.pbProgress, f.StatusGauge);
  f.OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_TRUE(ui->messages.empty()) << MessageTexts().join("|").toStdString();
  EXPECT_FALSE(box.isVisible());

  ASSERT_GE(bars.boxValues.size(), 2u);
  EXPECT_TRUE(std::is_sorted(bars.boxValues.begin(), bars.boxValues.end()))
      << ::testing::PrintToString(bars.boxValues);
  EXPECT_EQ(bars.boxValues.back(), 100);
  EXPECT_EQ(bars.boxScales, std::vector<int>(bars.boxValues.size(), 100));
  EXPECT_EQ(f.GaugePosition, 0);
}

}  // namespace
}  // namespace mwtest
