// Applying the editor's result to a person of a project.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/document/project.h"
#include "core/image/image_file.h"
#include "editor/core/photo_handover.h"

namespace {

// Fills the whole picture with c, then paints a fixed-colour rectangle a third as wide and half as
// tall, from a third across and a quarter down. For 120 x 150 that is the rectangle (40, 37, 40,
// 75), since 150 / 4 = 37.
TBitmap32 Portrait(int w, int h, TColor32 c) {
  TBitmap32 b(w, h);
  b.Clear(c);
  b.FillRect(QRect(w / 3, h / 4, w / 3, h / 2), 0xFFE0B090u);  // a face
  return b;
}

// The temporary folder holds both the saved photo and the project file, and both go when the
// fixture does.
struct TProjectWithPerson {
  QTemporaryDir dir;
  std::unique_ptr<TalbProject> project;
  TalbPerson* person = nullptr;
  TProjectWithPerson() {
    const QString photo = dir.filePath("pupil.jpg");
    EXPECT_TRUE(SaveImageFile(photo, Portrait(120, 150, 0xFF2040A0u)));
    project = std::make_unique<TalbProject>(dir.filePath("class.alw"));
    // The expected return of 0 is the index of the new person, which GetPhFile(0) then reads.
    EXPECT_EQ(project->FileList().AddFile(photo, 1), 0);
    person = project->FileList().GetPhFile(0);
    person->SetHeadRect({0.3f, 0.2f, 0.7f, 0.6f});
    person->FrameLeftTop = QPoint(10, 20);
    person->FrameRightBottom = QPoint(90, 120);
    person->SetAngleOfSrcFile(1);
    // Clearing the changed flag and the change list means a test sees only what ApplyEditedPhoto
    // records.
    project->SetChanged(false);
    project->ChangesList().Clear();
  }
};

// The edited picture is 150 x 120, already turned from the 120 x 150 source. Applying it must
// reset the stored angle to 0, keep the head rectangle, rebuild the icon and log exactly one photo
// change.
TEST(PhotoHandover, PhotoIconsAndProjectAreUpdated) {
  TProjectWithPerson t;
  const TBitmap32 oldIcon = t.person->IconLarge();
  const TFloatRect head = t.person->HeadRect();
  const TBitmap32 edited = Portrait(150, 120, 0xFF10A010u);  // the photo as shown, turned
  ASSERT_TRUE(ApplyEditedPhoto(*t.project, 0, edited));

  TBitmap32 stored;
  ASSERT_TRUE(t.person->GetBitmap(stored));
  EXPECT_EQ(stored.Width(), 150);
  EXPECT_EQ(stored.Height(), 120);
  EXPECT_NEAR(GreenOf(stored.Pixel(5, 5)), 0xA0, 3) << "the edited picture, within JPEG's error";
  EXPECT_EQ(t.person->AngleOfSrcFile(), 0) << "the picture was already turned";
  EXPECT_EQ(t.person->HeadRect().Left, head.Left);
  EXPECT_EQ(t.person->HeadRect().Bottom, head.Bottom);
  EXPECT_FALSE(t.person->IconLarge() == oldIcon);
  EXPECT_TRUE(t.project->Changed());
  ASSERT_EQ(t.project->ChangesList().Count(), 1);
  const TChangeEvent* e = t.project->ChangesList().GetEvent(0);
  EXPECT_EQ(e->Item, 0);
  EXPECT_EQ(e->Group, ggPhoto);
  EXPECT_EQ(e->State, csAll);
}

TEST(PhotoHandover, CropFollowsAResizedPicture) {
  struct Row {
    int w, h;
    QPoint lt, rb;
  };
  // The old photo, turned a quarter, is 150 x 120.
  const Row rows[] = {{150, 120, QPoint(10, 20), QPoint(90, 120)}, {75, 60, QPoint(5, 10), QPoint(45, 60)}};
  for (const Row& r : rows) {
    TProjectWithPerson t;
    TBitmap32 probe;
    // BitmapWidth is checked only after GetBitmap has loaded the picture.
    ASSERT_TRUE(t.person->GetBitmap(probe));
    ASSERT_EQ(t.person->BitmapWidth, 150);
    ASSERT_TRUE(ApplyEditedPhoto(*t.project, 0, Portrait(r.w, r.h, 0xFF808080u)));
    EXPECT_EQ(t.person->FrameLeftTop, r.lt) << r.w;
    EXPECT_EQ(t.person->FrameRightBottom, r.rb) << r.w;
  }
}

// Index 1 lies past the only person, -1 lies before it, and an empty bitmap has no pixels. Each
// must return false and leave the JPEG data, the changed flag and the change list untouched.
TEST(PhotoHandover, NothingChangesForABadIndexOrAnEmptyPicture) {
  TProjectWithPerson t;
  const QByteArray jpeg = t.person->JPEGBuf;
  EXPECT_FALSE(ApplyEditedPhoto(*t.project, 1, Portrait(10, 10, 0xFF000000u)));
  EXPECT_FALSE(ApplyEditedPhoto(*t.project, -1, Portrait(10, 10, 0xFF000000u)));
  EXPECT_FALSE(ApplyEditedPhoto(*t.project, 0, TBitmap32()));
  EXPECT_EQ(t.person->JPEGBuf, jpeg);
  EXPECT_FALSE(t.project->Changed());
  EXPECT_EQ(t.project->ChangesList().Count(), 0);
}

}  // namespace
