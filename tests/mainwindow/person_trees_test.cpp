// The two person trees: moves by button and by drag and drop keep the trees,
// the person list and the saved file in one order; deleting keeps the
// one-for-all index valid; turning a photo rebuilds its icons from the photo.
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>

#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

class PersonTreesTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    MakeForm();
    NewProject(Projects() + "/trees.alw");
    AddPerson(0, "Т1");
    AddPerson(0, "Т2");
    AddPerson(1, "У1");
    AddPerson(1, "У2");
    AddPerson(1, "У3");
  }
  QTreeWidgetItem* Node(TPersonTreeView* tv, int root, int child) { return tv->topLevelItem(root)->child(child); }
  void SelectNode(TPersonTreeView* tv, int root, int child) { tv->Select(Node(tv, root, child)); }
  QString SelectedCaption(TPersonTreeView* tv) { return tv->Selected() ? tv->Selected()->text(0) : QString(); }

  // Gives the persons icons that differ (head areas, turns), saves the
  // project and closes it; returns its file.
  QString SaveVariedProject() {
    for (int i = 0; i < CurrentProject->FileList().Count(); ++i) {
      TalbPerson* p = CurrentProject->FileList().Get(i);
      if (i % 2) p->SetHeadRect({0.3f, 0.15f + 0.05f * i, 0.7f, 0.6f});
      p->SetAngleOfSrcFile(i);
    }
    CurrentProject->SetChanged(true);
    form->aSaveProject->trigger();
    const QString file = CurrentProject->FileName();
    form->Action2->trigger();
    EXPECT_EQ(CurrentProject, nullptr);
    return file;
  }
  // Lets the window run until its icons are all shown.
  bool WaitForIcons() {
    QElapsedTimer t;
    t.start();
    while (form->Trees().IconsFilling() && t.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return !form->Trees().IconsFilling();
  }
  // Both icon lists show exactly the icons that reading `file` with its icons gives.
  void ExpectIconsOf(const QString& file) {
    auto expected = TalbProject::CreateFromFile(file, nullptr);
    ASSERT_TRUE(expected);
    ASSERT_EQ(CurrentProject->FileList().Count(), expected->FileList().Count());
    ASSERT_EQ(form->Trees().ilSmallIconsPhoto.Count(), expected->FileList().Count());
    for (int i = 0; i < expected->FileList().Count(); ++i) {
      SCOPED_TRACE(i);
      const TalbPerson& want = *expected->FileList().Get(i);
      const TalbPerson& got = *CurrentProject->FileList().Get(i);
      EXPECT_FALSE(got.IconsPending());
      EXPECT_TRUE(got.IconSmall() == want.IconSmall());
      EXPECT_TRUE(got.IconLarge() == want.IconLarge());
      EXPECT_EQ(form->Trees().ilSmallIconsPhoto.Get(i).toImage(),
                TPersonTrees::PersonIcon(want.IconSmall(), IconSmallSize + 2).toImage());
      EXPECT_EQ(form->Trees().ilLargeIconsPhoto.Get(i).toImage(),
                TPersonTrees::PersonIcon(want.IconLarge(), IconLargeSize + 2).toImage());
    }
  }
};

TEST_F(PersonTreesTest, AnOpenedProjectIsUsableBeforeItsIconsWhichThenFollow) {
  TFormMain& f = *form;
  const QString file = SaveVariedProject();
  f.OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  // The window shows the project before any photo was decoded for an icon:
  // the trees hold every person, with blank icons for now.
  for (int i = 0; i < CurrentProject->FileList().Count(); ++i)
    EXPECT_TRUE(CurrentProject->FileList().Get(i)->IconsPending()) << i;
  EXPECT_TRUE(f.Trees().IconsFilling());
  EXPECT_EQ(ListCaptions(0), (QStringList{"Т1", "Т2"}));
  EXPECT_EQ(Captions(f.ProjectTab()->tv1_Files, 1), (QStringList{"У1", "У2", "У3"}));
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
  EXPECT_EQ(f.Trees().ilLargeIconsPhoto.Get(1).toImage(),
            TPersonTrees::PersonIcon(TBitmap32(IconLargeSize, IconLargeSize), IconLargeSize + 2).toImage());
  // It can be used meanwhile: another tab, a person chosen there.
  f.ShowTab(tabFraming);
  EXPECT_EQ(f.ActiveTab(), tabFraming);
  SelectNode(f.FramingTab()->tv3_Files, 1, 1);
  EXPECT_EQ(SelectedCaption(f.FramingTab()->tv3_Files), QStringLiteral("У2"));

  ASSERT_TRUE(WaitForIcons());
  ExpectIconsOf(file);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
}

