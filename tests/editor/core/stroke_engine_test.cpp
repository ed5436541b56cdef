// Scripted strokes through the engine with a clock of our own: dab spacing,
// the repeat timer, one history step per stroke, the clone source, the fill,
// the picker and the ends of strokes whose release never came.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base/uiservices.h"
#include "editor/core/edit_session.h"
#include "editor/core/tools.h"

namespace {

TBitmap32 Grey(int w, int h, int v) {
  TBitmap32 b(w, h);
  b.Clear(Color32(uint8_t(v), uint8_t(v), uint8_t(v)));
  return b;
}

struct TFixture {
  TBitmap32 source = Grey(60, 60, 100);
  TBitmap32 picture = source;
  TEditSession session{picture, &source};
  TStrokeEngine& engine = session.Engine();
  int historyCalls = 0;
  TFixture() { session.OnHistoryChanged = [this] { ++historyCalls; }; }
};

TEST(StrokeEngine, DragSpacesDabsBySixthOfTheSize) {
  struct Row {
    const char* what;
    int tool;
    int dabs;
    QRect rect;
  };
  // Size 30: a dab every 5 pixels of travel. Press at (20, 20), ten moves of
  // one pixel to (30, 20): dabs at 20, 25 and 30. Liquify dabs on every move.
  const Row rows[] = {
      {"eraser", tlEraser, 3, QRect(5, 5, 40, 30)},
      {"blur", tlBlur, 3, QRect(5, 5, 40, 30)},
      {"liquify", tlLiquify, 10, QRect(5, 5, 40, 30)},
      {"history brush", tlHistoryBrush, 3, QRect(5, 5, 40, 30)},
  };
  for (const Row& r : rows) {
    TFixture f;
    f.engine.Tool = r.tool;
    f.engine.Brush.size = 30;
    uint32_t now = 1000;
    f.engine.Press(QPoint(20, 20), 0, now);
    EXPECT_TRUE(f.engine.Painting()) << r.what;
    for (int x = 21; x <= 30; ++x) f.engine.Move(QPoint(x, 20), 0, true, now += 16);
    f.engine.Release(QPoint(30, 20), true, now);
    EXPECT_FALSE(f.engine.ButtonHeld()) << r.what;
    EXPECT_EQ(f.engine.DabCount(), r.dabs) << r.what;
    EXPECT_EQ(f.engine.EditRect(), r.rect) << r.what;
    ASSERT_EQ(f.session.History().Count(), 1) << r.what;
    EXPECT_EQ(f.session.History().Name(0), ToolName(r.tool)) << r.what;
    EXPECT_EQ(f.session.History().StepRect(0), r.rect) << r.what;
    EXPECT_TRUE(f.session.Edited) << r.what;
  }
}

TEST(StrokeEngine, FastMoveLaysDabsAlongTheWholeSegment) {
  // One mouse event far from the last dab fills the gap with dabs a sixth of
  // the brush apart, so the stroke is one unbroken line. Hard eraser: every
  // dab whitens the pixels within its radius.
  struct Row {
    const char* what;
    int size;
    std::vector<QPoint> moves;  // after the press at (10, 30)
    int dabs;
  };
  const Row rows[] = {
      // 40 pixels at a spacing of 2: 20 dabs after the press.
      {"one jump to the right", 12, {{50, 30}}, 21},
      // 5 + 5 pixels at a spacing of 6; the second move carries on from the
      // last dab (at 16), so it lays a dab at 22 and not one at 26.
      {"two short jumps", 36, {{15, 30}, {25, 30}}, 3},
      // Brushes under 6 pixels still dab once a pixel, not several times on it.
      {"small brush", 4, {{20, 30}}, 11},
      // A diagonal of 24 x 18 (30 pixels) at a spacing of 5: 6 dabs.
      {"diagonal", 30, {{34, 48}}, 7},
  };
  for (const Row& r : rows) {
    TFixture f;
    f.engine.Tool = tlEraser;
    f.engine.Brush.size = r.size;
    f.engine.Brush.exposure = 99;
    f.engine.Brush.hardness = 99;
    f.engine.Press(QPoint(10, 30), 0, 0);
    uint32_t now = 0;
    for (QPoint m : r.moves) f.engine.Move(m, 0, true, now += 16);
    EXPECT_EQ(f.engine.DabCount(), r.dabs) << r.what;
    // Every pixel of the straight path from the press to the last mouse point changed.
    const QPoint a(10, 30), b = r.moves.back();
    const int steps = std::max(std::abs(b.x() - a.x()), std::abs(b.y() - a.y()));
    for (int k = 0; k <= steps; ++k) {
      const QPoint p(a.x() + (b.x() - a.x()) * k / steps, a.y() + (b.y() - a.y()) * k / steps);
      ASSERT_GT(RedOf(f.picture.Pixel(p.x(), p.y())), 200) << r.what << " at " << p.x() << "," << p.y();
    }
    f.engine.Release(b, true, now);
    // The one step undoes the whole line.
    EXPECT_EQ(f.session.MakeUndo(1), 1) << r.what;
    EXPECT_EQ(f.picture, f.source) << r.what;
  }
}

TEST(StrokeEngine, StrokeIsOneStepThatUndoesExactly) {
  TFixture f;
  f.picture.FillRect(QRect(0, 0, 30, 60), Color32(30, 60, 90));  // two tones, so every tool has work
  const TBitmap32 before = f.picture;
  f.engine.Tool = tlDodge;
  f.engine.Brush.size = 12;
  f.engine.Press(QPoint(5, 5), 0, 0);
  for (int i = 1; i <= 40; ++i) f.engine.Move(QPoint(5 + i, 5 + i), 0, true, uint32_t(i * 10));
  f.engine.Release(QPoint(45, 45), true, 400);
  const TBitmap32 after = f.picture;
  ASSERT_NE(after, before);
  // The step's rectangle reaches beyond the picture's top-left but is kept clipped.
  EXPECT_EQ(f.session.History().StepRect(0), f.engine.EditRect().intersected(f.picture.BoundsRect()));
  EXPECT_EQ(f.session.MakeUndo(1), 1);
  EXPECT_EQ(f.picture, before);
  EXPECT_EQ(f.session.MakeRedo(1), 1);
  EXPECT_EQ(f.picture, after);
}

// A picture of noise larger than the blocks the stroke's before picture is
// kept in, so that before pixels taken from the wrong moment show.
TBitmap32 Noise(int w, int h, unsigned seed) {
  TBitmap32 b(w, h);
  uint32_t x = seed;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      x = x * 1664525u + 1013904223u;
      b.SetPixel(i, j, 0xFF000000u | (x >> 8));
    }
  return b;
}

