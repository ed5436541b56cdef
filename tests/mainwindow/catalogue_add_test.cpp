// The command that copies designer files into the user's Additions folder and
// adds them to the catalogue.

#include <gtest/gtest.h>

#include <QFile>

#include "core/base/atomicfile.h"
#include "core/base/paths.h"
#include "core/base/uiservices.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "tests/mainwindow/catalogue_fixtures.h"

using catfix::TDataDirs;

namespace {

// The window's side of the command, recorded.
struct TWindow {
  // ProjectOpen reports this flag, and CloseProject sets it to closeKeepsProject, so setting
  // closeKeepsProject to true models a close that the user called off (the project stays open).
  bool projectOpen = false;
  bool closeKeepsProject = false;
  // Counts how often the file dialog was opened. chosen is what that dialog returns; it stays
  // empty by default, which stands for a cancelled dialog.
  int chooseCalls = 0;
  QStringList chosen;
  // status and busy record every ShowStatus text and every SetBusy flag in the order the command
  // sends them.
  QStringList status;
  QList<bool> busy;

  // The lambdas capture this, so the TWindow must outlive the RunAddFilesCommand call that uses
  // the hooks. Every test here keeps it on the stack for that reason.
  TAddFilesHooks Hooks() {
    TAddFilesHooks h;
    h.ProjectOpen = [this] { return projectOpen; };
    h.CloseProject = [this] { projectOpen = closeKeepsProject; };
    h.ChooseFiles = [this] {
      ++chooseCalls;
      return chosen;
    };
    h.ShowStatus = [this](const QString& t) { status << t; };
    h.SetBusy = [this](bool b) { busy << b; };
    return h;
  }
};

// Lists the captions of the recorded messages in the order they were shown, so a test can check
// the sequence of dialogs across several runs.
QStringList Captions(const TRecordingUiServices& ui) {
  QStringList out;
  for (const auto& m : ui.messages) out << m.caption;
  return out;
}

}  // namespace

