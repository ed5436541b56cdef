// The "Изображение" menu of the editor window: the two correction dialogs with
// their preview, the automatic corrections, sharpening and red-eye removal.
// Each command that changes the picture is one undo step.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "core/base/inifile.h"
#include "editor/core/placement_file.h"
#include "editor/correction_dialogs.h"
#include "editor/editor_image_menu.h"
#include "face/facelib.h"
#include "tests/editor/editor_test_env.h"

namespace {

using albumora::test::TestPortrait;

// Adds Shown to the editor window fixture, so a test can compare what the canvas draws with the
// picture underneath it.
class EditorImageMenu : public albumora::test::TEditorWindowTest {
 protected:
  // The canvas as the screen shows it, at picture pixel `p`.
  static TColor32 Shown(TFormEditor& ed, QPoint p) {
    // Render gives the canvas as drawn, with any preview filter applied. The quarter-pixel offset
    // keeps the mapped point inside pixel p. Alpha is forced opaque so the value compares with
    // colours built without alpha.
    const QImage& img = ed.ImgEditor->Render();
    const QPointF c = ed.ImgEditor->ToControl(QPointF(p) + QPointF(0.25, 0.25));
    return img.pixel(int(c.x()), int(c.y())) | 0xFF000000u;
  }
};

TEST_F(EditorImageMenu, CorrectionDialogsPreviewThenApplyAsOneStep) {
  struct Row {
    const char* name;
    // A pointer to member, so one loop can trigger either menu item on the same window type.
    QAction* TFormEditor::*item;
    std::function<void(TCorrectionDialog&)> move;
    TCorrectionLevels levels;
    QString caption;
  } rows[] = {
      {"brightness and contrast", &TFormEditor::miBrightContrast,
       [](TCorrectionDialog& d) {
         // The hook receives the base type. The cast holds only because this row's item opens the
         // brightness dialog.
         auto& b = static_cast<TFormImage_BrCntr&>(d);
         b.GBBright->setValue(40);
         b.GBContrast->setValue(20);
         b.GBSaturation->setValue(-30);
       },
       {40, 20, -30, 0, 0, 0}, QStringLiteral("Яркость/Контрастность")},
      {"colour balance", &TFormEditor::miColorBalance,
       [](TCorrectionDialog& d) {
         auto& c = static_cast<TFormImage_Colors&>(d);
         c.GB_R->setValue(30);
         c.GB_B->setValue(-50);
       },
       {0, 0, 0, 30, 0, -50}, QStringLiteral("Цветовая коррекция ")},
  };
  // Each row opens a fresh window, so the history count and the undo start from nothing.
  for (const Row& r : rows) {
    auto ed = Open();
    const TBitmap32 original = ed->ImgEditor->Picture();
    bool previewed = false;
    // The hook runs while the dialog is up, before accept or reject, so the test can inspect the
    // preview in the middle of an edit.
    ed->ImageMenu()->OnDialogShown = [&](TCorrectionDialog& d) {
      r.move(d);
      // The canvas shows the corrected colours; the picture, and so anything
      // saved now, keeps the old ones.
      TEditorLUTs luts;
      BuildCorrectionLUTs(r.levels, luts);
      const QPoint face(100, 70);
      // The expected colour is built from the same tables the dialog's levels produce, combined
      // per pixel the way the preview does it.
      EXPECT_EQ(Shown(*ed, face), PreviewPixelCombine(original.Pixel(face.x(), face.y()), luts)) << r.name;
      EXPECT_EQ(ed->ImgEditor->Picture(), original) << r.name;
      // Saving during the preview has to write the unfiltered picture. The result differs from the
      // original only in its alpha, which is set to 255.
      EXPECT_TRUE(ed->SaveResult(QString()));
      TBitmap32 handedBack = original;
      handedBack.SetAlpha(255);
      EXPECT_EQ(ed->ResultPicture(), handedBack) << r.name << ": the preview never reaches a saved picture";
      previewed = true;
      d.accept();
    };
    (ed.get()->*r.item)->trigger();
    EXPECT_TRUE(previewed) << r.name;
    EXPECT_FALSE(ed->ImgEditor->BitmapDisplayFilter) << r.name << ": the canvas draws plainly again";

    // Applying the tables directly to the original gives what OK must leave in the picture.
    TBitmap32 expected = original;
    TEditorLUTs luts;
    BuildCorrectionLUTs(r.levels, luts);
    ApplyCorrection(expected, luts);
    EXPECT_EQ(ed->ImgEditor->Picture(), expected) << r.name;
    // The whole dialog session is one history step, however many gauge moves it had, and that step
    // covers the full picture bounds.
    ASSERT_EQ(ed->Session().History().Count(), 1) << r.name;
    EXPECT_EQ(ed->Session().History().Name(0), r.caption);
    EXPECT_EQ(ed->Session().History().StepRect(0), original.BoundsRect());
    EXPECT_TRUE(ed->Edited());
    // One undo brings back the exact original.
    ed->MakeUndo(1);
    EXPECT_EQ(ed->ImgEditor->Picture(), original) << r.name;
  }
}

TEST_F(EditorImageMenu, CancelLeavesThePictureAndTheCanvas) {
  auto ed = Open();
  const TBitmap32 original = ed->ImgEditor->Picture();
  ed->ImageMenu()->OnDialogShown = [&](TCorrectionDialog& d) {
    // Moving brightness to 80 pulls the previewed pixel at (100, 70) away from the picture's own
    // colour.
    static_cast<TFormImage_BrCntr&>(d).GBBright->setValue(80);
    EXPECT_NE(Shown(*ed, {100, 70}), original.Pixel(100, 70) | 0xFF000000u);
    d.reject();
  };
  ed->miBrightContrast->trigger();
  // After reject, the picture, the history and the edited flag are unchanged, and the canvas draws
  // the plain colour again.
  EXPECT_EQ(ed->ImgEditor->Picture(), original);
  EXPECT_EQ(ed->Session().History().Count(), 0);
  EXPECT_FALSE(ed->Edited());
  EXPECT_EQ(Shown(*ed, {100, 70}), original.Pixel(100, 70) | 0xFF000000u);
  EXPECT_EQ(ed->aBright, 80) << "the level stays as the dialog left it";

  // Opening again starts from zero levels: the tables become the gamma curve of
  // level +1 alone, so OK without a move changes the picture only by that curve.
  ed->ImageMenu()->OnDialogShown = [&](TCorrectionDialog& d) { d.accept(); };
  ed->miBrightContrast->trigger();
  TBitmap32 expected = original;
  TEditorLUTs luts;
  BuildCorrectionLUTs({}, luts);
  ApplyCorrection(expected, luts);
  EXPECT_EQ(ed->ImgEditor->Picture(), expected);
}

TEST_F(EditorImageMenu, DialogsKeepTheirPlaceInTheirOwnFile) {
  auto ed = Open();
  ed->ImageMenu()->OnDialogShown = [&](TCorrectionDialog& d) {
    // The place the dialog was moved to before accept is what gets stored when it closes.
    d.move(123, 98);
    d.accept();
  };
  ed->miColorBalance->trigger();
  // Placement goes to its own ini file, with one section per dialog class name and keys such as l
  // and w. The brightness dialog was never opened, so it has no section.
  const TIniFile ini(DialogPlacementFile());
  EXPECT_EQ(ini.ReadInteger("FormImage_Colors", "l", -1), 123);
  EXPECT_EQ(ini.ReadInteger("FormImage_Colors", "w", -1), 430);
  EXPECT_FALSE(ini.SectionExists("FormImage_BrCntr"));
  QPoint shownAt;
  // pos() is read when the hook runs, which proves the stored place is applied before the dialog
  // is handed over.
  ed->ImageMenu()->OnDialogShown = [&](TCorrectionDialog& d) {
    shownAt = d.pos();
    d.reject();
  };
  ed->miColorBalance->trigger();
  EXPECT_EQ(shownAt, QPoint(123, 98));
}

TEST_F(EditorImageMenu, AutomaticCorrectionsAndSharpenAreOneStepEach) {
  struct Row {
    QAction* TFormEditor::*item;
    QString caption;
    std::function<void(TBitmap32&)> expected;
  } rows[] = {
      {&TFormEditor::miAutoContrast, QStringLiteral("Авто контрастность"),
       [](TBitmap32& b) { ApplyAutoCorrection(b, TAutoCorrection::acContrast); }},
      {&TFormEditor::miAutoLevels, QStringLiteral("Авто уровни"),
       [](TBitmap32& b) { ApplyAutoCorrection(b, TAutoCorrection::acLevels); }},
      {&TFormEditor::miAutoColor, QStringLiteral("Авто цвет"),
       [](TBitmap32& b) { ApplyAutoCorrection(b, TAutoCorrection::acColour); }},
      {&TFormEditor::miSharpen, QStringLiteral("Увеличить резкость"), [](TBitmap32& b) { SharpenPicture(b); }},
  };
  auto ed = Open();
  int steps = 0;
  for (const Row& r : rows) {
    // Each expected picture starts from the current picture, so the four commands stack in order,
    // just as the history does.
    TBitmap32 expected = ed->ImgEditor->Picture();
    r.expected(expected);
    // Checks that the command really changes this picture. Otherwise a command that does nothing
    // would pass the equality check.
    ASSERT_NE(expected, ed->ImgEditor->Picture()) << r.caption.toStdString() << " changes the test picture";
    (ed.get()->*r.item)->trigger();
    EXPECT_EQ(ed->ImgEditor->Picture(), expected) << r.caption.toStdString();
    ++steps;
    ASSERT_EQ(ed->Session().History().Count(), steps);
    // Steps are named in order, with the newest at index steps - 1.
    EXPECT_EQ(ed->Session().History().Name(steps - 1), r.caption);
  }
  // Each undoes on its own.
  ed->MakeUndo(steps);
  // Undoing all four returns to SrcImg, the picture the window opened with.
  EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg);
}

