// The brush panel's gauges and value panels, its option pages and the brush pop-up.
#include "editor/tool_options.h"

#include <gtest/gtest.h>

#include "tests/editor/widget_events.h"

namespace {

using namespace albumora::test;

TEST(ValuePanel, ClicksStepTheGauge) {
  struct Row {
    const char* name;
    int start;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    int expected;
  } rows[] = {
      {"left adds one", 40, Qt::LeftButton, Qt::NoModifier, 41},
      {"right takes one", 40, Qt::RightButton, Qt::NoModifier, 39},
      {"Ctrl makes it five", 40, Qt::LeftButton, Qt::ControlModifier, 45},
      {"Ctrl with right at 7 stops at the minimum", 7, Qt::RightButton, Qt::ControlModifier, 2},
      {"the maximum holds", 599, Qt::LeftButton, Qt::ControlModifier, 600},
  };
  // 599 plus five is held at the range's maximum, 600. 7 minus five lands exactly on the minimum,
  // 2.
  for (const Row& r : rows) {
    TGaugeBar gauge(Qt::Horizontal);
    gauge.setRange(2, 600);
    gauge.setValue(r.start);
    // The panel is made without a parent, so the loop deletes it itself.
    QLabel* panel = MakeValuePanel(&gauge, nullptr);
    Click(panel, {5, 5}, r.button, r.mods);
    EXPECT_EQ(gauge.value(), r.expected) << r.name;
    // The panel's text follows the gauge after each click.
    EXPECT_EQ(panel->text(), QString::number(r.expected)) << r.name;
    delete panel;
  }
}

TEST(ValuePanel, DraggingMovesByHalfTheTravel) {
  TGaugeBar gauge(Qt::Horizontal);
  gauge.setRange(2, 99);
  gauge.setValue(20);
  QLabel panel;
  auto* driver = new TValuePanelDriver(&panel, &gauge);
  EXPECT_EQ(panel.text(), "20");
  // Pressing already adds one, as a left click does, before any drag.
  Press(&panel, {5, 50});
  EXPECT_EQ(gauge.value(), 21);
  Move(&panel, {5, 40}, Qt::LeftButton);  // ten pixels up in one move
  // Ten pixels up in one move is ten halves: +5.
  EXPECT_EQ(gauge.value(), 26);
  // Each one-pixel move is half a unit, cut to zero, so ten of them move nothing. The travel is
  // taken per move, not summed.
  for (int y = 41; y <= 50; ++y) Move(&panel, {5, y}, Qt::LeftButton);  // ten moves of one pixel
  EXPECT_EQ(gauge.value(), 26);
  Move(&panel, {5, 57}, Qt::LeftButton);  // seven down: -3 (cut toward zero)
  EXPECT_EQ(gauge.value(), 23);
  Release(&panel, {5, 57});
  EXPECT_FALSE(driver->Dragging());
  Move(&panel, {5, 20}, Qt::LeftButton);  // the drag has ended
  EXPECT_EQ(gauge.value(), 23);
}

// isVisibleTo is used throughout because o is never shown. isVisible would be false for every
// child.
TEST(ToolOptions, PagesFollowTheTool) {
  TToolOptions o;
  struct Row {
    int tool;
    bool notebook;
    QWidget* page;
    bool toneRange;
    bool antiAliasing;
  } rows[] = {
      {2, true, o.pageDefault, true, false},    // dodge
      {5, true, o.pageDefault, true, false},    // burn
      {10, true, o.pageDefault, false, false},  // paint brush
      {1, true, o.pageDefault, false, false},   // blur
      {15, true, o.pageFill, false, true},      // fill
      {14, true, o.pageFill, false, false},     // magic wand
      {17, false, nullptr, false, false},       // colour picker: nothing
      {0, true, o.pageDefault, false, false},   // no tool
  };
  for (const Row& r : rows) {
    o.ShowToolOptions(r.tool);
    EXPECT_EQ(o.nbkInstruments->isVisibleTo(&o), r.notebook) << r.tool;
    // The colour picker has no page, so only the hidden notebook is checked for it.
    if (r.page) {
      EXPECT_EQ(o.nbkInstruments->currentWidget(), r.page) << r.tool;
    }
    if (r.page == o.pageDefault) {
      EXPECT_EQ(o.cbToneRange->isVisibleTo(o.pageDefault), r.toneRange) << r.tool;
      EXPECT_EQ(o.lblToneRange->isVisibleTo(o.pageDefault), r.toneRange) << r.tool;
    }
    if (r.page == o.pageFill) {
      EXPECT_EQ(o.cbAntiAliasing->isVisibleTo(o.pageFill), r.antiAliasing) << r.tool;
    }
  }
  // The gauges' starting values and the tolerance range, checked after all the tool switches.
  EXPECT_EQ(o.gbBrushSize->value(), 40);
  EXPECT_EQ(o.gbExposure->value(), 20);
  EXPECT_EQ(o.gbHardness->value(), 20);
  EXPECT_EQ(o.gbTolerance->value(), 8);
  EXPECT_EQ(o.gbTolerance->minimum(), 0);
  EXPECT_EQ(o.gbTolerance->maximum(), 99);
}

TEST(BrushPopup, RepeatsTheEditorsGaugesAndDrivesThem) {
  TToolOptions o;
  o.gbBrushSize->setMinimum(2);
  o.gbBrushSize->setValue(120);
  o.gbExposure->setValue(33);
  o.gbExposure->setEnabled(false);
  // The pop-up is given the editor's two gauges. Its own gauges copy their range, value and
  // enabled state.
  TFormBrushes popup(o.gbBrushSize, o.gbExposure);
  popup.Popup(QPoint(100, 100));
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.GBBrushSize->minimum(), 2);
  EXPECT_EQ(popup.GBBrushSize->maximum(), 600);
  EXPECT_EQ(popup.GBBrushSize->value(), 120);
  EXPECT_EQ(popup.pnlBrushSize->text(), "120");
  EXPECT_EQ(popup.GBExposure->value(), 33);
  EXPECT_FALSE(popup.GBExposure->isEnabled());
  EXPECT_EQ(popup.lblBrushSize->text(), "Размер");
  EXPECT_TRUE(popup.lblExposure->isVisibleTo(&popup));

  int sizeSeen = 0;
  // Watches the editor's gauge to show that moving the pop-up's gauge drives the editor's own
  // signal.
  QObject::connect(o.gbBrushSize, &QSlider::valueChanged, [&](int v) { sizeSeen = v; });
  popup.GBBrushSize->setValue(77);
  EXPECT_EQ(o.gbBrushSize->value(), 77);
  EXPECT_EQ(sizeSeen, 77) << "the editor's own handler runs";
  // A left click adds one: exposure goes from 33 to 34 on the editor's gauge.
  Click(popup.pnlExposure, {3, 3});  // the pop-up's value panels step its gauges too
  EXPECT_EQ(o.gbExposure->value(), 34);

  // Only Esc with no modifier closes the pop-up.
  Key(&popup, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(popup.isVisible()) << "Esc with a modifier does not hide it";
  Key(&popup, Qt::Key_Escape);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Popup)) << "a click outside closes a pop-up";
}

}  // namespace