TEST_F(PersonTreesTest, ClosingOrReopeningWhileIconsAreMadeIsSafe) {
  TFormMain& f = *form;
  const QString file = SaveVariedProject();
  // Closed at once, opened twice in a row, each time with icons on their way.
  f.OpenProject(file);
  ASSERT_TRUE(f.Trees().IconsFilling());
  f.Action2->trigger();
  EXPECT_EQ(CurrentProject, nullptr);
  EXPECT_FALSE(f.Trees().IconsFilling());
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(f.Trees().ilSmallIconsPhoto.Count(), 0);
  f.OpenProject(file);
  f.OpenProject(file);
  ASSERT_NE(CurrentProject, nullptr);
  ASSERT_TRUE(WaitForIcons());
  ExpectIconsOf(file);
  // The window itself goes while icons are being made.
  f.OpenProject(file);
  ASSERT_TRUE(f.Trees().IconsFilling());
  DestroyForm();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST_F(PersonTreesTest, ButtonMovesStayInsideTheGroupAndFollowTheList) {
  TFormMain& f = *form;
  SelectNode(f.ProjectTab()->tv1_Files, 1, 0);  // the first pupil
  EXPECT_FALSE(f.ProjectTab()->sb2MoveUp->isEnabled());
  EXPECT_TRUE(f.ProjectTab()->sb2MoveDown->isEnabled());
  f.ProjectTab()->sb2MoveDown->click();
  EXPECT_EQ(ListCaptions(1), (QStringList{"У2", "У1", "У3"}));
  EXPECT_EQ(SelectedCaption(f.ProjectTab()->tv1_Files), QStringLiteral("У1"));
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
  SelectNode(f.FramingTab()->tv3_Files, 0, 1);
  f.FramingTab()->sb3MoveUp->click();
  EXPECT_EQ(ListCaptions(0), (QStringList{"Т2", "Т1"}));
  EXPECT_EQ(f.Context().CurPhotoIndex, 0);
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
}

TEST_F(PersonTreesTest, DragsAcrossGroupsChangeTheLevelAndKeepTreeListAndFileInOneOrder) {
  TFormMain& f = *form;
  struct Row {
    const char* name;
    TPersonTreeView* tv;
    int srcRoot, srcChild;
    int dstRoot, dstChild;  // dstChild -1: the root itself
    QStringList teachers, pupils;
  };
  const Row rows[] = {
      {"pupil onto a teacher", f.ProjectTab()->tv1_Files, 1, 0, 0, 0, {"У1", "Т1", "Т2"}, {"У2", "У3"}},
      {"teacher onto the pupils' root", f.ProjectTab()->tv1_Files, 0, 0, 1, -1, {"Т1", "Т2"}, {"У2", "У3", "У1"}},
      {"own root does nothing", f.FramingTab()->tv3_Files, 1, 0, 1, -1, {"Т1", "Т2"}, {"У2", "У3", "У1"}},
      {"pupil onto the teachers' root on tab 2", f.FramingTab()->tv3_Files, 1, 2, 0, -1, {"Т1", "У1", "Т2"}, {"У2", "У3"}},
      {"teacher onto a pupil", f.FramingTab()->tv3_Files, 0, 0, 1, 1, {"У1", "Т2"}, {"У2", "У3", "Т1"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QString moved = Node(r.tv, r.srcRoot, r.srcChild)->text(0);
    SelectNode(r.tv, r.srcRoot, r.srcChild);
    QTreeWidgetItem* dst = r.dstChild < 0 ? r.tv->topLevelItem(r.dstRoot) : Node(r.tv, r.dstRoot, r.dstChild);
    if (r.tv == f.ProjectTab()->tv1_Files)
      f.ProjectTab()->tv1_FilesDragDrop(dst);
    else
      f.FramingTab()->tv3_FilesDragDrop(dst);
    EXPECT_EQ(ListCaptions(0), r.teachers);
    EXPECT_EQ(ListCaptions(1), r.pupils);
    EXPECT_EQ(Captions(f.ProjectTab()->tv1_Files, 0), r.teachers);
    EXPECT_EQ(Captions(f.ProjectTab()->tv1_Files, 1), r.pupils);
    ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
    ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
    EXPECT_EQ(SelectedCaption(r.tv), moved);
    // The icon of every node is its person's.
    for (QTreeWidgetItem* node : f.ProjectTab()->tv1_Files->AllNodes()) {
      const int i = TPersonTreeView::ImageIndex(node);
      if (i < 0) continue;
      const QImage shown = f.Trees().ilSmallIconsPhoto.Get(i).toImage().convertToFormat(QImage::Format_ARGB32);
      const TBitmap32& own = CurrentProject->FileList().Get(i)->IconSmall();
      EXPECT_EQ(shown.pixel(1 + own.Width() / 2, 1 + own.Height() / 2) | 0xFF000000u,
                own.Pixel(own.Width() / 2, own.Height() / 2) | 0xFF000000u);
    }
  }
  // The file holds the same order.
  CurrentProject->SetChanged(true);
  f.aSaveProject->trigger();
  f.Action2->trigger();
  f.OpenProject(Projects() + "/trees.alw");
  ASSERT_NE(CurrentProject, nullptr);
  EXPECT_EQ(Captions(f.ProjectTab()->tv1_Files, 0), (QStringList{"У1", "Т2"}));
  EXPECT_EQ(Captions(f.ProjectTab()->tv1_Files, 1), (QStringList{"У2", "У3", "Т1"}));
  ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
}

TEST_F(PersonTreesTest, DeletingKeepsTheOneForAllIndexValid) {
  TFormMain& f = *form;
  struct Row {
    int o2a, deleteRoot, deleteChild;
    int expected;
  };
  // Persons: 0 Т1, 1 Т2, 2 У1, 3 У2, 4 У3.
  const Row rows[] = {
      {-1, 1, 0, -1},  // none stays none
      {3, 0, 0, 2},    // a person before it goes: it moves up
      {3, 1, 1, -1},   // the one-for-all pupil itself goes
      {2, 1, 2, 2},    // a person after it goes: unchanged
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.o2a);
    ui->answers = {mbNo};
    f.Action2->trigger();
    NewProject(Projects() + "/del.alw");
    for (auto [level, caption] : {std::pair{0, "Т1"}, {0, "Т2"}, {1, "У1"}, {1, "У2"}, {1, "У3"}}) AddPerson(level, caption);
    CurrentProject->O2A_Index = r.o2a;
    SelectNode(f.ProjectTab()->tv1_Files, r.deleteRoot, r.deleteChild);
    f.ProjectTab()->sb2DeletePhoto->click();
    EXPECT_EQ(CurrentProject->FileList().Count(), 4);
    EXPECT_EQ(CurrentProject->O2A_Index, r.expected);
    ExpectTreeMatchesList(f.ProjectTab()->tv1_Files);
    ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
    EXPECT_EQ(f.Context().CurPhotoIndex, -1);
  }
}

TEST_F(PersonTreesTest, DeletingSelectsTheNextThenThePreviousNeighbour) {
  TFormMain& f = *form;
  SelectNode(f.ProjectTab()->tv1_Files, 1, 1);  // У2
  f.ProjectTab()->sb2DeletePhoto->click();
  EXPECT_EQ(SelectedCaption(f.ProjectTab()->tv1_Files), QStringLiteral("У3"));
  f.ProjectTab()->sb2DeletePhoto->click();  // the last child: its previous sibling
  EXPECT_EQ(SelectedCaption(f.ProjectTab()->tv1_Files), QStringLiteral("У1"));
  f.ProjectTab()->sb2DeletePhoto->click();  // the only child: nothing
  EXPECT_EQ(f.ProjectTab()->tv1_Files->Selected(), nullptr);
  EXPECT_EQ(ListCaptions(1), QStringList());
  EXPECT_EQ(f.ProjectTab()->Label4->text(), MsgFilesInProject + "2");
}

TEST_F(PersonTreesTest, TheDeleteKeyReleasedOnATreeDeletesItsPerson) {
  TFormMain& f = *form;
  f.show();
  QApplication::setActiveWindow(&f);
  f.ProjectTab()->tv1_Files->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), f.ProjectTab()->tv1_Files);
  SelectNode(f.ProjectTab()->tv1_Files, 1, 2);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(f.ProjectTab()->tv1_Files, &press);
  QApplication::sendEvent(f.ProjectTab()->tv1_Files, &release);
  EXPECT_EQ(ListCaptions(1), (QStringList{"У1", "У2"}));
  ExpectTreeMatchesList(f.FramingTab()->tv3_Files);
}