TEST(StrokeEngine, EachStrokeUndoesToThePictureAtItsOwnPress) {
  // Strokes follow each other over the same blocks, with undo, redo and a
  // change from outside the engine in between: every step's before pixels are
  // those of its own press.
  TBitmap32 source = Noise(150, 140, 1);
  TBitmap32 picture = source;
  TEditSession session(picture, &source);
  TStrokeEngine& engine = session.Engine();
  engine.Brush.size = 30;
  std::vector<TBitmap32> states{picture};
  auto stroke = [&](int tool, QPoint from, QPoint to) {
    engine.Tool = tool;
    engine.Press(from, 0, 0);
    engine.Move(to, 0, true, 10);
    engine.Release(to, true, 20);
  };
  stroke(tlEraser, {20, 20}, {120, 20});
  states.push_back(picture);
  stroke(tlBlur, {60, 10}, {60, 130});  // crosses the first stroke
  states.push_back(picture);
  ASSERT_EQ(session.MakeUndo(1), 1);
  ASSERT_EQ(picture, states[1]);
  // A command outside the engine changes pixels the next stroke paints over.
  const TBitmap32 beforeFill = picture;
  picture.FillRect(QRect(50, 50, 40, 40), Color32(9, 99, 199));
  session.RecordStep(QStringLiteral("заливка"), QRect(50, 50, 40, 40), beforeFill);
  states[2] = picture;
  stroke(tlDodge, {40, 70}, {130, 70});
  states.push_back(picture);
  for (int i = int(states.size()) - 2; i >= 0; --i) {
    ASSERT_EQ(session.MakeUndo(1), 1);
    EXPECT_EQ(picture, states[size_t(i)]) << "undo to state " << i;
  }
  EXPECT_EQ(session.MakeRedo(3), 3);
  EXPECT_EQ(picture, states.back());
}

