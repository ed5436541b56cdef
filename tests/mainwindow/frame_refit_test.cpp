// The crop refit by catalogue frames: the lookup of both frames' face
// placements, with the checks of every index and scale it is given.

#include "core/base/paths.h"
#include "core/frames/frame_writer.h"
#include "mainwindow/frame_refit.h"
#include "tests/mainwindow/main_window_env.h"

namespace mwtest {
namespace {

class FrameRefitTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    // Catalogue order: default.alf, gold.alf (0.6, 0.1, -0.25), narrow.alf
    // (0.3, 0, 0), noface.alf (a frame that gives no face scale).
    WriteFrame("narrow.alf", "Узкая", 0.3);
    WriteFrame("noface.alf", "Без лица", 0);
  }
  void WriteFrame(const QString& file, const QString& name, double scale) {
    TAlboFrame f = catfix::MakeFrame(name);
    f.FaceScale = scale;
    f.FaceShiftX = 0;
    f.FaceShiftY = 0;
    ASSERT_TRUE(WriteFrameFile(JoinPath(CommonAdditions(), file), f, 4));
  }
};

TEST_F(FrameRefitTest, RefitsOnlyWithValidIndexesAndPositiveScales) {
  MakeForm();
  NewProject(Projects() + "/refit.alw");
  AddPerson(1, "Аня");
  const TFrameCatalogue& cat = form->Catalogue();
  const int gold = cat.FrameIndexOf("gold.alf"), narrow = cat.FrameIndexOf("narrow.alf");
  const int noface = cat.FrameIndexOf("noface.alf");
  ASSERT_GE(narrow, 0);
  ASSERT_GE(noface, 0);
  const QPoint lt(100, 100), rb(200, 225);
  struct Row {
    const char* name;
    int person, newIndex, oldIndex;
    bool refits;
    QPoint wantLt, wantRb;
  } rows[] = {
      {"to a frame with half the face scale", 0, narrow, gold, true, {45, 22}, {245, 272}},
      // 127,5 and 177,5 round to even; 50 x 63 gets the height reading the
      // file gives it (the vignette is 4 : 5).
      {"back again", 0, gold, narrow, true, {128, 139}, {178, 201}},
      {"no such person", 1, narrow, gold, false, lt, rb},
      {"negative person index", -1, narrow, gold, false, lt, rb},
      {"new frame before the catalogue", 0, -1, gold, false, lt, rb},
      {"new frame beyond the catalogue", 0, cat.FrameCount(), gold, false, lt, rb},
      {"old frame beyond the catalogue", 0, narrow, cat.FrameCount(), false, lt, rb},
      {"new frame without face scale", 0, noface, gold, false, lt, rb},
      {"old frame without face scale", 0, gold, noface, false, lt, rb},
  };
  TalbPerson* p = CurrentProject->FileList().Get(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    p->FrameLeftTop = lt;
    p->FrameRightBottom = rb;
    EXPECT_EQ(RefitCropToFrame(*CurrentProject, cat, r.person, r.newIndex, r.oldIndex), r.refits);
    EXPECT_EQ(p->FrameLeftTop, r.wantLt);
    EXPECT_EQ(p->FrameRightBottom, r.wantRb);
  }
}

// A crop framed by hand and refitted is stored as reading the file keeps it:
// the project saved, opened and saved again is the same bytes.
TEST_F(FrameRefitTest, ARefittedCropOpensAndSavesToTheSameBytes) {
  MakeForm();
  NewProject(Projects() + "/refit.alw");
  AddPerson(1, "Аня");
  AddPerson(1, "Борис");
  const TFrameCatalogue& cat = form->Catalogue();
  const int gold = cat.FrameIndexOf("gold.alf"), narrow = cat.FrameIndexOf("narrow.alf");
  // Both as a file read keeps them: 151 x 188 and 2993 x 3742. Refitted alone
  // they would be (67, 0) - (369, 376) and (-1746, -2349) - (4240, 5135), and
  // read back as (67, -1) - (369, 377) and (-1746, -2348) - (4240, 5134).
  TalbPerson& a = *CurrentProject->FileList().Get(0);
  a.FrameLeftTop = QPoint(150, 118);
  a.FrameRightBottom = QPoint(301, 306);
  TalbPerson& b = *CurrentProject->FileList().Get(1);
  b.FrameLeftTop = QPoint(-100, -10);
  b.FrameRightBottom = QPoint(2893, 3732);
  ASSERT_TRUE(RefitCropToFrame(*CurrentProject, cat, 0, narrow, gold));
  ASSERT_TRUE(RefitCropToFrame(*CurrentProject, cat, 1, narrow, gold));
  const QPoint want[2][2] = {{a.FrameLeftTop, a.FrameRightBottom}, {b.FrameLeftTop, b.FrameRightBottom}};
  EXPECT_EQ(want[0][0], QPoint(67, -1));
  EXPECT_EQ(want[0][1], QPoint(369, 377));
  EXPECT_EQ(want[1][0], QPoint(-1746, -2348));
  EXPECT_EQ(want[1][1], QPoint(4240, 5134));

  const QString file = CurrentProject->FileName();
  ASSERT_TRUE(CurrentProject->Save());
  const QByteArray saved = albumora::test::ReadFileBytes(file);
  ASSERT_FALSE(saved.isEmpty());
  auto reopened = TalbProject::CreateFromFile(file, nullptr);
  ASSERT_TRUE(reopened);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(reopened->FileList().Get(i)->FrameLeftTop, want[i][0]) << i;
    EXPECT_EQ(reopened->FileList().Get(i)->FrameRightBottom, want[i][1]) << i;
  }
  ASSERT_TRUE(reopened->Save());
  EXPECT_TRUE(albumora::test::ReadFileBytes(file) == saved);
}

}  // namespace
}  // namespace mwtest