TEST_F(PersonTreesTest, TurningAPhotoRebuildsItsIconsFromItsOwnPhotoAndRedrawsItsVignette) {
  TFormMain& f = *form;
  TalbPerson* p = CurrentProject->FileList().Get(2);
  // The icons a person makes from a picture, for comparison.
  auto iconsOf = [p](const TBitmap32& photo) {
    TalbPerson probe(QString{});
    probe.SetHeadRect(p->HeadRect());
    probe.IconsFromBMP(photo);
    return probe.IconLarge();
  };
  TBitmap32 upright;
  ASSERT_TRUE(p->GetBitmap(upright));
  const TBitmap32 iconUpright = iconsOf(upright);
  const QImage startIcon = f.Trees().ilLargeIconsPhoto.Get(2).toImage();
  SelectNode(f.ProjectTab()->tv1_Files, 1, 0);
  // Whatever the preview happens to show, the icons come from the photo.
  f.ProjectTab()->imgAddPhoto->Bitmap.SetSize(30, 10);
  f.ProjectTab()->imgAddPhoto->Bitmap.Clear(0xFFFF0000);
  CurrentProject->ChangesList().Clear();
  f.ProjectTab()->sb2RotateCW->click();
  EXPECT_EQ(p->AngleOfSrcFile(), 1);
  TBitmap32 photo;
  ASSERT_TRUE(p->GetBitmap(photo));
  EXPECT_EQ(p->IconLarge(), iconsOf(photo));
  EXPECT_NE(f.Trees().ilLargeIconsPhoto.Get(2).toImage(), startIcon);
  ASSERT_EQ(CurrentProject->ChangesList().Count(), 1);
  const TChangeEvent* ev = CurrentProject->ChangesList().GetEvent(0);
  EXPECT_EQ(ev->Item, 2);
  EXPECT_EQ(ev->Group, ggPhoto);
  EXPECT_EQ(ev->State, csAll);
  EXPECT_TRUE(CurrentProject->Changed());
  // Three more turns (one counter-clockwise is three clockwise) bring it back.
  f.ProjectTab()->sb2RotateCW->click();
  f.RequestTab(tabFraming);
  SelectNode(f.FramingTab()->tv3_Files, 1, 0);
  f.FramingTab()->sb3RotateCCW->click();
  f.FramingTab()->sb3RotateCCW->click();
  f.FramingTab()->sb3RotateCCW->click();
  f.FramingTab()->sb3RotateCW->click();
  EXPECT_EQ(p->AngleOfSrcFile(), 0);
  EXPECT_EQ(p->IconLarge(), iconUpright);
}

