// Selections in the editor window: drawn with the mouse, combined, inverted,
// honoured by the brushes, deleted, and outlined on the canvas.
#include <gtest/gtest.h>

#include <memory>

#include "editor/core/tools.h"
#include "editor/editor_selection.h"
#include "tests/editor/editor_test_env.h"

namespace {

using albumora::test::SendKey;
using albumora::test::SendMouse;

// A canvas point inside picture pixel `p` (a quarter pixel in from its corner,
// so that no rounding of the view's half-pixel origin takes it to a neighbour).
QPointF At(TFormEditor& ed, QPoint p) { return ed.ImgEditor->ToControl(QPointF(p) + QPointF(0.25, 0.25)); }

// A left-button drag through picture pixels.
void Stroke(TFormEditor& ed, const std::vector<QPoint>& points, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // Events go to the canvas widget. The press uses the first point, each later point is a move
  // with the left button held, and the release repeats the last point, so a one-point stroke is a
  // plain click.
  QWidget* c = ed.ImgEditor;
  SendMouse(c, QEvent::MouseButtonPress, At(ed, points.front()), Qt::LeftButton, Qt::LeftButton, mods);
  for (size_t i = 1; i < points.size(); ++i)
    SendMouse(c, QEvent::MouseMove, At(ed, points[i]), Qt::NoButton, Qt::LeftButton, mods);
  SendMouse(c, QEvent::MouseButtonRelease, At(ed, points.back()), Qt::LeftButton, Qt::NoButton, mods);
}

// Adds to the window fixture the helpers that draw a rectangle selection, erase over the whole
// picture and count changed pixels.
class EditorSelections : public albumora::test::TEditorWindowTest {
 protected:
  // A drag of the rectangle tool from a to b (picture pixels).
  static void Rect(TFormEditor& ed, QPoint a, QPoint b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    ed.SelectTool(tlSelRect);
    // The midpoint puts at least one move between the press and the release.
    Stroke(ed, {a, (a + b) / 2, b}, mods);
  }
  // An eraser stroke over the whole picture, row after row.
  static void EraseEverything(TFormEditor& ed) {
    ed.SelectTool(tlEraser);
    // A 40-pixel brush on rows 20 apart makes neighbouring strokes overlap. x from 0 to 200 and
    // rows from 10 to 150 cover the 200 by 160 picture that the clipped delete below shows.
    ed.gbBrushSize->setValue(40);
    for (int y = 10; y < 160; y += 20) {
      std::vector<QPoint> pts;
      for (int x = 0; x <= 200; x += 5) pts.push_back(QPoint(x, y));
      Stroke(ed, pts);
    }
  }
  // Which pixels differ from the source: counted inside and outside `area`.
  static std::pair<int, int> Changes(const TFormEditor& ed, const std::function<bool(int, int)>& inside) {
    int in = 0, out = 0;
    // Picture() is reached through a non-const window, hence the cast. Every pixel is compared
    // with SrcImg.
    const TBitmap32& now = const_cast<TFormEditor&>(ed).ImgEditor->Picture();
    for (int y = 0; y < now.Height(); ++y)
      for (int x = 0; x < now.Width(); ++x)
        if (now.Pixel(x, y) != ed.SrcImg.Pixel(x, y)) (inside(x, y) ? in : out)++;
    return {in, out};
  }
};

TEST_F(EditorSelections, BrushesPaintOnlyInsideTheSelection) {
  struct Row {
    const char* name;
    std::function<void(TFormEditor&)> select;
    std::function<bool(int, int)> inside;
  } rows[] = {
      {"a rectangle", [](TFormEditor& ed) { Rect(ed, {60, 40}, {140, 120}); },
       [](int x, int y) { return x >= 60 && x < 140 && y >= 40 && y < 120; }},
      {"a rectangle with a hole cut out by Alt",
       [](TFormEditor& ed) {
         Rect(ed, {60, 40}, {140, 120});
         // Alt subtracts the inner rectangle, leaving a frame.
         Rect(ed, {80, 60}, {120, 100}, Qt::AltModifier);
       },
       [](int x, int y) {
         return x >= 60 && x < 140 && y >= 40 && y < 120 && !(x >= 80 && x < 120 && y >= 60 && y < 100);
       }},
      {"two rectangles, the second added with Shift",
       [](TFormEditor& ed) {
         Rect(ed, {10, 10}, {50, 50});
         // Shift adds a second, separate rectangle.
         Rect(ed, {150, 100}, {190, 150}, Qt::ShiftModifier);
       },
       [](int x, int y) {
         return (x >= 10 && x < 50 && y >= 10 && y < 50) || (x >= 150 && x < 190 && y >= 100 && y < 150);
       }},
      {"the inverse of a rectangle (Ctrl+I)",
       [](TFormEditor& ed) {
         Rect(ed, {60, 40}, {140, 120});
         SendKey(ed.ImgEditor, Qt::Key_I, Qt::ControlModifier);
       },
       [](int x, int y) { return !(x >= 60 && x < 140 && y >= 40 && y < 120); }},
  };
  for (const Row& r : rows) {
    auto ed = Open();
    r.select(*ed);
    // Asserted first: with no selection the eraser would paint everywhere, and the counts below
    // would not test the mask.
    ASSERT_TRUE(ed->Selections()->HasSelection()) << r.name;
    EraseEverything(*ed);
    const auto [in, out] = Changes(*ed, r.inside);
    // More than 1000 changed pixels inside shows the eraser really painted through the selection.
    EXPECT_GT(in, 1000) << r.name;
    EXPECT_EQ(out, 0) << r.name << ": pixels outside the selection changed";
  }
}

TEST_F(EditorSelections, ClickInsideDropsItAndDragInsideMovesIt) {
  auto ed = Open();
  Rect(*ed, {60, 40}, {140, 120});
  // Switching to the oval tool keeps the rectangle. A drag that starts inside it moves the
  // rectangle instead of drawing an oval.
  ed->SelectTool(tlSelOval);
  Stroke(*ed, {QPoint(100, 80), QPoint(110, 85), QPoint(120, 90)});  // a drag from inside
  // The drag goes from (100, 80) to (120, 90), so the bounds shift by (20, 10): (60, 40, 80, 80)
  // becomes (80, 50, 80, 80).
  EXPECT_EQ(ed->Selections()->Editor().Selection().Bounds(), QRect(80, 50, 80, 80));
  Stroke(*ed, {QPoint(100, 80)});  // a click inside
  EXPECT_FALSE(ed->Selections()->HasSelection());
  // With no selection the brushes paint everywhere again.
  EXPECT_FALSE(ed->Session().Selection());
}

TEST_F(EditorSelections, FreeHandByClicksClosedByEnterOrNearTheStart) {
  auto ed = Open();
  ed->SelectTool(tlSelPoly);
  auto click = [&](QPoint p) {
    // The hover move comes first, so the tool sees the pointer where the click will land, as it
    // would with a real mouse.
    SendMouse(ed->ImgEditor, QEvent::MouseMove, At(*ed, p), Qt::NoButton, Qt::NoButton);
    Stroke(*ed, {p});
  };
  // Three clicks leave the polygon open.
  for (QPoint p : {QPoint(20, 20), QPoint(120, 20), QPoint(120, 100)}) click(p);
  EXPECT_TRUE(ed->Selections()->Editor().PolyOpen());
  SendMouse(ed->ImgEditor, QEvent::MouseMove, At(*ed, QPoint(22, 21)), Qt::NoButton, Qt::NoButton);
  // (22, 21) is close enough to the first point (20, 20) to count as near the start.
  EXPECT_EQ(ed->ImgEditor->CanvasCursor(), 204) << "near the start the cursor says the click closes";
  click(QPoint(22, 21));
  EXPECT_FALSE(ed->Selections()->Editor().PolyOpen());
  // The closed polygon keeps its first point, not the closing click. Corners (20, 20) and (120,
  // 100) give bounds of 100 by 80.
  EXPECT_EQ(ed->Selections()->Editor().Selection().Bounds(), QRect(20, 20, 100, 80));

  // Shift adds a second contour; Enter closes it; Esc then touches nothing.
  ed->SelectTool(tlSelPoly);
  // A Shift press with the polygon tool starts a new contour that is added to the existing
  // selection.
  SendMouse(ed->ImgEditor, QEvent::MouseButtonPress, At(*ed, QPoint(150, 120)), Qt::LeftButton,
            Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(ed->ImgEditor, QEvent::MouseButtonRelease, At(*ed, QPoint(150, 120)), Qt::LeftButton,
            Qt::NoButton, Qt::ShiftModifier);
  click(QPoint(190, 120));
  click(QPoint(190, 150));
  // Return closes the second contour after its three points.
  SendKey(ed->ImgEditor, Qt::Key_Return);
  EXPECT_FALSE(ed->Selections()->Editor().PolyOpen());
  const TContours both = ed->Selections()->Editor().Selection().Contours();
  EXPECT_EQ(both.size(), 2u);
  // There is no open contour for this Esc to drop.
  SendKey(ed->ImgEditor, Qt::Key_Escape);
  EXPECT_EQ(ed->Selections()->Editor().Selection().Contours(), both) << "Esc keeps a finished selection";
  EXPECT_TRUE(ed->isVisible()) << "and does not close the editor";

  // Esc drops a contour still being drawn; choosing another tool does too.
  SendMouse(ed->ImgEditor, QEvent::MouseButtonPress, At(*ed, QPoint(5, 150)), Qt::LeftButton,
            Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(ed->ImgEditor, QEvent::MouseButtonRelease, At(*ed, QPoint(5, 150)), Qt::LeftButton,
            Qt::NoButton, Qt::ShiftModifier);
  click(QPoint(40, 150));
  ASSERT_TRUE(ed->Selections()->Editor().PolyOpen());
  SendKey(ed->ImgEditor, Qt::Key_Escape);
  // Only the open contour goes; the two closed ones stay.
  EXPECT_FALSE(ed->Selections()->Editor().PolyOpen());
  EXPECT_EQ(ed->Selections()->Editor().Selection().Contours(), both);
  SendMouse(ed->ImgEditor, QEvent::MouseButtonPress, At(*ed, QPoint(5, 150)), Qt::LeftButton, Qt::LeftButton,
            Qt::ShiftModifier);
  SendMouse(ed->ImgEditor, QEvent::MouseButtonRelease, At(*ed, QPoint(5, 150)), Qt::LeftButton, Qt::NoButton,
            Qt::ShiftModifier);
  ASSERT_TRUE(ed->Selections()->Editor().PolyOpen());
  // Changing tool also abandons the open contour and keeps the finished ones.
  ed->SelectTool(tlEraser);
  EXPECT_FALSE(ed->Selections()->Editor().PolyOpen());
  EXPECT_EQ(ed->Selections()->Editor().Selection().Contours(), both);
}

TEST_F(EditorSelections, DeleteFillsWithTheBackgroundAsOneStep) {
  auto ed = Open();
  // GroundColor is what Delete fills with.
  ed->GroundColor = Color32(10, 200, 30);
  SendKey(ed->ImgEditor, Qt::Key_Delete);  // no selection: nothing
  EXPECT_EQ(ed->Session().History().Count(), 0);
  Rect(*ed, {60, 40}, {140, 120});
  SendKey(ed->ImgEditor, Qt::Key_Delete);
  ASSERT_EQ(ed->Session().History().Count(), 1);
  EXPECT_EQ(ed->Session().History().Name(0), kDeleteSelectionCaption);
  // The step covers exactly the selection's bounds, from (60, 40) through (139, 119).
  EXPECT_EQ(ed->Session().History().StepRect(0), QRect(60, 40, 80, 80));
  EXPECT_TRUE(ed->Edited());
  const TBitmap32& pic = ed->ImgEditor->Picture();
  EXPECT_EQ(pic.Pixel(60, 40), Color32(10, 200, 30));
  EXPECT_EQ(pic.Pixel(139, 119), Color32(10, 200, 30));
  // Pixels just outside the selected corners keep their source colour.
  EXPECT_EQ(pic.Pixel(59, 40), ed->SrcImg.Pixel(59, 40));
  EXPECT_EQ(pic.Pixel(140, 119), ed->SrcImg.Pixel(140, 119));
  ed->MakeUndo(1);
  EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg);

  // A selection reaching beyond the picture deletes only what lies on it.
  ed->SelectTool(tlSelRect);
  // The drag ends at (260, 220), past the picture's edge.
  Stroke(*ed, {QPoint(150, 100), QPoint(170, 130), QPoint(260, 220)});
  SendKey(ed->ImgEditor, Qt::Key_Delete);
  // After the undo, the new deletion is step 0 again. Its rect is clipped to the picture: x
  // 150..199 and y 100..159.
  EXPECT_EQ(ed->Session().History().StepRect(0), QRect(150, 100, 50, 60));
}

TEST_F(EditorSelections, OutlineCrawlsOverTheCanvas) {
  auto ed = Open();
  Rect(*ed, {60, 40}, {140, 120});
  TEditorCanvas* c = ed->ImgEditor;
  // The top edge of the selection, as the canvas shows it.
  auto edge = [&] {
    // Reads the rendered canvas along the selection's top edge, starting from its corner mapped to
    // control coordinates.
    const QImage& shown = c->Render();
    const QPointF a = c->ToControl(QPointF(60, 40));
    std::string s;
    // Samples 30 control pixels starting 10 past the corner, recording w, b or ? for white, black
    // or any other colour.
    for (int i = 10; i < 40; ++i) {
      const QColor px = shown.pixelColor(int(a.x()) + i, int(a.y()));
      s += px == Qt::white ? 'w' : px == Qt::black ? 'b' : '?';
    }
    return s;
  };
  const std::string first = edge();
  // The outline alternates runs of white and black dots.
  EXPECT_NE(first.find("wwwbbbwww"), std::string::npos) << first;
  const int phase = ed->Selections()->OutlinePhase();
  EXPECT_EQ(ed->Selections()->OutlineTimer()->interval(), 200);
  // Called directly instead of waiting for the timer, which fires every 200 ms.
  ed->Selections()->TimerDrawSelectionTimer();
  // One tick advances the phase by one, wrapping from 7 back to 0.
  EXPECT_EQ(ed->Selections()->OutlinePhase(), (phase + 1) % 8);
  const std::string next = edge();
  EXPECT_NE(next, first) << "the dots moved";
  // The pattern shifts by one pixel: character i + 1 of the first read is character i of the next.
  EXPECT_EQ(next.substr(0, 20), first.substr(1, 20));

  // Liquify drops the selection, and the outline goes with it.
  ed->SelectTool(tlLiquify);
  EXPECT_FALSE(ed->Selections()->HasSelection());
  // No white left on the edge means the crawling outline is gone.
  EXPECT_EQ(edge().find('w'), std::string::npos);
}

}  // namespace