TEST_F(EditorImageMenu, AutoColourKeepsAFlatGreyPictureGrey) {
  // A uniform 128 grey has no colour cast, so auto colour must leave it at 128. The command still
  // records one history step.
  TBitmap32 grey(40, 30);
  grey.Clear(Color32(128, 128, 128));
  auto ed = Open(grey);
  ed->miAutoColor->trigger();
  EXPECT_EQ(ed->ImgEditor->Picture().Pixel(10, 10), Color32(128, 128, 128));
  EXPECT_EQ(ed->Session().History().Count(), 1);
}

// The red-eye command with one click: the face layer finds the eyes.
class EditorRedEye : public EditorImageMenu {
 protected:
  // FSDK_Initialize runs once for the suite and must return FSDKE_OK before any test.
  // FSDK_Finalize pairs with it after the last test.
  static void SetUpTestSuite() { ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK); }
  static void TearDownTestSuite() { FSDK_Finalize(); }
  static TBitmap32 PortraitWithRedPupils() {
    // The portrait is converted to 32-bit ARGB so that QPainter can draw on it and
    // TBitmap32::FromQImage can take it.
    QImage image = QImage(albumora::test::TestDataPath("portrait.jpg")).convertToFormat(QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 35));
    // Paints a red disc of radius 3 over each pupil. Antialiasing softens its rim.
    for (QPointF c : kPupils) p.drawEllipse(c, 3, 3);
    p.end();
    return TBitmap32::FromQImage(image);
  }
  // Each centre sits in the middle of a pixel, and the toPoint used below lands inside the disc.
  static constexpr QPointF kPupils[2] = {{203.5, 100.5}, {246.5, 103.5}};
};