TEST(StrokeEngine, CloneReadsThePictureAsTheLastStrokeLeftIt) {
  // The clone source lies where the previous stroke painted: the copy shows
  // that paint, not the picture before it.
  TBitmap32 source = Noise(150, 140, 2);
  TBitmap32 picture = source;
  TEditSession session(picture, &source);
  TStrokeEngine& engine = session.Engine();
  engine.Brush.size = 10;
  engine.Brush.exposure = 99;
  engine.Brush.hardness = 99;
  engine.Brush.color = 0xFF00FF00u;
  engine.Tool = tlPaint;
  for (int pass = 0; pass < 6; ++pass) {  // opaque enough to read back as green
    engine.Press(QPoint(100, 100), 0, 0);
    engine.Release(QPoint(100, 100), true, 1);
  }
  const TColor32 painted = picture.Pixel(100, 100);
  ASSERT_EQ(GreenOf(painted), 255);
  engine.Tool = tlCloneStamp;
  engine.StampCoord = QPoint(100, 100);
  engine.StampDelta = QPoint(0, 0);
  for (int pass = 0; pass < 6; ++pass) {
    engine.Press(QPoint(20, 20), 0, 0);
    engine.Release(QPoint(20, 20), true, 1);
  }
  EXPECT_EQ(picture.Pixel(20, 20), painted);
}

TEST(StrokeEngine, RepeatTimerDabsWhileResting) {
  struct Row {
    const char* what;
    int tool;
    std::vector<uint32_t> ticks;  // the press is at 0
    int dabs;
  };
  const Row rows[] = {
      {"blur: 300 too early, 600 and 1200 dab (401 after the last)", tlBlur, {300, 600, 900, 1200}, 3},
      {"burn", tlBurn, {450}, 2},
      {"sponge", tlSponge, {400}, 1},
      {"eraser does not repeat", tlEraser, {600, 1200}, 1},
      {"paint does not repeat", tlPaint, {600, 1200}, 1},
      {"liquify does not repeat", tlLiquify, {600, 1200}, 0},
  };
  for (const Row& r : rows) {
    TFixture f;
    f.engine.Tool = r.tool;
    f.engine.Press(QPoint(30, 30), 0, 0);
    for (uint32_t t : r.ticks) f.engine.Tick(QPoint(30, 30), true, t);
    EXPECT_EQ(f.engine.DabCount(), r.dabs) << r.what;
    f.engine.Release(QPoint(30, 30), true, 2000);
  }
}

TEST(StrokeEngine, RepeatTimerUsesTheClockAcrossItsWrap) {
  TFixture f;
  f.engine.Tool = tlBlur;
  f.engine.Press(QPoint(30, 30), 0, 0xFFFFFF00u);
  f.engine.Tick(QPoint(30, 30), true, 0x00000100u);  // 512 ms later
  EXPECT_EQ(f.engine.DabCount(), 2);
}

TEST(StrokeEngine, StrokeEndsWhenTheButtonIsNoLongerDown) {
  for (bool byTick : {false, true}) {
    TFixture f;
    f.engine.Tool = tlEraser;
    f.engine.Press(QPoint(10, 10), 0, 0);
    if (byTick)
      f.engine.Tick(QPoint(10, 10), false, 500);
    else
      f.engine.Move(QPoint(40, 40), 0, false, 500);
    EXPECT_FALSE(f.engine.ButtonHeld()) << byTick;
    EXPECT_EQ(f.session.History().Count(), 1) << byTick;
    // Later moves paint nothing more.
    const TBitmap32 now = f.picture;
    f.engine.Move(QPoint(50, 50), 0, true, 600);
    EXPECT_EQ(f.picture, now) << byTick;
  }
}

TEST(StrokeEngine, UndoAndRedoWaitForTheStrokeToEnd) {
  TFixture f;
  f.engine.Tool = tlEraser;
  f.engine.Press(QPoint(10, 10), 0, 0);
  f.engine.Release(QPoint(10, 10), true, 10);
  f.engine.Press(QPoint(40, 40), 0, 20);
  EXPECT_EQ(f.session.MakeUndo(1), 0);
  EXPECT_FALSE(f.session.RestoreSource());
  f.engine.Release(QPoint(40, 40), true, 30);
  EXPECT_EQ(f.session.MakeUndo(2), 2);
  EXPECT_EQ(f.picture, f.source);
}

