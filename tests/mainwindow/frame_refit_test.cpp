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
      {"back again: 127,5 and 177,5 round to even", 0, gold, narrow, true, {128, 139}, {178, 202}},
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

}  // namespace
}  // namespace mwtest
