// The colour list: standard colours and the user's own, and which changes it
// reports.

#include <gtest/gtest.h>

#include <vector>

#include "widgets/color_combo.h"

namespace {

TEST(ColorCombo, ShowsStandardAndOwnColoursAndReportsOnlyTheUsersChoice) {
  TColorComboBox box;
  ASSERT_EQ(box.StandardCount(), 16);
  EXPECT_EQ(box.count(), 16);
  std::vector<TColor> chosen;
  QObject::connect(&box, &TColorComboBox::colorChosen, [&](TColor c) { chosen.push_back(c); });
  struct Row {
    TColor set;
    int index;  // the entry shown
    int count;  // entries in the list
  };
  const Row rows[] = {
      {0x0000FF, 9, 16},   // red, a standard colour
      {0x404040, 16, 17},  // the user's own colour gets an entry of its own
      {0x123456, 16, 17},  // and it is reused for the next one
      {0xFFFFFF, 15, 16},  // a standard colour again: the own entry goes
  };
  for (const Row& r : rows) {
    box.SetColor(r.set);
    EXPECT_EQ(box.Color(), r.set);
    EXPECT_EQ(box.currentIndex(), r.index) << std::hex << r.set;
    EXPECT_EQ(box.count(), r.count) << std::hex << r.set;
  }
  EXPECT_TRUE(chosen.empty());  // setting from the program says nothing
  // The user picks yellow.
  box.setCurrentIndex(11);
  emit box.activated(11);
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], TColor(0x00FFFF));  // the standard yellow
}

}  // namespace
