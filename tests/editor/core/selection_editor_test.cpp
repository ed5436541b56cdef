// The selection tools as the canvas drives them: modifier rules, moving,
// free-hand contours, and the keys Enter, Esc and Ctrl+I.
#include "editor/core/selection_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Short names for the three tool numbers the editor takes.
constexpr int R = TSelectionEditor::kToolRect;
constexpr int O = TSelectionEditor::kToolOval;
constexpr int P = TSelectionEditor::kToolPoly;

// Rasterises the contours onto a 100 x 100 coverage mask with alternate filling and sums coverage
// as fractions of 255. A hole contour inside an outer one is therefore subtracted, and anything
// beyond 100 x 100 is not counted.
double Area(const TSelection& s) {
  const TAlphaMask cover = PolygonCoverage(100, 100, ToPolyContours(s.Contours()), TPolyFillMode::pfAlternate);
  double sum = 0;
  for (uint8_t c : cover.alpha) sum += c / 255.0;
  return sum;
}

// A drag with `tool` from a to b: press, a move with the button held, release.
void Drag(TSelectionEditor& e, int tool, QPoint a, QPoint b, int mods = 0) {
  // A press, a move to the midpoint and a move to the end with the button held, then a release,
  // all at scale 1.0.
  e.Press(tool, a, mods, 1.0);
  e.Move(tool, (a + b) / 2, mods, true, 1.0);
  e.Move(tool, b, mods, true, 1.0);
  e.Release(tool);
}

// Expected areas: 20 x 10 = 200. Shift merges two 20 x 20 squares overlapping by 10 x 10 into 700
// as one contour. Alt cuts 10 x 10 from 40 x 40, leaving 1500 with an outer contour and a hole.
// Shift with Alt adds a separate 10 x 20 to 400, giving 600 in two contours. The 40 x 20 oval is
// pi x 20 x 10.
TEST(SelectionEditor, ShapesByDragAndModifiers) {
  struct Row {
    const char* name;
    std::function<void(TSelectionEditor&)> steps;
    double area;
    size_t contours;
  } rows[] = {
      {"a rectangle", [](auto& e) { Drag(e, R, {10, 10}, {30, 20}); }, 200, 1},
      {"dragged up and left", [](auto& e) { Drag(e, R, {30, 20}, {10, 10}); }, 200, 1},
      {"a click leaves no selection", [](auto& e) { Drag(e, R, {10, 10}, {10, 10}); }, 0, 1},
      {"a plain drag replaces",
       [](auto& e) {
         Drag(e, R, {10, 10}, {30, 30});
         Drag(e, R, {50, 50}, {60, 60});
       },
       100, 1},
      {"Shift adds, even from inside",
       [](auto& e) {
         Drag(e, R, {10, 10}, {30, 30});
         Drag(e, R, {20, 20}, {40, 40}, selShift);
       },
       700, 1},
      {"Alt cuts out",
       [](auto& e) {
         Drag(e, R, {10, 10}, {50, 50});
         Drag(e, R, {20, 20}, {30, 30}, selAlt);
       },
       1500, 2},
      {"Alt over everything leaves nothing",
       [](auto& e) {
         Drag(e, R, {10, 10}, {30, 30});
         Drag(e, R, {0, 0}, {60, 60}, selAlt);
       },
       0, 1},
      {"Shift wins over Alt",
       [](auto& e) {
         Drag(e, R, {10, 10}, {30, 30});
         Drag(e, R, {40, 10}, {50, 30}, selShift | selAlt);
       },
       600, 2},
      {"an oval", [](auto& e) { Drag(e, O, {10, 20}, {50, 40}); }, std::numbers::pi * 200, 1},
  };
  for (const Row& r : rows) {
    TSelectionEditor e;
    r.steps(e);
    // The tolerance of 3 absorbs the coverage rounding along the oval's curved edge.
    EXPECT_NEAR(Area(e.Selection()), r.area, 3.0) << r.name;
    EXPECT_EQ(e.Selection().Contours().size(), r.contours) << r.name;
    EXPECT_EQ(e.Selection().HasSelection(), r.area > 0) << r.name;
  }
}

// The press lands inside at (15, 15) and the last move is (18, 25), an offset of (3, 10). So the
// rectangle (10, 10, 20, 10) moves to (13, 20, 20, 10) with its area exactly unchanged.
TEST(SelectionEditor, PressInsideMovesOrDrops) {
  TSelectionEditor e;
  Drag(e, R, {10, 10}, {30, 20});
  // A drag from inside moves it by whole pixels.
  e.Press(R, {15, 15}, 0, 1.0);
  EXPECT_TRUE(e.Moving());
  e.Move(R, {16, 20}, 0, true, 1.0);
  e.Move(R, {18, 25}, 0, true, 1.0);
  e.Release(R);
  EXPECT_FALSE(e.Moving());
  EXPECT_EQ(e.Selection().Bounds(), QRect(13, 20, 20, 10));
  EXPECT_NEAR(Area(e.Selection()), 200, 1e-9);
  // A click inside drops it.
  e.Press(O, {20, 25}, 0, 1.0);
  e.Release(O);
  EXPECT_FALSE(e.Selection().HasSelection());
}

