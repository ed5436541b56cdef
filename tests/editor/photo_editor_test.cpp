// The hand-over: a person's photo opened in the modal editor, a stroke painted,
// undone and redone, and the result given back to the project; Cancel leaves
// everything as it was.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "core/document/project.h"
#include "core/image/image_file.h"
#include "editor/core/tools.h"
#include "editor/core/zoom_steps.h"
#include "editor/photo_editor.h"
#include "tests/editor/editor_test_env.h"

namespace {

using albumora::test::Stroke;
using albumora::test::TEditorEnv;
using albumora::test::TestPortrait;

// Runs `script` on the editor once its modal loop is running.
void WhenEditorOpens(std::function<void(TFormEditor&)> script) {
  // A zero-delay timer runs only when the event loop next spins, which is inside the modal loop
  // EditPersonPhoto starts. It must therefore be armed before that call. A failing ASSERT here
  // leaves only this lambda.
  QTimer::singleShot(0, [script] {
    auto* ed = qobject_cast<TFormEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(ed, nullptr);
    script(*ed);
  });
}

class HandOver : public ::testing::Test {
 protected:
  // Writes the portrait as a JPEG, adds it as the project's first file and gives it a head area
  // and icons. It then clears the changed flag and the change list, so the tests see only what the
  // editor does. shown is the person's decoded picture.
  void SetUp() override {
    const QString photo = dir.filePath("pupil.jpg");
    ASSERT_TRUE(SaveImageFile(photo, TestPortrait()));
    project = std::make_unique<TalbProject>(dir.filePath("class.alw"));
    ASSERT_EQ(project->FileList().AddFile(photo, 1), 0);
    person = project->FileList().GetPhFile(0);
    person->SetHeadRect({0.3f, 0.1f, 0.7f, 0.8f});
    person->IconsFromBMP(TestPortrait());
    project->SetChanged(false);
    project->ChangesList().Clear();
    ASSERT_TRUE(person->GetBitmap(shown));
  }

  // A white stroke across the face (the paint brush at full pressure and hardness).
  static void PaintWhite(TFormEditor& ed) {
    // At 100 % zoom the stroke's widget points match picture pixels, which the tests check at (95,
    // 70).
    ed.SetZoomIndex(kZoomIndex100);
    ed.SelectTool(tlPaint);
    ed.Session().Engine().Brush.color = 0xFFFFFFFFu;
    ed.gbExposure->setValue(99);
    ed.gbHardness->setValue(99);
    ed.gbBrushSize->setValue(20);
    Stroke(ed, {QPoint(70, 70), QPoint(80, 70), QPoint(90, 70), QPoint(100, 70), QPoint(110, 70), QPoint(120, 70)});
  }

