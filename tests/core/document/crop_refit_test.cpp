// Carrying a crop over from one frame to another by the two frames' face
// placements.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include <QRect>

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
      // Same scale, the new frame wants the face left of and below its centre:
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
      // Crops without an area are drawn from the head, as if not set.
      {"a point", {150, 150}, {150, 150}, {0.5, 0, 0}, {0.25, 0, 0}},
      {"no width", {100, 100}, {100, 225}, {0.5, 0, 0}, {0.25, 0, 0}},
      {"inside out", {200, 225}, {100, 100}, {0.5, 0, 0}, {0.25, 0, 0}},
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

// A crop refitted for a vignette of 4 : 5 is one that reading a project file
// keeps as it is; for any other (or an unknown) aspect it is the refit alone.
TEST(RefitCrop, OnAVignetteOf4To5GivesWhatReadingTheFileKeeps) {
  const TFacePlacement framed{0.6, 0.1, -0.25}, wide{0.3, 0, 0};
  const struct {
    const char* name;
    double aspect;
    QPoint wantLt, wantRb;
  } rows[] = {
      // The refit alone gives (67, 0) - (369, 376): 302 x 376, which reading
      // would make (67, -1) - (369, 377).
      {"4 : 5", 0.8, {67, -1}, {369, 377}},
      {"aspect not known", 0, {67, 0}, {369, 376}},
      {"a square vignette", 1.0, {67, 0}, {369, 376}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QPoint lt(150, 118), rb(301, 306);  // 151 x 188, as reading keeps it
    ASSERT_TRUE(RefitCrop(lt, rb, framed, wide, r.aspect));
    EXPECT_EQ(lt, r.wantLt);
    EXPECT_EQ(rb, r.wantRb);
  }
  // Every crop reading keeps, refitted between frames placed every way, reads
  // back as it is: the refit alone with the height reading gives its width,
  // about the same centre.
  const TFacePlacement frames[] = {framed, wide, {1, 0, 0}, {0.45, -0.2, 0.35}, {0.8, 0.15, 0.1}};
  int fitted = 0;
  for (int w = 101; w < 140; w += 3)
    for (int top = -7; top < 20; top += 5) {
      QPoint lt0(40, top), rb0(40 + w, top + w);
      FitCropProportion(lt0, rb0);  // as a file read gives it
      for (const TFacePlacement& a : frames)
        for (const TFacePlacement& b : frames) {
          SCOPED_TRACE(testing::Message() << w << " wide at " << top << ", " << a.Scale << " to " << b.Scale);
          QPoint lt = lt0, rb = rb0, plainLt = lt0, plainRb = rb0;
          ASSERT_TRUE(RefitCrop(lt, rb, a, b, 0.8));
          ASSERT_TRUE(RefitCrop(plainLt, plainRb, a, b));
          QPoint readLt = lt, readRb = rb;
          FitCropProportion(readLt, readRb);
          EXPECT_EQ(readLt, lt);
          EXPECT_EQ(readRb, rb);
          EXPECT_EQ(lt.x(), plainLt.x());
          EXPECT_EQ(rb.x(), plainRb.x());
          EXPECT_LE(std::abs((lt.y() + rb.y()) - (plainLt.y() + plainRb.y())), 1);
          fitted += lt != plainLt || rb != plainRb;
        }
    }
  EXPECT_GT(fitted, 0);  // the refit alone is not always kept
}


// ---- The crop a portrait gets before it is framed by hand ----

TEST(DefaultCrop, PutsTheHeadWhereTheFrameWantsTheFaceInsideThePhoto) {
  // A 1000 x 1250 photo whose head area (hair to chin) is 300 pixels high,
  // centred at (500, 400).
  const TFloatRect head{0.4f, 0.2f, 0.6f, 0.44f};
  const TFloatRect edgeHead{0.0f, 0.1f, 0.3f, 0.5f};
  // 600 x 800 pixels centred at (1300, 625) of a 2000 x 1250 photo.
  const TFloatRect bigHead{0.5f, 0.1f, 0.8f, 0.9f};
  struct Row {
    const char* name;
    QSize photo;
    const TFloatRect* head;
    double aspect;
    TFacePlacement placement;
    QPoint wantLt, wantRb;
  } rows[] = {
      // Face scale 1: the head fills three fifths of the crop's height, centred.
      {"plain frame", {1000, 1250}, &head, 0.8, {1, 0, 0}, {300, 150}, {700, 650}},
      // Half the face scale: a crop twice as large, which would reach past the
      // top: it is moved down into the photo, keeping its size.
      {"small face", {1000, 1250}, &head, 0.8, {0.5, 0, 0}, {100, 0}, {900, 1000}},
      // The shifts move the crop so that the head lies where the refit keeps it.
      {"shifted face", {1000, 1250}, &head, 0.8, {1, 0.2, 0.1}, {340, 125}, {740, 625}},
      // A frame that says nothing of the face counts as a plain one.
      {"no face scale", {1000, 1250}, &head, 0.8, {0, 0.5, 0.5}, {300, 150}, {700, 650}},
      // Another aspect keeps the height and the head's place.
      {"square frame", {1000, 1250}, &head, 1.0, {1, 0, 0}, {250, 150}, {750, 650}},
      // A head at the photo's corner: 212 x 265 (4:5 in whole pixels, from a
      // height of 266.7) moved inside from (-61, -12).
      {"head at the edge", {300, 400}, &edgeHead, 0.8, {1, 0, 0}, {0, 0}, {212, 265}},
      // A crop of 1333 x 1667 does not fit a 1250-pixel height: shrunk about
      // the head's centre to the largest 4:5 crop the photo holds.
      {"head too large for the photo", {2000, 1250}, &bigHead, 0.8, {1, 0, 0}, {800, 0}, {1800, 1250}},
      {"head too large, shifted", {2000, 1250}, &bigHead, 0.8, {1, -0.2, 0.2}, {700, 0}, {1700, 1250}},
      // No head area: the largest rectangle of the aspect, centred.
      {"no head, tall photo", {800, 1600}, nullptr, 0.8, {0.5, 0.2, 0.2}, {0, 300}, {800, 1300}},
      {"no head, wide photo", {1600, 1000}, nullptr, 0.8, {1, 0, 0}, {400, 0}, {1200, 1000}},
      {"no head, same aspect", {1000, 1250}, nullptr, 0.8, {1, 0, 0}, {0, 0}, {1000, 1250}},
      // 1000 x 1250 centred on 1001 x 1253: the half pixels round to even.
      {"no head, odd size", {1001, 1253}, nullptr, 0.8, {1, 0, 0}, {0, 2}, {1000, 1252}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QPoint lt, rb;
    ASSERT_TRUE(DefaultCrop(r.photo, r.head, r.aspect, r.placement, kWholeFrameWindow, lt, rb));
    EXPECT_EQ(lt, r.wantLt);
    EXPECT_EQ(rb, r.wantRb);
    // Nothing of it lies past the photo, and a 4:5 crop is one that reading
    // a project keeps as it is.
    EXPECT_TRUE(QRect(QPoint(0, 0), r.photo).contains(QRect(lt, rb - QPoint(1, 1))));
    if (r.aspect == 0.8) {
      EXPECT_EQ((rb.x() - lt.x()) * 5, (rb.y() - lt.y()) * 4);
    }
  }
}

TEST(DefaultCrop, OnlyWhatShowsThroughTheFramesWindowStaysInsideThePhoto) {
  // A frame with a border: the photo shows through 0.15..0.85 of its width and
  // 0.1..0.8 of its height, and it wants the head in that window (its face
  // scale the window's share of the height, its shift the window's centre).
  const TFrameWindow window{0.15, 0.1, 0.85, 0.8};
  const TFacePlacement inWindow{0.7, 0, -0.1};
  // Heads 300 pixels high (a crop of 572 x 715) in a 1000 x 1250 photo:
  // centred, with the hair 125 and 62.5 pixels below the top edge, and near
  // the left edge; and one 800 pixels high, whose window the photo cannot hold.
  const TFloatRect middle{0.4f, 0.38f, 0.6f, 0.62f};
  const TFloatRect nearTop{0.4f, 0.1f, 0.6f, 0.34f};
  const TFloatRect atTop{0.4f, 0.05f, 0.6f, 0.29f};
  const TFloatRect nearLeft{0.02f, 0.3f, 0.22f, 0.54f};
  const TFloatRect large{0.1f, 0.1f, 0.9f, 0.74f};
  const TFloatRect atCorner{0.0f, 0.02f, 0.2f, 0.26f};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* name;
    const TFloatRect* head;
    TFrameWindow window;
    QPoint wantLt, wantRb;
  } rows[] = {
      // The head where the frame wants it; the crop lies inside anyway.
      {"room all round", &middle, window, {214, 303}, {786, 1018}},
      // The crop reaches 47 pixels above the photo, under the border: it
      // stays there, so the head stays where the frame wants it.
      {"hair near the top", &nearTop, window, {214, -47}, {786, 668}},
      // The window would reach past the top: moved down only until its top
      // (71 of the crop's pixels down, rounded outwards) meets the photo's.
      {"hair at the top", &atTop, window, {214, -71}, {786, 644}},
      // Across as well: the window's left (85 pixels in) meets the photo's.
      {"head near the left edge", &nearLeft, window, {-85, 203}, {487, 918}},
      // The window is shrunk about the head's centre until the photo just
      // holds it (357 x 4 by 357 x 5 pixels), then moved onto the photo.
      {"window larger than the photo", &large, window, {-214, -178}, {1214, 1607}},
      // A window running to the crop's left and top edges keeps those edges
      // on the photo.
      {"window at the crop's corner", &atCorner, {0, 0, 0.85, 0.8}, {0, 0}, {572, 715}},
      // Without a head the whole crop lies inside the photo, centred.
      {"no head", nullptr, window, {0, 0}, {1000, 1250}},
      // A window that is no proper part of the crop counts as the whole.
      {"window inside out", &atTop, {0.85, 0.8, 0.15, 0.1}, {214, 0}, {786, 715}},
      {"window beyond the crop", &atTop, {-0.1, 0.1, 0.85, 0.8}, {214, 0}, {786, 715}},
      {"window not a number", &atTop, {0.15, nan, 0.85, 0.8}, {214, 0}, {786, 715}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QPoint lt, rb;
    ASSERT_TRUE(DefaultCrop({1000, 1250}, r.head, 0.8, inWindow, r.window, lt, rb));
    EXPECT_EQ(lt, r.wantLt);
    EXPECT_EQ(rb, r.wantRb);
    EXPECT_EQ((rb.x() - lt.x()) * 5, (rb.y() - lt.y()) * 4);
    // What shows through the frame's window lies inside the photo.
    const double w = rb.x() - lt.x(), h = rb.y() - lt.y();
    EXPECT_GE(lt.x() + window.Left * w, 0);
    EXPECT_GE(lt.y() + window.Top * h, 0);
    EXPECT_LE(lt.x() + window.Right * w, 1000);
    EXPECT_LE(lt.y() + window.Bottom * h, 1250);
  }
}

TEST(DefaultCrop, ATinyHeadGetsAWhole4By5CropWhereThePhotoHoldsOne) {
  // Heads 0.78 to 1.49 pixels high ask for crops 1.3 to 2.48 pixels high: the
  // smallest crop of 4 : 5 in whole pixels is 4 x 5, which the photo holds.
  for (double headPixels : {0.78, 0.96, 1.2, 1.49}) {
    SCOPED_TRACE(testing::Message() << headPixels << " pixels");
    const float top = 0.5f, bottom = top + float(headPixels / 1250);
    const TFloatRect head{0.5f, top, 0.5f + float(headPixels / 1000), bottom};
    QPoint lt, rb;
    ASSERT_TRUE(DefaultCrop({1000, 1250}, &head, 0.8, {1, 0, 0}, kWholeFrameWindow, lt, rb));
    EXPECT_EQ(rb - lt, QPoint(4, 5));
  }
  // A photo smaller than 4 x 5 gets what it holds of the crop asked for.
  const TFloatRect head{0.2f, 0.2f, 0.6f, 0.6f};
  QPoint lt, rb;
  ASSERT_TRUE(DefaultCrop({3, 4}, &head, 0.8, {1, 0, 0}, kWholeFrameWindow, lt, rb));
  EXPECT_EQ(lt, QPoint(0, 0));
  EXPECT_EQ(rb, QPoint(2, 3));
}

TEST(DefaultCrop, AHeadCutByTheTopEdgeIsFramedAsTheWholeHead) {
  // A head 300 pixels wide and as high as a whole head area is, in a
  // 1200 x 1500 photo, with a part of its height above the top edge: the
  // search gives only what the photo shows (its top clamped to 0).
  const double pw = 1200, ph = 1500, left = 450, right = 750;
  const double whole = (right - left) * kHeadHeightPerWidth;
  QSize size;
  for (double cut : {0.0, 0.1, 0.15, 0.3}) {
    SCOPED_TRACE(testing::Message() << "cut " << cut);
    const double top = -cut * whole, bottom = top + whole;
    const TFloatRect shown{float(left / pw), float(std::max(top, 0.0) / ph), float(right / pw),
                           float(bottom / ph)};
    for (const TFacePlacement& frame : {TFacePlacement{1, 0, 0}, TFacePlacement{0.9, 0, 0.1}}) {
      QPoint lt, rb;
      ASSERT_TRUE(DefaultCrop({1200, 1500}, &shown, 0.8, frame, kWholeFrameWindow, lt, rb));
      const QSize crop(rb.x() - lt.x(), rb.y() - lt.y());
      // The whole head's height sets the crop's, whatever the edge cut off.
      EXPECT_NEAR(whole / crop.height(), kHeadShareOfCrop * frame.Scale, 0.01);
      if (frame.Scale == 1) {
        if (cut > 0) {
          EXPECT_EQ(crop, size);
        }
        size = crop;
      }
      EXPECT_GE(lt.y(), 0);
    }
  }
  // A head area cut at a side as well has nothing left to measure it by: it
  // is taken as it is.
  const TFloatRect corner{0.0f, 0.0f, 0.25f, 0.1f};
  QPoint lt, rb;
  ASSERT_TRUE(DefaultCrop({1200, 1500}, &corner, 0.8, {1, 0, 0}, kWholeFrameWindow, lt, rb));
  EXPECT_EQ(rb.y() - lt.y(), 250);  // 150 / 0.6
}

TEST(DefaultCrop, AnAreaThatIsNoHeadCountsAsNone) {
  const TFloatRect notHeads[] = {{0.6f, 0.2f, 0.4f, 0.44f},   // right of its left
                                 {-1, -1, -1, -1},            // unset
                                 {0.4f, 0.2f, 0.4f, 0.44f},   // no width
                                 {0.4f, 0.3f, 0.6f, 0.3f},    // no height
                                 {0.4f, 0.2f, 1.5f, 0.44f}};  // beyond the photo
  QPoint centredLt, centredRb;
  ASSERT_TRUE(DefaultCrop({1600, 1000}, nullptr, 0.8, {1, 0, 0}, kWholeFrameWindow, centredLt, centredRb));
  for (const TFloatRect& h : notHeads) {
    QPoint lt, rb;
    ASSERT_TRUE(DefaultCrop({1600, 1000}, &h, 0.8, {1, 0, 0}, kWholeFrameWindow, lt, rb));
    EXPECT_EQ(lt, centredLt) << h.Left << "," << h.Top << "," << h.Right << "," << h.Bottom;
    EXPECT_EQ(rb, centredRb);
  }
  // Nothing to compute: the crop stays.
  const TFloatRect head{0.4f, 0.2f, 0.6f, 0.44f};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (double aspect : {0.0, -1.0, nan}) {
    QPoint lt(1, 2), rb(3, 4);
    EXPECT_FALSE(DefaultCrop({1000, 1250}, &head, aspect, {1, 0, 0}, kWholeFrameWindow, lt, rb)) << aspect;
    EXPECT_EQ(lt, QPoint(1, 2));
    EXPECT_EQ(rb, QPoint(3, 4));
  }
  QPoint lt(1, 2), rb(3, 4);
  EXPECT_FALSE(DefaultCrop({0, 1250}, &head, 0.8, {1, 0, 0}, kWholeFrameWindow, lt, rb));
  EXPECT_EQ(lt, QPoint(1, 2));
}

TEST(DefaultCrop, RefittingToAnotherFrameGivesThatFramesDefault) {
  // The default crop for one frame carried over by RefitCrop lands where the
  // default crop for the other frame lies, to the rounding of its edges (a
  // 4:5 crop is whole multiples of 4 x 5 pixels), as long as both lie inside
  // the photo.
  const TFloatRect head{0.45f, 0.4f, 0.55f, 0.5f};
  const TFacePlacement frames[] = {{1, 0, 0}, {0.5, 0, 0}, {0.4, 0, -0.1}, {0.8, 0.15, 0.25}, {0.3, -0.2, 0.4}};
  for (const TFacePlacement& a : frames)
    for (const TFacePlacement& b : frames) {
      QPoint lt, rb, wantLt, wantRb;
      ASSERT_TRUE(DefaultCrop({6000, 8000}, &head, 0.8, a, kWholeFrameWindow, lt, rb));
      ASSERT_TRUE(DefaultCrop({6000, 8000}, &head, 0.8, b, kWholeFrameWindow, wantLt, wantRb));
      ASSERT_TRUE(RefitCrop(lt, rb, a, b));
      SCOPED_TRACE(testing::Message() << a.Scale << "/" << a.X << "/" << a.Y << " to " << b.Scale << "/" << b.X
                                      << "/" << b.Y);
      const double tolerance = 0.002 * (wantRb.y() - wantLt.y());
      EXPECT_NEAR(lt.x(), wantLt.x(), tolerance);
      EXPECT_NEAR(lt.y(), wantLt.y(), tolerance);
      EXPECT_NEAR(rb.x(), wantRb.x(), tolerance);
      EXPECT_NEAR(rb.y(), wantRb.y(), tolerance);
    }
}

}  // namespace