TEST(CatalogueAdd, NewFilesAreCopiedAndAppended) {
  TDataDirs dirs;
  catfix::WriteMaket(dirs.CommonAdd(), "m.alm", "M");
  catfix::WriteFrame(dirs.CommonAdd(), "z.alf", "Z");
  TFrameCatalogue c;
  c.LoadShablons();

  TScopedUiRecorder ui;
  TWindow w;
  // "a" names sort before the catalogued ones: appending puts them last all the same.
  w.chosen = {catfix::WriteFrame(dirs.Outside(), "a.alf", "New frame"),
              catfix::WriteMaket(dirs.Outside(), "a.alm", "New page")};
  // The result holds bare file names, not paths, in the order the files were chosen.
  const QStringList copied = RunAddFilesCommand(c, w.Hooks());

  EXPECT_EQ(copied, QStringList({"a.alf", "a.alm"}));
  EXPECT_EQ(catfix::ReadBytes(JoinPath(dirs.UserAdd(), "a.alf")), catfix::ReadBytes(w.chosen[0]));
  EXPECT_EQ(catfix::ReadBytes(JoinPath(dirs.UserAdd(), "a.alm")), catfix::ReadBytes(w.chosen[1]));
  EXPECT_EQ(c.AllFrames(), QStringList({"z.alf", "a.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"Z", "New frame"}));
  EXPECT_EQ(c.AllMakets(), QStringList({"m.alm", "a.alm"}));
  // After the append, bmpLFrameSlave is expected to hold two entries, as many as AllFrames lists.
  EXPECT_EQ(c.bmpLFrameSlave().size(), 2u);
  // One "загрузка <name>" status is shown per file, then an empty string clears the status bar.
  EXPECT_EQ(w.status, QStringList({"загрузка a.alf", "загрузка a.alm", ""}));
  EXPECT_EQ(w.busy, QList<bool>({true, false}));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, MsgAdditionsAdded);
  EXPECT_EQ(ui->messages[0].caption, "Добавление рамок и макетов ");
  // Nothing was overwritten, so the flag that forces a rebuild stays unset.
  EXPECT_FALSE(c.CatalogueFileReplaced);
}

TEST(CatalogueAdd, FilesThatCannotBeReadAreNamedAndNotClaimedAdded) {
  const struct {
    const char* what;
    bool withGood;  // a readable frame chosen beside the damaged files
  } cases[] = {{"only damaged files", false}, {"damaged beside a good one", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TDataDirs dirs;
    catfix::WriteFrame(dirs.CommonAdd(), "z.alf", "Z");
    TFrameCatalogue c2;
    c2.LoadShablons();
    TScopedUiRecorder ui;
    TWindow w;
    const QString broken = JoinPath(dirs.Outside(), "broken.alf");
    const QString noTemplate = JoinPath(dirs.Outside(), "empty.alm");
    // broken holds 400 bytes of 0x01 and is no valid frame; noTemplate is an empty .alm file. Both
    // are refused after copying.
    catfix::WriteBytes(broken, QByteArray(400, '\x01'));
    catfix::WriteBytes(noTemplate, QByteArray());
    w.chosen = {broken, noTemplate};
    if (c.withGood) w.chosen << catfix::WriteFrame(dirs.Outside(), "good.alf", "Good");
    const QStringList added = RunAddFilesCommand(c2, w.Hooks());

    // Only the readable file is reported; with no readable file the result is empty.
    EXPECT_EQ(added, c.withGood ? QStringList{"good.alf"} : QStringList());
    EXPECT_EQ(c2.AllFrames(), c.withGood ? QStringList({"z.alf", "good.alf"}) : QStringList{"z.alf"});
    ASSERT_EQ(ui->messages.size(), 1u);
    const QString text = ui->messages[0].text;
    // The summary begins with MsgAdditionsAdded only if something was added. The refused names
    // follow MsgAdditionsNotRead, each after a \r, in the order they were chosen.
    EXPECT_EQ(text.startsWith(MsgAdditionsAdded), c.withGood) << text.toStdString();
    EXPECT_TRUE(text.contains(MsgAdditionsNotRead + "\rbroken.alf\rempty.alm")) << text.toStdString();
    EXPECT_FALSE(text.contains("good.alf"));
    EXPECT_EQ(ui->messages[0].caption, CaptionAddError);
    // The refused copies do not stay to be refused at every start.
    EXPECT_FALSE(QFile::exists(JoinPath(dirs.UserAdd(), "broken.alf")));
    EXPECT_FALSE(QFile::exists(JoinPath(dirs.UserAdd(), "empty.alm")));
  }
}

TEST(CatalogueAdd, OverwriteIsAskedAndOnceAgreedEveryAdditionRebuilds) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.UserAdd(), "u.alf", "Old");
  catfix::WriteFrame(dirs.UserAdd(), "w.alf", "W");
  TFrameCatalogue c;
  c.LoadShablons();
  TScopedUiRecorder ui;
  TWindow w;
  // The upper-case name clashes with the user's existing lower-case u.alf, so the clash must be
  // found without regard to case.
  w.chosen = {catfix::WriteFrame(dirs.Outside(), "U.ALF", "New")};

  // No: nothing is copied and nothing is reported as added.
  ui->answers = {mbNo};
  // Answering mbNo to the overwrite question returns an empty list, leaves the catalogue untouched
  // and keeps CatalogueFileReplaced false.
  EXPECT_TRUE(RunAddFilesCommand(c, w.Hooks()).isEmpty());
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, "Файл U.ALF с таким именем уже существует. Заменить его?");
  EXPECT_EQ(ui->messages[0].caption, "Ошибка добавления");
  EXPECT_EQ(ui->messages[0].buttons, mbYes | mbNo);
  EXPECT_EQ(ui->messages[0].icon, TMsgIcon::None);
  EXPECT_FALSE(c.CatalogueFileReplaced);
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"Old", "W"}));

  // Yes: the user's file (found whatever its case) is replaced, the catalogue rebuilt.
  ui->messages.clear();
  ui->answers = {mbYes};
  // The name returned is the existing lower-case one, because the copy keeps the name already in
  // the folder.
  EXPECT_EQ(RunAddFilesCommand(c, w.Hooks()), QStringList({"u.alf"}));
  EXPECT_TRUE(c.CatalogueFileReplaced);
  EXPECT_EQ(catfix::ReadBytes(JoinPath(dirs.UserAdd(), "u.alf")), catfix::ReadBytes(w.chosen[0]));
  EXPECT_FALSE(QFile::exists(JoinPath(dirs.UserAdd(), "U.ALF")));
  EXPECT_EQ(c.AllFrames(), QStringList({"u.alf", "w.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"New", "W"}));
  // The overwrite question comes first, then the summary that follows the copy.
  EXPECT_EQ(Captions(*ui), QStringList({"Ошибка добавления", "Добавление рамок и макетов "}));

  // A later file that is new is not appended but takes its place in folder order.
  w.chosen = {catfix::WriteFrame(dirs.Outside(), "a.alf", "A")};
  ui->answers.clear();
  // CatalogueFileReplaced is now set, so this run rebuilds the catalogue and a.alf sorts first
  // instead of being appended.
  RunAddFilesCommand(c, w.Hooks());
  EXPECT_EQ(c.AllFrames(), QStringList({"a.alf", "u.alf", "w.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"A", "New", "W"}));
}

TEST(CatalogueAdd, FailedCopyIsReportedAndTheOthersGoOn) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "base.alf", "Base");
  TFrameCatalogue c;
  c.LoadShablons();
  TScopedUiRecorder ui;
  TWindow w;
  w.chosen = {catfix::WriteFrame(dirs.Outside(), "first.alf", "First"),
              catfix::WriteFrame(dirs.Outside(), "second.alf", "Second"),
              JoinPath(dirs.Outside(), "vanished.alf")};
  // The first atomic write fails, which refuses first.alf. vanished.alf was never written, so its
  // copy fails too, and second.alf alone goes through. This yields two copy errors, then the
  // summary.
  InjectAtomicWriteFailures(1);
  EXPECT_EQ(RunAddFilesCommand(c, w.Hooks()), QStringList({"second.alf"}));
  ASSERT_EQ(ui->messages.size(), 3u);
  EXPECT_EQ(ui->messages[0].text, "Файл first.alf не добавлен (ошибка копирования файла).");
  EXPECT_EQ(ui->messages[0].caption, "Ошибка копирования");
  EXPECT_EQ(ui->messages[1].text, "Файл vanished.alf не добавлен (ошибка копирования файла).");
  EXPECT_EQ(ui->messages[2].text, MsgAdditionsAdded);
  // The failed atomic write leaves no partial copy behind.
  EXPECT_FALSE(QFile::exists(JoinPath(dirs.UserAdd(), "first.alf")));
  EXPECT_EQ(c.AllFrames(), QStringList({"base.alf", "second.alf"}));
}

TEST(CatalogueAdd, AnOpenProjectMustBeClosedFirst) {
  struct TCase {
    const char* what;
    int answer;
    bool closeKeepsProject;
    bool added;
  };
  // Only a plain yes with a close that really closes the project lets the command go on. A yes
  // whose close keeps the project open stops the command just as no and cancel do.
  const TCase cases[] = {
      {"no", mbNo, false, false},
      {"cancel", mbCancel, false, false},
      {"yes, but saving was cancelled", mbYes, true, false},
      {"yes", mbYes, false, true},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.what);
    TDataDirs dirs;
    catfix::WriteFrame(dirs.CommonAdd(), "base.alf", "Base");
    TFrameCatalogue c;
    c.LoadShablons();
    TScopedUiRecorder ui;
    TWindow w;
    w.projectOpen = true;
    w.closeKeepsProject = t.closeKeepsProject;
    w.chosen = {catfix::WriteFrame(dirs.Outside(), "new.alf", "New")};
    ui->answers = {t.answer};
    const QStringList copied = RunAddFilesCommand(c, w.Hooks());

    ASSERT_GE(ui->messages.size(), 1u);
    EXPECT_EQ(ui->messages[0].text, MsgCloseProjectBeforeAdd);
    EXPECT_EQ(ui->messages[0].caption, "Внимание!");
    EXPECT_EQ(ui->messages[0].buttons, mbYes | mbNo | mbCancel);
    EXPECT_EQ(ui->messages[0].icon, TMsgIcon::Warning);
    // The file dialog opens only after the project has been closed.
    EXPECT_EQ(w.chooseCalls, t.added ? 1 : 0);
    EXPECT_EQ(!copied.isEmpty(), t.added);
    EXPECT_EQ(QFile::exists(JoinPath(dirs.UserAdd(), "new.alf")), t.added);
    // The count is 2 when new.alf joins base.alf, and 1 when nothing was added.
    EXPECT_EQ(c.FrameCount(), t.added ? 2 : 1);
  }
}

TEST(CatalogueAdd, CancelledDialogChangesNothing) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "base.alf", "Base");
  TFrameCatalogue c;
  c.LoadShablons();
  TScopedUiRecorder ui;
  TWindow w;
  // chosen is left empty, which acts as a cancelled file dialog.
  EXPECT_TRUE(RunAddFilesCommand(c, w.Hooks()).isEmpty());
  EXPECT_TRUE(ui->messages.empty());
  // Even with nothing chosen, the status is cleared once; busy is never set because no copying
  // starts.
  EXPECT_EQ(w.status, QStringList({""}));
  EXPECT_TRUE(w.busy.isEmpty());
  EXPECT_EQ(c.FrameCount(), 1);
}

