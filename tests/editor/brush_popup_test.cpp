// The value panels beside the gauges and the brush pop-up.
#include "editor/brush_popup.h"

#include <gtest/gtest.h>

#include "tests/editor/widget_events.h"

namespace {

using namespace albumora::test;

// Each row clicks a fresh panel once on a gauge with range 2 to 600. A plain click steps by one
// and Ctrl steps by five, with the left button adding and the right one taking away. The result is
// clamped to the range, so 7 - 5 stops at the minimum 2 and 599 + 5 stops at 600.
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
  for (const Row& r : rows) {
    TGaugeBar gauge(Qt::Horizontal);
    gauge.setRange(2, 600);
    gauge.setValue(r.start);
    QLabel* panel = MakeValuePanel(&gauge, nullptr);
    Click(panel, {5, 5}, r.button, r.mods);
    EXPECT_EQ(gauge.value(), r.expected) << r.name;
    // The panel's text follows the gauge after the click, including a clamped value.
    EXPECT_EQ(panel->text(), QString::number(r.expected)) << r.name;
    // The panel comes back to the test, which deletes it while its gauge still exists.
    delete panel;
  }
}

// A press on its own steps by one, like a left click (20 to 21). While the button is held, each
// move event changes the value by half the pixels moved in that event, upward adding. That half is
// cut toward zero, so 10 up gives +5, and 7 down gives -3.5, cut to -3.
TEST(ValuePanel, DraggingMovesByHalfTheTravel) {
  QSlider gauge(Qt::Horizontal);
  gauge.setRange(2, 99);
  gauge.setValue(20);
  QLabel panel;
  // The driver attaches to a label and gauge that already exist, and it fills the label at once.
  auto* driver = new TValuePanelDriver(&panel, &gauge);
  EXPECT_EQ(panel.text(), "20");
  Press(&panel, {5, 50});
  EXPECT_EQ(gauge.value(), 21);
  Move(&panel, {5, 40}, Qt::LeftButton);  // ten pixels up in one move
  EXPECT_EQ(gauge.value(), 26);
  // Each one-pixel move halves to zero, and no remainder carries into the next move, so ten small
  // moves add nothing.
  for (int y = 41; y <= 50; ++y) Move(&panel, {5, y}, Qt::LeftButton);  // ten moves of one pixel
  EXPECT_EQ(gauge.value(), 26);
  Move(&panel, {5, 57}, Qt::LeftButton);  // seven down: -3 (cut toward zero)
  EXPECT_EQ(gauge.value(), 23);
  Release(&panel, {5, 57});
  EXPECT_FALSE(driver->Dragging());
  // Once released, moves with the button held leave the value alone.
  Move(&panel, {5, 20}, Qt::LeftButton);  // the drag has ended
  EXPECT_EQ(gauge.value(), 23);
}

// When shown, the pop-up copies each editor gauge's range, value and enabled state. Its own gauges
// write back into the editor's gauges, which fires their valueChanged.
TEST(BrushPopup, RepeatsTheEditorsGaugesAndDrivesThem) {
  QSlider size(Qt::Horizontal), exposure(Qt::Horizontal);
  size.setRange(2, 600);
  size.setValue(120);
  exposure.setRange(2, 99);
  exposure.setValue(33);
  exposure.setEnabled(false);
  TFormBrushes popup(&size, &exposure);
  popup.Popup(QPoint(100, 100));
  EXPECT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.GBBrushSize->minimum(), 2);
  EXPECT_EQ(popup.GBBrushSize->maximum(), 600);
  EXPECT_EQ(popup.GBBrushSize->value(), 120);
  EXPECT_EQ(popup.pnlBrushSize->text(), "120");
  EXPECT_EQ(popup.GBExposure->value(), 33);
  EXPECT_FALSE(popup.GBExposure->isEnabled());

  int sizeSeen = 0;
  QObject::connect(&size, &QSlider::valueChanged, [&](int v) { sizeSeen = v; });
  popup.GBBrushSize->setValue(77);
  EXPECT_EQ(size.value(), 77);
  EXPECT_EQ(sizeSeen, 77) << "the editor's own handler runs";
  exposure.setEnabled(true);
  // The pop-up is shown again so that it takes the exposure gauge's new enabled state before its
  // panel is clicked.
  popup.Popup(QPoint(100, 100));
  Click(popup.pnlExposure, {3, 3});  // the pop-up's value panels step its gauges too
  EXPECT_EQ(exposure.value(), 34);

  // Only a bare Escape hides the pop-up; Shift+Escape leaves it open.
  Key(&popup, Qt::Key_Escape, Qt::ShiftModifier);
  EXPECT_TRUE(popup.isVisible()) << "Esc with a modifier does not hide it";
  Key(&popup, Qt::Key_Escape);
  EXPECT_FALSE(popup.isVisible());
  EXPECT_TRUE(popup.windowFlags().testFlag(Qt::Popup)) << "a click outside closes a pop-up";
}

}  // namespace
