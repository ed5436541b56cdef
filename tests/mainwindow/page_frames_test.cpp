// The frames the page routines draw with, served from the window's frame
// cache and catalogue: the screen gets the fifth-size copy, print the whole
// frame; face placements come from the catalogue by name, ignoring case.

#include <gtest/gtest.h>

#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/page_frames.h"
#include "tests/mainwindow/catalogue_fixtures.h"

using catfix::TDataDirs;

TEST(PageFrames, ScreenTakesTheFifthSizeCopyAndPrintTheWholeFrame) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.UserAdd(), "big.alf", "Большая", 4, 200, 250);
  TFrameCatalogue catalogue;
  catalogue.LoadShablons();
  TFrameCache cache(&catalogue);
  TCacheFrames frames(cache, &catalogue);

  struct TCase {
    TPageFrameSize size;
    int w, h;
  };
  for (const TCase& c : {TCase{TPageFrameSize::Screen, 40, 50}, TCase{TPageFrameSize::Print, 200, 250}}) {
    const TAlboFrame* f = frames.GetFrame("big.alf", c.size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Frame.Width(), c.w);
    EXPECT_EQ(f->Frame.Height(), c.h);
  }
  // The page routines copy what they get: a person drawn with such a frame
  // keeps it whatever the cache does afterwards.
  TPageFrames page(frames, TPageFrameSize::Screen);
  const auto kept = page.Frame("big.alf");
  ASSERT_TRUE(kept);
  cache.Clear();
  EXPECT_EQ(kept->Picture.Width(), 40);
}

TEST(PageFrames, FacePlacementsComeFromTheCatalogue) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.UserAdd(), "Gold.alf", "Золотая");
  TFrameCatalogue catalogue;
  catalogue.LoadShablons();
  TFrameCache cache(&catalogue);

  struct TCase {
    const TFrameCatalogue* catalogue;
    QString name;
    bool found;
  };
  const TCase cases[] = {
      {&catalogue, "Gold.alf", true},
      {&catalogue, "gold.ALF", true},  // names are looked up ignoring case
      {&catalogue, "silver.alf", false},
      {&catalogue, "", false},
      {nullptr, "Gold.alf", false},  // no catalogue, no placements
  };
  for (const TCase& c : cases) {
    TCacheFrames frames(cache, c.catalogue);
    TFacePlacement p{-1, -1, -1};
    EXPECT_EQ(frames.GetFacePlacement(c.name, p), c.found) << c.name.toStdString();
    if (c.found) {
      // catfix::MakeFrame's placement.
      EXPECT_DOUBLE_EQ(p.Scale, 0.6);
      EXPECT_DOUBLE_EQ(p.X, 0.1);
      EXPECT_DOUBLE_EQ(p.Y, -0.25);
    } else {
      EXPECT_DOUBLE_EQ(p.Scale, -1) << "untouched when not found";
    }
  }
}
