// The editor window's histogram window, brush pop-up, colour swatches and
// value panels.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "core/base/inifile.h"
#include "editor/brush_popup.h"
#include "editor/colour_dialog.h"
#include "editor/core/tools.h"
#include "editor/core/zoom_steps.h"
#include "editor/editor_tool_windows.h"
#include "editor/histogram_window.h"
#include "tests/editor/editor_test_env.h"

namespace {

using albumora::test::SendMouse;
using albumora::test::Stroke;
using albumora::test::TEditorEnv;
using albumora::test::TestPortrait;

class EditorToolWindows : public ::testing::Test {
 protected:
  std::unique_ptr<TFormEditor> Open() {
    auto ed = std::make_unique<TFormEditor>();
    ed->SrcImg = TestPortrait();
    ed->resize(900, 700);
    ed->show();
    ed->SetZoomIndex(kZoomIndex100);
    return ed;
  }
  TEditorEnv env;
};

// The portrait is 200 x 160, so the window counts 200 * 160 = 32000 pixels as soon as the menu
// item shows it.
TEST_F(EditorToolWindows, HistogramFollowsTheMenuAndTheHistory) {
  auto ed = Open();
  TFormEditor_Histogram* h = ed->ToolWindows()->HistogramWindow();
  EXPECT_FALSE(h->isVisible());
  ASSERT_TRUE(ed->miHistogram->isEnabled());
  ed->miHistogram->trigger();
  EXPECT_TRUE(ed->aEditorHistogramVisible);
  EXPECT_TRUE(ed->miHistogram->isChecked());
  EXPECT_TRUE(h->isVisible());
  EXPECT_EQ(h->lblPixelsValue->text(), "32000");
  // Bin 0 is kept so that the undo below can be checked against the count from before auto
  // contrast.
  const int backgroundBefore = h->aHistogram[0];

  // A recorded step recounts a wanted window: auto contrast moves the levels.
  THistogram expected;
  // The window's bins must match a fresh count of the canvas picture after each recorded step,
  // whether the step is the command itself or its undo.
  ed->miAutoContrast->trigger();
  CalcHistogram(ed->ImgEditor->Picture(), expected, 0);
  EXPECT_EQ(h->aHistogram, expected);
  ed->MakeUndo(1);
  CalcHistogram(ed->ImgEditor->Picture(), expected, 0);
  EXPECT_EQ(h->aHistogram, expected) << "undo recounts too";
  EXPECT_EQ(h->aHistogram[0], backgroundBefore);

  // The close box hides it and unchecks the menu item.
  EXPECT_FALSE(h->close());
  EXPECT_FALSE(h->isVisible());
  EXPECT_FALSE(ed->aEditorHistogramVisible);
  EXPECT_FALSE(ed->miHistogram->isChecked());
}

TEST_F(EditorToolWindows, HistogramWantedInTheSettingsShowsAtTheFirstShow) {
  {
    // The settings file is written before the editor is built, so the first show reads Hstgr=1 and
    // opens the histogram at once.
    TIniFile ini(MainIniFileName());
    ini.SetText("[FormEditor]\nHstgr=1\n");
    ASSERT_TRUE(ini.UpdateFile());
  }
  auto ed = Open();
  EXPECT_TRUE(ed->aEditorHistogramVisible);
  EXPECT_TRUE(ed->miHistogram->isChecked());
  EXPECT_TRUE(ed->ToolWindows()->HistogramWindow()->isVisible());
  EXPECT_EQ(ed->ToolWindows()->HistogramWindow()->lblPixelsValue->text(), "32000");
  // Nothing was edited, so reject closes without a question, and the stored wish is still "1"
  // afterwards.
  ed->reject();
  const TIniFile ini(MainIniFileName());
  EXPECT_EQ(ini.ReadString("FormEditor", "Hstgr", ""), "1");
}

TEST_F(EditorToolWindows, RightClickWithABrushShowsThePopup) {
  struct Row {
    int tool;
    bool popup;
  } rows[] = {{tlEraser, true}, {tlPaint, true}, {tlLiquify, true}, {tlFill, false}, {tlNone, false},
              {tlSelRect, false}, {tlPicker, false}};
  for (const Row& r : rows) {
    auto ed = Open();
    ed->SelectTool(r.tool);
    // A point a quarter pixel inside picture pixel (100, 80), well inside the picture.
    const QPointF at = ed->ImgEditor->ToControl(QPointF(100.25, 80.25));
    SendMouse(ed->ImgEditor, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    SendMouse(ed->ImgEditor, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    TFormBrushes* popup = ed->ToolWindows()->BrushPopup();
    EXPECT_EQ(popup->isVisible(), r.popup) << r.tool;
    EXPECT_FALSE(ed->Session().Engine().ButtonHeld()) << "a right click paints nothing";
    EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg) << r.tool;
    if (!r.popup) continue;
    // The pop-up's size gauge drives both the main window's gauge and the engine's brush.
    popup->GBBrushSize->setValue(90);
    EXPECT_EQ(ed->gbBrushSize->value(), 90);
    EXPECT_EQ(ed->Session().Engine().Brush.size, 90);
    popup->hide();
  }
}

TEST_F(EditorToolWindows, ValuePanelsOfTheEditorStepTheirGauges) {
  auto ed = Open();
  // With a fresh settings file the exposure starts at 20, and one Ctrl+left click on its panel
  // ends at 25 in the gauge, the brush and the panel text.
  albumora::test::SendMouse(ed->pnlExposure, QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton,
                            Qt::LeftButton, Qt::ControlModifier);
  albumora::test::SendMouse(ed->pnlExposure, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton,
                            Qt::NoButton, Qt::ControlModifier);
  EXPECT_EQ(ed->gbExposure->value(), 25);
  EXPECT_EQ(ed->Session().Engine().Brush.exposure, 25);
  EXPECT_EQ(ed->pnlExposure->text(), "25");
  albumora::test::SendMouse(ed->pnlTolerance, QEvent::MouseButtonPress, QPointF(3, 3), Qt::RightButton,
                            Qt::RightButton);
  EXPECT_EQ(ed->gbTolerance->value(), 7);
}

TEST_F(EditorToolWindows, SwatchesOpenTheChooserAtTheBrushSwatch) {
  struct Row {
    const char* name;
    bool brush;
    bool accept;
  } rows[] = {{"brush, OK", true, true}, {"ground, OK", false, true}, {"brush, Cancel", true, false}};
  for (const Row& r : rows) {
    auto ed = Open();
    // A one-entry colour set; the chooser must get this same list by address, not a copy of it.
    ed->ColorSet = {{"Кожа", 0x7090C0}};
    QLabel* swatch = r.brush ? ed->pnlBrushColor : ed->pnlGroundColor;
    // The bottom-right corner of the brush swatch in screen coordinates is used in every row,
    // ground included: the chooser opens next to the brush swatch.
    const QPoint corner =
        ed->pnlBrushColor->mapToGlobal(QPoint(ed->pnlBrushColor->width(), ed->pnlBrushColor->height()));
    bool shown = false;
    // The click below blocks in the modal chooser, so this zero-delay timer runs inside that
    // dialog's event loop. A failed ASSERT only leaves the lambda, and the unset flag is then
    // caught after the click.
    QTimer::singleShot(0, [&] {
      auto* dlg = qobject_cast<TfrmCreateColor*>(QApplication::activeModalWidget());
      ASSERT_TRUE(dlg);
      shown = true;
      EXPECT_EQ(dlg->width(), 314) << "the plain picker";
      EXPECT_EQ(dlg->cbColorsGrnd, &ed->ColorSet);
      // The chooser starts from the current colour: black for the brush, white for the ground.
      EXPECT_EQ(dlg->ResultColor, r.brush ? 0x000000 : 0xFFFFFF) << r.name;
      EXPECT_LE((dlg->pos() - corner).manhattanLength(), 40) << r.name;
      dlg->PickerSelectColor(Color32(0, 0, 255));  // pure blue lies in its square
      r.accept ? dlg->accept() : dlg->reject();
    });
    SendMouse(swatch, QEvent::MouseButtonPress, QPointF(3, 3), Qt::LeftButton, Qt::LeftButton);
    SendMouse(swatch, QEvent::MouseButtonRelease, QPointF(3, 3), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(shown) << r.name;
    // Cancel leaves the defaults with full alpha. OK gives the picked pure blue.
    const TColor32 expected = r.accept ? Color32(0, 0, 255) : (r.brush ? 0xFF000000u : 0xFFFFFFFFu);
    if (r.brush)
      EXPECT_EQ(ed->Session().Engine().Brush.color, expected) << r.name;
    else
      EXPECT_EQ(ed->GroundColor, expected) << r.name;
    // QColor::rgb() carries alpha 0xFF, so the swatch's background compares equal to the opaque
    // expected colour.
    EXPECT_EQ(swatch->palette().color(QPalette::Window).rgb(), expected) << r.name;
  }
}

}  // namespace