TEST(StrokeEngine, CloneSourceIsSetByAltClickAndFixedByTheNextStroke) {
  TFixture f;
  TScopedUiRecorder ui;
  f.picture.FillRect(QRect(0, 0, 10, 10), Color32(200, 0, 0));
  f.engine.Tool = tlCloneStamp;
  f.engine.Brush.size = 4;
  f.engine.Brush.exposure = 99;
  f.engine.Brush.hardness = 99;

  // Without a source: the message, no stroke, nothing changed.
  const TBitmap32 before = f.picture;
  f.engine.Press(QPoint(40, 40), 0, 0);
  EXPECT_FALSE(f.engine.ButtonHeld());
  f.engine.Move(QPoint(45, 40), 0, true, 10);
  f.engine.Release(QPoint(45, 40), true, 20);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, kMsgNoCloneSource);
  EXPECT_EQ(f.picture, before);
  EXPECT_EQ(f.session.History().Count(), 0);

  // Alt-click sets the source and records nothing.
  f.engine.Press(QPoint(5, 5), smAlt, 30);
  f.engine.Release(QPoint(5, 5), true, 40);
  EXPECT_EQ(f.engine.StampCoord, QPoint(5, 5));
  EXPECT_EQ(f.session.History().Count(), 0);

  // The next stroke fixes the offset from its own press point and copies the red.
  f.engine.Press(QPoint(40, 40), 0, 50);
  f.engine.Release(QPoint(40, 40), true, 60);
  EXPECT_EQ(f.engine.StampDelta, QPoint(-35, -35));
  EXPECT_EQ(RedOf(f.picture.Pixel(40, 40)), (200 * 252 + 100 * 3 + 127) / 255);
  EXPECT_EQ(f.session.History().Count(), 1);
  // A later stroke keeps the offset.
  f.engine.Press(QPoint(50, 20), 0, 70);
  f.engine.Release(QPoint(50, 20), true, 80);
  EXPECT_EQ(f.engine.StampDelta, QPoint(-35, -35));
}

TEST(StrokeEngine, FillRunsOnlyOnTheLeftReleaseOfALeftPress) {
  TFixture f;
  f.engine.Tool = tlFill;
  f.engine.Brush.color = 0xFF00FF00u;
  const TBitmap32 before = f.picture;

  f.engine.Release(QPoint(5, 5), true, 0);  // no press
  EXPECT_EQ(f.picture, before);
  f.engine.Press(QPoint(5, 5), 0, 10);
  f.engine.Release(QPoint(5, 5), false, 20);  // another button
  EXPECT_EQ(f.picture, before);
  f.engine.Move(QPoint(6, 5), 0, false, 30);  // the left release was lost
  f.engine.Release(QPoint(6, 5), true, 40);
  EXPECT_EQ(f.picture, before);

  f.engine.Press(QPoint(5, 5), 0, 50);
  f.engine.Release(QPoint(5, 5), true, 60);
  EXPECT_EQ(f.picture.Pixel(59, 59), 0xFF00FF00u);
  ASSERT_EQ(f.session.History().Count(), 1);
  EXPECT_EQ(f.session.History().Name(0), QStringLiteral("заливка"));
  EXPECT_EQ(f.session.MakeUndo(1), 1);
  EXPECT_EQ(f.picture, before);
}

TEST(StrokeEngine, EveryPaintingToolChangesThePicture) {
  // A two-tone picture, so that blur and sharpen have an edge to work on.
  for (int tool : {tlBlur, tlDodge, tlCloneStamp, tlEraser, tlBurn, tlSponge, tlSharpen, tlPaint, tlLiquify,
                   tlHistoryBrush}) {
    TFixture f;
    f.source.Clear(Color32(30, 200, 90));
    f.picture.FillRect(QRect(30, 0, 30, 60), Color32(200, 60, 160));
    const TBitmap32 before = f.picture;
    f.engine.Tool = tool;
    f.engine.Brush.color = 0xFF0000FFu;
    f.engine.StampCoord = QPoint(10, 10);
    f.engine.Press(QPoint(30, 30), 0, 0);
    f.engine.Move(QPoint(34, 30), 0, true, 10);
    f.engine.Move(QPoint(38, 30), 0, true, 20);
    f.engine.Release(QPoint(38, 30), true, 30);
    EXPECT_NE(f.picture, before) << ToolName(tool).toStdString();
    EXPECT_EQ(f.session.History().Count(), 1) << ToolName(tool).toStdString();
  }
}

TEST(StrokeEngine, PickerAndAltWithThePaintBrushTakeTheColour) {
  TFixture f;
  f.picture.SetPixel(7, 8, 0xFF123456u);
  TColor32 picked = 0;
  f.engine.OnColorPicked = [&](TColor32 c) { picked = c; };
  f.engine.Tool = tlPicker;
  f.engine.Press(QPoint(7, 8), 0, 0);
  f.engine.Release(QPoint(7, 8), true, 1);
  EXPECT_EQ(picked, 0xFF123456u);

  f.engine.Tool = tlPaint;
  f.engine.AltKeyHeld = true;
  f.picture.SetPixel(20, 20, 0xFF654321u);
  const TBitmap32 before = f.picture;
  f.engine.Press(QPoint(20, 20), smAlt, 10);
  f.engine.Release(QPoint(20, 20), true, 20);
  EXPECT_EQ(f.engine.Brush.color, 0xFF654321u);
  EXPECT_EQ(f.picture, before) << "no paint where the colour was picked";
  EXPECT_EQ(f.session.History().Count(), 0);
  EXPECT_FALSE(f.session.Edited);
}

