/*
 * Checks that BesidePosition puts a 420 x 130 box beside a dialog, trying right, left, below and
 * above in that order, and that the result always stays on the screen.
 */
#include "widgets/progress_box.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressBoxPlace, BesideTheDialogOnTheFirstSideWithRoom) {
  const QRect screen(0, 0, 1600, 1000);
  const QSize box(420, 130);
  struct TCase {
    const char* name;
    QRect dialog;
    QPoint expected;
  } cases[] = {
      {"centred: to the right", QRect(534, 200, 532, 600), QPoint(1066 + 12, 200)},
      {"near the right edge: to the left", QRect(1000, 200, 532, 600), QPoint(1000 - 12 - 420, 200)},
      {"as wide as the screen: below", QRect(0, 100, 1600, 600), QPoint(0, 700 + 12)},
      {"wide and low: above", QRect(0, 400, 1600, 590), QPoint(0, 400 - 12 - 130)},
      // Nowhere room enough: the side with the most, kept on the screen.
      {"covering the screen", QRect(-10, -10, 1620, 1020), QPoint(0, 1000 - 130)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QPoint p = BesidePosition(c.dialog, box, screen);
    EXPECT_EQ(p, c.expected);
    const QRect placed(p, box);
    // For example, the centred case spans x 1078 to 1498, inside the 1600-wide screen.
    EXPECT_TRUE(screen.contains(placed));
    // A dialog reaching off the screen cannot always be avoided, so overlap is only checked for
    // dialogs that fit.
    if (screen.contains(c.dialog)) {
      EXPECT_FALSE(placed.intersects(c.dialog));
    }
  }
}

}  // namespace
