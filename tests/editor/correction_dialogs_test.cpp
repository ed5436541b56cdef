// The two correction dialogs: their gauges report levels as they move.
#include "editor/correction_dialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(CorrectionDialogs, GaugesReportTheirLevels) {
  // Both dialogs live for the whole test, so a level set in one row is still there in the later
  // rows for the same dialog.
  TFormImage_BrCntr brightness;
  TFormImage_Colors colours;
  EXPECT_EQ(brightness.windowTitle(), "Яркость/Контрастность");
  EXPECT_EQ(colours.windowTitle(), "Цветовой баланс");
  struct Row {
    const char* name;
    TCorrectionDialog* dialog;
    TGaugeBar* gauge;
    QLabel* panel;
    int value;
    TCorrectionLevels expected;
  } rows[] = {
      {"brightness", &brightness, brightness.GBBright, brightness.pnlBrightness, 30, {30, 0, 0, 0, 0, 0}},
      {"contrast", &brightness, brightness.GBContrast, brightness.pnlContrast, -100, {30, -100, 0, 0, 0, 0}},
      {"saturation", &brightness, brightness.GBSaturation, brightness.pnlSaturation, 250, {30, -100, 100, 0, 0, 0}},
      {"red", &colours, colours.GB_R, colours.pnl_R, 12, {0, 0, 0, 12, 0, 0}},
      {"green", &colours, colours.GB_G, colours.pnl_G, -7, {0, 0, 0, 12, -7, 0}},
      {"blue", &colours, colours.GB_B, colours.pnl_B, 100, {0, 0, 0, 12, -7, 100}},
  };
  for (const Row& r : rows) {
    // Every field starts at -1, so the check after the move proves that the callback fired and
    // passed the full set of six levels.
    TCorrectionLevels seen{-1, -1, -1, -1, -1, -1};
    r.dialog->OnLevelsChanged = [&](const TCorrectionLevels& l) { seen = l; };
    // No row has touched this gauge yet, so its panel still shows 0.
    EXPECT_EQ(r.panel->text(), "0") << r.name;
    EXPECT_EQ(r.gauge->minimum(), -100);
    EXPECT_EQ(r.gauge->maximum(), 100);
    // The value goes in unclamped. The expected levels and the panel text both take saturation 250
    // as 100.
    r.gauge->setValue(r.value);
    EXPECT_EQ(seen, r.expected) << r.name;
    EXPECT_EQ(r.dialog->Levels(), r.expected) << r.name;
    EXPECT_EQ(r.panel->text(), QString::number(std::clamp(r.value, -100, 100))) << r.name;
  }
}

}  // namespace