TEST(StrokeEngine, ModifiersSwapTheActionOnlyAsThePressAndDragAllow) {
  // Dodge pressed with Shift still dodges; pressed with Alt it burns.
  struct Row {
    int modifiers;
    bool lighter;
  };
  for (const Row& r : {Row{0, true}, Row{smShift, true}, Row{smAlt, false}}) {
    TFixture f;
    f.engine.Tool = tlDodge;
    f.engine.Press(QPoint(30, 30), r.modifiers, 0);
    f.engine.Release(QPoint(30, 30), true, 1);
    EXPECT_EQ(RedOf(f.picture.Pixel(30, 30)) > 100, r.lighter) << r.modifiers;
  }
  // While dragging, Shift swaps too. The burn dabs of the drag start 2 pixels
  // right of the press, so (5, 10) keeps the press's dodge alone.
  TFixture f;
  f.engine.Tool = tlDodge;
  f.engine.Brush.size = 12;
  f.engine.Brush.exposure = 99;
  f.engine.Brush.hardness = 99;
  f.engine.Press(QPoint(10, 10), 0, 0);
  f.engine.Move(QPoint(40, 10), smShift, true, 5);
  f.engine.Release(QPoint(40, 10), true, 6);
  EXPECT_GT(RedOf(f.picture.Pixel(5, 10)), 100);
  EXPECT_LT(RedOf(f.picture.Pixel(40, 10)), 100);
}

TEST(StrokeEngine, SelectionFromThePressConfinesTheStroke) {
  TFixture f;
  auto sel = std::make_shared<TSelectionCoverage>();
  sel->width = sel->height = 60;
  sel->alpha.assign(3600, 0);
  for (int y = 0; y < 60; ++y)
    for (int x = 30; x < 60; ++x) sel->alpha[size_t(y * 60 + x)] = 255;
  f.session.SetSelection(sel);
  f.engine.Tool = tlEraser;
  f.engine.Press(QPoint(30, 30), 0, 0);
  f.session.SetSelection(nullptr);  // a change during the stroke waits for the next one
  f.engine.Move(QPoint(30, 40), 0, true, 10);
  f.engine.Release(QPoint(30, 40), true, 20);
  EXPECT_EQ(f.picture.Pixel(29, 35), f.source.Pixel(29, 35));
  EXPECT_NE(f.picture.Pixel(31, 35), f.source.Pixel(31, 35));
}

TEST(StrokeEngine, NoToolHandScrollAndSelectionToolsPaintNothing) {
  struct Row {
    int tool;
    bool handScroll;
  };
  for (const Row& r : {Row{tlNone, false}, Row{tlEraser, true}, Row{tlSelRect, false}, Row{tlSelPoly, false}}) {
    TFixture f;
    f.engine.Tool = r.tool;
    f.engine.HandScrollActive = r.handScroll;
    f.engine.Press(QPoint(30, 30), 0, 0);
    EXPECT_TRUE(f.engine.ButtonHeld());
    f.engine.Move(QPoint(40, 40), 0, true, 10);
    f.engine.Tick(QPoint(40, 40), true, 1000);
    f.engine.Release(QPoint(40, 40), true, 1010);
    EXPECT_EQ(f.picture, f.source) << r.tool;
    EXPECT_EQ(f.session.History().Count(), 0) << r.tool;
  }
}

TEST(StrokeEngine, ResultIsOpaqueAndRestoreSourceKeepsEdited) {
  TFixture f;
  f.picture.SetPixel(3, 3, 0x00000000u);
  const TBitmap32 result = f.session.Result();
  EXPECT_EQ(result.Pixel(3, 3), 0xFF000000u);
  EXPECT_EQ(result.Pixel(4, 4), f.picture.Pixel(4, 4));
  EXPECT_EQ(f.picture.Pixel(3, 3), 0x00000000u) << "the picture itself is not touched";

  f.engine.Tool = tlEraser;
  f.engine.Press(QPoint(30, 30), 0, 0);
  f.engine.Release(QPoint(30, 30), true, 1);
  EXPECT_TRUE(f.session.RestoreSource());
  EXPECT_EQ(f.picture, f.source);
  EXPECT_EQ(f.session.History().Count(), 0);
  EXPECT_TRUE(f.session.Edited);
  EXPECT_EQ(f.session.MakeRedo(1), 0);
}

}  // namespace