  TEditorEnv env;
  QTemporaryDir dir;
  std::unique_ptr<TalbProject> project;
  TalbPerson* person = nullptr;
  TBitmap32 shown;
};

TEST_F(HandOver, OkGivesThePersonTheEditedPhoto) {
  const QByteArray oldJpeg = person->JPEGBuf;
  const TBitmap32 oldIcon = person->IconLarge();
  const TFloatRect head = person->HeadRect();
  WhenEditorOpens([](TFormEditor& ed) {
    PaintWhite(ed);
    const TBitmap32 painted = ed.ImgEditor->Picture();
    // One undo step returns the picture to SrcImg and one redo brings back the painted one, so the
    // history holds the stroke.
    ed.MakeUndo(1);
    EXPECT_EQ(ed.ImgEditor->Picture(), ed.SrcImg);
    ed.MakeRedo(1);
    EXPECT_EQ(ed.ImgEditor->Picture(), painted);
    ed.bbSaveAndClose->click();
  });
  TBitmap32 forView;
  // EditPersonPhoto returns true on Save and close, and writes the edited picture into forView.
  ASSERT_TRUE(EditPersonPhoto(nullptr, *project, 0, shown, &forView));

  EXPECT_NE(person->JPEGBuf, oldJpeg);
  TBitmap32 stored;
  ASSERT_TRUE(person->GetBitmap(stored));
  ASSERT_EQ(stored.Width(), 200);
  // The stored picture went through JPEG, so it is checked with margins. forView is checked
  // exactly.
  EXPECT_GE(RedOf(stored.Pixel(95, 70)), 245) << "the white stroke";
  EXPECT_LE(RedOf(stored.Pixel(95, 120)), 215) << "the face below it";
  EXPECT_EQ(forView.Pixel(95, 70), 0xFFFFFFFFu);
  EXPECT_EQ(person->HeadRect().Top, head.Top);
  EXPECT_FALSE(person->IconLarge() == oldIcon) << "the icons show the edited face";
  EXPECT_TRUE(project->Changed());
  // Saving records exactly one change event, covering the whole photo group.
  ASSERT_EQ(project->ChangesList().Count(), 1);
  EXPECT_EQ(project->ChangesList().GetEvent(0)->State, csAll);
  EXPECT_EQ(project->ChangesList().GetEvent(0)->Group, ggPhoto);
}

TEST_F(HandOver, CancelLeavesEverythingAsItWas) {
  struct Row {
    const char* what;
    std::function<void(TFormEditor&)> script;
  };
  // Each row leaves the editor differently. After a stroke, the queued mbNo answers the question
  // asked on leaving. With nothing done, no question is asked and no answer is queued.
  const Row rows[] = {
      {"a stroke, then Выход and No",
       [this](TFormEditor& ed) {
         PaintWhite(ed);
         env.Ui().answers = {mbNo};
         ed.bbClose->click();
       }},
      {"nothing done, Выход", [](TFormEditor& ed) { ed.bbClose->click(); }},
      {"the close box after a stroke, No",
       [this](TFormEditor& ed) {
         PaintWhite(ed);
         env.Ui().answers = {mbNo};
         ed.close();
       }},
  };
  for (const Row& r : rows) {
    // The snapshot is retaken per row, and forView starts equal to shown. Any write by a cancelled
    // edit would then show as a difference.
    const QByteArray jpeg = person->JPEGBuf;
    const TBitmap32 icon = person->IconLarge();
    WhenEditorOpens(r.script);
    TBitmap32 forView = shown;
    EXPECT_FALSE(EditPersonPhoto(nullptr, *project, 0, shown, &forView)) << r.what;
    EXPECT_EQ(person->JPEGBuf, jpeg) << r.what;
    EXPECT_TRUE(person->IconLarge() == icon) << r.what;
    EXPECT_EQ(forView, shown) << r.what;
    EXPECT_FALSE(project->Changed()) << r.what;
    EXPECT_EQ(project->ChangesList().Count(), 0) << r.what;
  }
}

TEST_F(HandOver, AResultTheProjectCannotStoreIsSaidAndTheOldPhotoStays) {
  // Wider than a JPEG can be (65500) but a picture the program holds: the editor
  // accepts it, the project's store refuses it.
  TBitmap32 wide(65520, 2);
  wide.Clear(0xFF808080u);
  const QByteArray jpeg = person->JPEGBuf;
  WhenEditorOpens([](TFormEditor& ed) { ed.bbSaveAndClose->click(); });
  TBitmap32 forView = shown;
  // The edit itself is saved, but the store refuses it. The call returns false, leaves photo and
  // view as they were, and shows one message.
  EXPECT_FALSE(EditPersonPhoto(nullptr, *project, 0, wide, &forView));
  EXPECT_EQ(person->JPEGBuf, jpeg);
  EXPECT_EQ(forView, shown);
  EXPECT_FALSE(project->Changed());
  ASSERT_EQ(env.Ui().messages.size(), 1u);
  EXPECT_EQ(env.Ui().messages[0].text, MsgEditedPhotoRefused);
}

TEST_F(HandOver, EditPortraitHandsBackAnOpaqueCopy) {
  TBitmap32 portrait = TestPortrait();
  portrait.FillRect(QRect(0, 0, 30, 30), 0x00000000u);  // left transparent, e.g. by an earlier warp
  // Calls the handler directly rather than clicking the button.
  WhenEditorOpens([](TFormEditor& ed) { ed.bbSaveAndCloseClick(); });
  TBitmap32 result;
  ASSERT_TRUE(EditPortrait(nullptr, portrait, result));
  // The transparent corner comes back opaque black, while a pixel away from it is unchanged.
  EXPECT_EQ(result.Pixel(5, 5), 0xFF000000u);
  EXPECT_EQ(result.Pixel(150, 100), portrait.Pixel(150, 100));
}

}  // namespace