TEST_F(EditorRedEye, OneClickCorrectsBothEyesAsTwoSteps) {
  auto ed = Open(PortraitWithRedPupils());
  // With no eyes given, the command asks the face layer. It finds both eyes and corrects each one
  // as its own numbered step.
  ed->miRedEye->trigger();
  ASSERT_EQ(ed->Session().History().Count(), 2);
  EXPECT_EQ(ed->Session().History().Name(0), QStringLiteral("Коррекция красного глаза (1)"));
  EXPECT_EQ(ed->Session().History().Name(1), QStringLiteral("Коррекция красного глаза (2)"));
  for (int i = 0; i < 2; ++i) {
    const QPoint pupil = kPupils[i].toPoint();
    EXPECT_TRUE(ed->Session().History().StepRect(i).contains(pupil)) << i;
    const TColor32 c = ed->ImgEditor->Picture().Pixel(pupil.x(), pupil.y());
    // A corrected pupil is dark and neutral: its red is under 70 and within 2 of its green.
    EXPECT_LT(RedOf(c), 70) << i;
    EXPECT_LE(std::abs(RedOf(c) - GreenOf(c)), 2) << i << ": grey, no red left";
  }
  // Two undos take back both eyes and restore the source exactly.
  ed->MakeUndo(2);
  EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg);
}

TEST_F(EditorRedEye, GivenEyesAndPicturesWithoutFaces) {
  // Given eyes: the left one is red, the right one is skin.
  TBitmap32 pic = TestPortrait();
  // Draws a disc of radius 4 (squared distance up to 16) centred on (80, 65) as the left eye.
  for (int y = 60; y <= 70; ++y)
    for (int x = 75; x <= 85; ++x)
      if ((x - 80) * (x - 80) + (y - 65) * (y - 65) <= 16) pic.SetPixel(x, y, Color32(210, 30, 35));
  auto ed = Open(pic);
  // Each given eye is a point plus a second number, 40 for both. The left point is one pixel away
  // from the disc's centre.
  ed->ImageMenu()->Eyes = {{QPoint(81, 66), 40}, {QPoint(120, 65), 40}};
  ed->miRedEye->trigger();
  ASSERT_EQ(ed->Session().History().Count(), 1);
  EXPECT_EQ(ed->Session().History().Name(0), QStringLiteral("Коррекция красного глаза (1)"));
  // The rect is 40 wide and 20 high, centred on (80, 65): 80 - 20 = 60 and 65 - 10 = 55. So the
  // centre comes from the red disc, not from the given (81, 66). The skin-coloured eye adds no
  // step.
  EXPECT_EQ(ed->Session().History().StepRect(0), QRect(60, 55, 40, 20)) << "around the found centre";

  // No eyes given and no face: nothing happens and nothing is asked.
  auto plain = Open(TestPortrait());
  // This window has no Eyes set, and its portrait yields no face.
  plain->miRedEye->trigger();
  EXPECT_EQ(plain->Session().History().Count(), 0);
  // The environment's message list stays empty, so no question or warning was shown.
  EXPECT_TRUE(env.Ui().messages.empty());
}

}  // namespace
