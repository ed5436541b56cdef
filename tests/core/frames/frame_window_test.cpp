// Where a frame lets the photo show through: the box its picture's alpha and
// its mask leave open, found when the frame is read.

#include "core/frames/frame_window.h"

#include <gtest/gtest.h>

#include "core/frames/albo_frame.h"
#include "core/frames/frame_writer.h"
#include "tests/core/frames/frame_fixtures.h"

namespace {

// A 10 x 20 picture, opaque but for a clear window from (2, 1) to (7, 16).
TBitmap32 Bordered() {
  TBitmap32 b(10, 20);
  b.Clear(Color32(200, 160, 40));
  b.FillRect(QRect(2, 1, 6, 16), 0);
  return b;
}

TEST(FrameWindow, IsTheBoxWhereThePictureAndTheMaskLetThePhotoThrough) {
  const TBitmap32 bordered = Bordered();
  TMask8 none, open, cutting, halfCutting, wrongSize;
  open.SetSize(10, 20);
  cutting.SetSize(10, 20);
  halfCutting.SetSize(10, 20);
  wrongSize.SetSize(5, 20);
  wrongSize.Fill(255);
  // The mask cuts the window's left column and its top row away, fully or
  // all but one level.
  for (int y = 0; y < 20; ++y) {
    cutting.SetValue(2, y, 255);
    halfCutting.SetValue(2, y, 254);
  }
  for (int x = 0; x < 10; ++x) {
    cutting.SetValue(x, 1, 255);
    halfCutting.SetValue(x, 1, 254);
  }
  TBitmap32 clear(10, 20), opaque = bordered, nearlyOpaque = bordered;
  opaque.Clear(Color32(1, 2, 3));
  nearlyOpaque.SetPixel(9, 19, Color32(1, 2, 3, 254));
  struct Row {
    const char* name;
    const TBitmap32& picture;
    const TMask8& mask;
    TFrameWindow want;
  } rows[] = {
      {"clear picture", clear, none, {0, 0, 1, 1}},
      {"bordered picture", bordered, none, {0.2, 0.05, 0.8, 0.85}},
      {"mask leaving all open", bordered, open, {0.2, 0.05, 0.8, 0.85}},
      {"mask cutting a column and a row", bordered, cutting, {0.3, 0.1, 0.8, 0.85}},
      {"mask cutting them all but a level", bordered, halfCutting, {0.2, 0.05, 0.8, 0.85}},
      {"mask of another size", bordered, wrongSize, {0.2, 0.05, 0.8, 0.85}},
      {"a corner pixel not quite opaque", nearlyOpaque, none, {0.2, 0.05, 1, 1}},
      // Nothing shows anywhere, or there is no picture: nothing to keep inside.
      {"opaque picture", opaque, none, {0, 0, 1, 1}},
      {"no picture", TBitmap32(), none, {0, 0, 1, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const TFrameWindow w = FrameWindow(r.picture, r.mask);
    EXPECT_DOUBLE_EQ(w.Left, r.want.Left);
    EXPECT_DOUBLE_EQ(w.Top, r.want.Top);
    EXPECT_DOUBLE_EQ(w.Right, r.want.Right);
    EXPECT_DOUBLE_EQ(w.Bottom, r.want.Bottom);
  }
}

TEST(FrameWindow, ReadingAFrameFindsItAndACopyKeepsIt) {
  // The small frame's border is 4 of its 40 x 50 pixels; its half-clear rim
  // lets the photo through, and the corners its mask cuts lie in the border.
  const TFrameWindow want{0.1, 0.08, 0.9, 0.92};
  const TAlboFrame source = fixtures::SmallFrame();
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "old form" : "current form");
    TAlboFrame read;
    ASSERT_TRUE(read.ReadFromBytes(legacy ? LegacyFrameFileBytes(source) : FrameFileBytes(source),
                                   QStringLiteral("f.alf")));
    EXPECT_EQ(read.Window, want);
    // A copy at another size (the screen's) tells its whole frame's window.
    TAlboFrame copy;
    copy.Assign(read);
    copy.Frame = TBitmap32(8, 10);
    EXPECT_EQ(copy.Window, want);
  }
}

}  // namespace