// Moves with the button up are hovering. Inside the selection the move cursor shows even with
// Shift; outside, Shift gives plus, Alt minus and no modifier the plain arrow.
TEST(SelectionEditor, CursorsOverTheCanvas) {
  TSelectionEditor e;
  Drag(e, R, {10, 10}, {30, 30});
  struct Row {
    QPoint p;
    int mods;
    TSelCursor cursor;
  } rows[] = {{{20, 20}, 0, scMoveSelection}, {{20, 20}, selShift, scMoveSelection}, {{50, 50}, selShift, scArrowPlus},
              {{50, 50}, selAlt, scArrowMinus}, {{50, 50}, 0, scArrow}};
  for (const Row& r : rows) EXPECT_EQ(e.Move(R, r.p, r.mods, false, 1.0).cursor, r.cursor) << r.p.x() << " " << r.mods;
}

// Clicks of the free-hand tool with the mouse moving between them.
void PolyClicks(TSelectionEditor& e, std::initializer_list<QPoint> points, double scale, int mods = 0) {
  // Only the first click carries the modifiers, and every later click gets a hover move to its
  // point first.
  bool first = true;
  for (QPoint p : points) {
    if (!first) e.Move(P, p, mods, false, scale);
    e.Press(P, p, first ? mods : 0, scale);
    e.Release(P);
    first = false;
  }
}

// Hovering at (14, 13), near the start (10, 10), shows the close cursor at scale 1. Pressing there
// closes the triangle of area 40 x 30 / 2 = 600 and returns the cross cursor.
TEST(SelectionEditor, FreeHandClosesNearItsStart) {
  TSelectionEditor e;
  PolyClicks(e, {{10, 10}, {50, 10}, {50, 40}}, 1.0);
  EXPECT_TRUE(e.PolyOpen());
  EXPECT_EQ(e.Move(P, {60, 60}, 0, false, 1.0).cursor, scArrow);
  EXPECT_EQ(e.Move(P, {14, 13}, 0, false, 1.0).cursor, scArrowClose);
  const auto r = e.Press(P, {14, 13}, 0, 1.0);
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.cursor, scCross);
  EXPECT_FALSE(e.PolyOpen());
  EXPECT_NEAR(Area(e.Selection()), 600, 0.5);  // the triangle (10,10) (50,10) (50,40)

  // At 800 % six screen pixels are under a picture pixel: one pixel away is too far.
  TSelectionEditor zoomed;
  // At scale 8 the click at (11, 10) does not close, but a later click exactly on (10, 10) does.
  PolyClicks(zoomed, {{10, 10}, {50, 10}, {50, 40}, {11, 10}}, 8.0);
  EXPECT_TRUE(zoomed.PolyOpen());
  PolyClicks(zoomed, {{10, 10}}, 8.0);
  EXPECT_FALSE(zoomed.PolyOpen());
}

// Each held move adds a point, and the collinear (20, 10) leaves the triangle 20 x 20 / 2 = 200.
TEST(SelectionEditor, FreeHandDrawingAddsAPointPerMove) {
  TSelectionEditor e;
  e.Press(P, {10, 10}, 0, 1.0);
  for (QPoint p : {QPoint(20, 10), QPoint(30, 10), QPoint(30, 20), QPoint(30, 30)}) e.Move(P, p, 0, true, 1.0);
  e.Release(P);
  EXPECT_TRUE(e.PolyOpen()) << "releasing does not close a free-hand contour";
  EXPECT_TRUE(e.ClosePolygon());
  EXPECT_NEAR(Area(e.Selection()), 200, 0.5);  // the triangle (10,10) (30,10) (30,30)
}

TEST(SelectionEditor, EnterAndEscOnlyActOnAnOpenContour) {
  TSelectionEditor e;
  Drag(e, R, {10, 10}, {30, 30});
  const TContours finished = e.Selection().Contours();
  EXPECT_FALSE(e.DropOpenContour()) << "Esc never deletes a piece of a finished selection";
  EXPECT_FALSE(e.ClosePolygon()) << "Enter needs an open contour";
  EXPECT_EQ(e.Selection().Contours(), finished);

  // Shift starts a free-hand contour to add; Esc drops only that contour.
  PolyClicks(e, {{50, 50}, {70, 50}}, 1.0, selShift);
  EXPECT_TRUE(e.PolyOpen());
  EXPECT_TRUE(e.DropOpenContour());
  EXPECT_FALSE(e.PolyOpen());
  EXPECT_EQ(e.Selection().Contours(), finished);

  // Enter with only two points does not close.
  TSelectionEditor two;
  PolyClicks(two, {{10, 10}}, 1.0);
  EXPECT_FALSE(two.ClosePolygon());
  EXPECT_TRUE(two.PolyOpen());
}

// Dragging and inverting each raise the version and hovering does not. Inverting the whole 100 x
// 100 selection empties it, and inverting again restores all 10000 pixels.
TEST(SelectionEditor, InvertAndVersion) {
  TSelectionEditor e;
  const int v0 = e.Version();
  Drag(e, R, {0, 0}, {100, 100});
  EXPECT_GT(e.Version(), v0);
  const int v1 = e.Version();
  e.Move(R, {50, 50}, 0, false, 1.0);  // hovering changes nothing
  EXPECT_EQ(e.Version(), v1);
  e.Invert(100, 100);
  EXPECT_GT(e.Version(), v1);
  EXPECT_FALSE(e.Selection().HasSelection()) << "the inverse of the whole picture is empty";
  e.Invert(100, 100);
  EXPECT_NEAR(Area(e.Selection()), 10000, 1e-9);
}

}  // namespace