// A user's file that takes the name of a common one must not appear twice,
// and the frame cache must not keep serving the common one.
TEST(CatalogueAdd, FileShadowingACommonOneReplacesItInCatalogueAndCache) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "shared.alf", "Common");
  catfix::WriteFrame(dirs.CommonAdd(), "x.alf", "X");
  TFrameCatalogue c;
  c.LoadShablons();
  // The cache reads from the catalogue, and this first lookup loads the common shared.alf into
  // slot 0.
  TFrameCache cache(&c);
  ASSERT_EQ(cache.GetFrameIndex("shared.alf", -1), 0);
  ASSERT_EQ(cache.UsingFrameArray(0)->Name, "Common");

  TScopedUiRecorder ui;
  TWindow w;
  w.chosen = {catfix::WriteFrame(dirs.Outside(), "shared.alf", "Mine")};
  // The cache is passed so that the command can drop the entries that the added file makes stale.
  EXPECT_EQ(RunAddFilesCommand(c, w.Hooks(), &cache), QStringList({"shared.alf"}));
  EXPECT_EQ(c.AllFrames(), QStringList({"x.alf", "shared.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"X", "Mine"}));
  // The cache is emptied, so the next lookup loads the user's copy into slot 0 again.
  EXPECT_EQ(cache.Count(), 0);
  ASSERT_EQ(cache.GetFrameIndex("shared.alf", -1), 0);
  EXPECT_EQ(cache.UsingFrameArray(0)->Name, "Mine");
}

TEST(CatalogueAdd, FileChosenFromTheUsersOwnFolderSurvivesBeingCopiedOntoItself) {
  TDataDirs dirs;
  const QString own = catfix::WriteFrame(dirs.UserAdd(), "own.alf", "Own");
  const QByteArray before = catfix::ReadBytes(own);
  TFrameCatalogue c;
  c.LoadShablons();
  TScopedUiRecorder ui;
  TWindow w;
  w.chosen = {own};
  // own.alf already exists in UserAdd, so the overwrite question is asked; the test answers yes.
  ui->answers = {mbYes};
  EXPECT_EQ(RunAddFilesCommand(c, w.Hooks()), QStringList({"own.alf"}));
  // The bytes are unchanged: copying a file onto itself must neither truncate nor clear it.
  EXPECT_EQ(catfix::ReadBytes(own), before);
  EXPECT_EQ(c.AllFrames(), QStringList({"own.alf"}));
}