// The state icon marks a portrait framed by hand exactly when its crop has an
// area: a crop without one is drawn from the head like one never set.
TEST_F(PersonTreesTest, OnlyACropWithAnAreaMarksAPortraitFramedByHand) {
  TFormMain& f = *form;
  const struct {
    const char* name;
    QPoint lt, rb;
    int state;  // 2: framed by hand, 1: framed from the head
  } rows[] = {
      {"never set", {0, 0}, {0, 0}, 1},
      {"a crop", {100, 60}, {300, 310}, 2},
      {"a point", {150, 150}, {150, 150}, 1},
      {"no height", {100, 200}, {300, 200}, 1},
      {"inside out", {300, 310}, {100, 60}, 1},
  };
  ASSERT_EQ(CurrentProject->FileList().Count(), int(std::size(rows)));
  for (int i = 0; i < int(std::size(rows)); ++i) {
    TalbPerson* p = CurrentProject->FileList().Get(i);
    p->FrameLeftTop = rows[i].lt;
    p->FrameRightBottom = rows[i].rb;
  }
  // Both ways the trees learn it: rebuilt from the project, and marked again.
  for (const bool rebuilt : {true, false}) {
    if (rebuilt) {
      f.Trees().FillFileAndIconList();
    } else {
      for (TPersonTreeView* tv : {f.ProjectTab()->tv1_Files, f.FramingTab()->tv3_Files})
        for (QTreeWidgetItem* node : tv->AllNodes())
          if (!TPersonTreeView::IsRoot(node)) TPersonTreeView::SetStateIndex(node, 0);
      f.Trees().SetTreeStateIcons();
    }
    for (int i = 0; i < int(std::size(rows)); ++i)
      for (TPersonTreeView* tv : {f.ProjectTab()->tv1_Files, f.FramingTab()->tv3_Files}) {
        const QTreeWidgetItem* node = f.Trees().NodeOfPerson(tv, i);
        ASSERT_NE(node, nullptr) << rows[i].name;
        EXPECT_EQ(TPersonTreeView::StateIndex(node), rows[i].state)
            << rows[i].name << (rebuilt ? ", rebuilt" : ", marked again");
      }
  }
}

