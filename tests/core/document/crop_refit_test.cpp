// Carrying a crop over from one frame to another by the two frames' face
// placements.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/document/crop_refit.h"

namespace {

struct TRefitRow {
  const char* name;
  QPoint lt, rb;
  TFacePlacement from, to;
  QPoint wantLt, wantRb;
};

TEST(RefitCrop, ScalesAboutTheCentreAndMovesTheFaceToItsNewPlace) {
  const TRefitRow rows[] = {
      // Half the face scale in the new frame: the crop doubles about its centre.
      {"face half as large", {100, 100}, {200, 220}, {0.5, 0, 0}, {0.25, 0, 0}, {50, 40}, {250, 280}},
      // Same scale, the new frame wants the face right of and above its centre:
      // the crop moves right and up by the shift times half its size.
      {"shift only", {0, 0}, {100, 200}, {1, 0, 0}, {1, 0.2, 0.1}, {10, -10}, {110, 190}},
      // The old frame's own shift is taken back before the new one is applied.
      {"scale and both shifts",
       {200, 300},
       {400, 550},
       {0.6, 0.1, -0.25},
       {0.3, -0.2, 0.5},
       {50, 19},
       {450, 519}},
      // 2.5 and 7.5 round to the even neighbours 2 and 8.
      {"halves go to even", {0, 0}, {10, 10}, {1, 0, 0}, {2, 0, 0}, {2, 2}, {8, 8}},
      // Refitting to the very same placement changes nothing.
      {"same frame", {13, 17}, {93, 117}, {0.7, 0.3, -0.2}, {0.7, 0.3, -0.2}, {13, 17}, {93, 117}},
      {"same frame, half scale", {100, 100}, {200, 225}, {0.5, 0.1, -0.2}, {0.5, 0.1, -0.2}, {100, 100}, {200, 225}},
      // Half the face scale: twice the crop about its centre (150, 162.5);
      // 37.5 and 287.5 round to the even 38 and 288.
      {"scale halves", {100, 100}, {200, 225}, {0.5, 0, 0}, {0.25, 0, 0}, {50, 38}, {250, 288}},
      // A horizontal shift of 0.1 moves by 0.1 of the half width (5);
      // a vertical one of 0.2 moves up by 0.2 of the half height (12.5).
      {"shift x", {100, 100}, {200, 225}, {0.5, 0, 0}, {0.5, 0.1, 0}, {105, 100}, {205, 225}},
      {"shift y", {100, 100}, {200, 225}, {0.5, 0, 0}, {0.5, 0, 0.2}, {100, 88}, {200, 212}},
  };
  for (const TRefitRow& r : rows) {
    SCOPED_TRACE(r.name);
    QPoint lt = r.lt, rb = r.rb;
    EXPECT_TRUE(RefitCrop(lt, rb, r.from, r.to));
    EXPECT_EQ(lt, r.wantLt);
    EXPECT_EQ(rb, r.wantRb);
  }
}

TEST(RefitCrop, LeavesTheCropAloneWhenNothingSoundCanBeComputed) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const QPoint lt0(100, 100), rb0(200, 225);
  struct Row {
    const char* name;
    QPoint lt, rb;
    TFacePlacement from, to;
  } rows[] = {
      {"crop not set", {0, 0}, {0, 0}, {0.5, 0, 0}, {0.25, 0, 0}},
      {"new frame without face scale", lt0, rb0, {0.5, 0, 0}, {0, 0.1, 0.1}},
      {"new frame without face scale, shift x only", lt0, rb0, {0.5, 0, 0}, {0, 0.1, 0}},
      {"old frame without face scale", lt0, rb0, {0, 0, 0}, {0.5, 0, 0}},
      {"negative face scale", lt0, rb0, {0.5, 0, 0}, {-0.5, 0, 0}},
      {"scale not a number", lt0, rb0, {nan, 0, 0}, {0.5, 0, 0}},
      {"new scale not a number", lt0, rb0, {0.5, 0, 0}, {nan, 0, 0}},
      {"endless shift", lt0, rb0, {0.5, inf, 0}, {0.5, 0, 0}},
      {"crop beyond any pixel range", lt0, rb0, {1e9, 0, 0}, {1e-9, 0, 0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QPoint lt = r.lt, rb = r.rb;
    EXPECT_FALSE(RefitCrop(lt, rb, r.from, r.to));
    EXPECT_EQ(lt, r.lt);
    EXPECT_EQ(rb, r.rb);
  }
}

}  // namespace