TEST_F(PersonTreesTest, ViewModesAndRootOperationsDoNothingHarmful) {
  TFormMain& f = *form;
  f.Trees().MI_ViewAsIconClick();  // tab 0
  EXPECT_EQ(f.ProjectTab()->tv1_Files->Tag(), 1);
  EXPECT_EQ(f.ProjectTab()->tv1_Files->iconSize(), QSize(IconLargeSize + 2, IconLargeSize + 2));
  EXPECT_EQ(f.FramingTab()->tv3_Files->Tag(), 0);
  f.Trees().pm_LVFilesPopup();
  EXPECT_TRUE(f.Trees().MI_ViewAsIcon->isChecked());
  EXPECT_FALSE(f.Trees().MI_ViewAsList->isChecked());
  // A root selected: every list operation is off and does nothing.
  f.ProjectTab()->tv1_Files->Select(f.ProjectTab()->tv1_Files->topLevelItem(0));
  for (QToolButton* b : {f.ProjectTab()->sb2MoveUp, f.ProjectTab()->sb2MoveDown, f.ProjectTab()->sb2DeletePhoto, f.ProjectTab()->sb2RotateCW, f.ProjectTab()->sb2RotateCCW})
    EXPECT_FALSE(b->isEnabled());
  f.ProjectTab()->sb2DeletePhotoClick();
  f.ProjectTab()->SB2RotateClick(f.ProjectTab()->sb2RotateCW);
  EXPECT_EQ(CurrentProject->FileList().Count(), 5);
}

}  // namespace
}  // namespace mwtest
