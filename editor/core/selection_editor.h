#pragma once
// What the editor's canvas does with the selection tools: the rectangle (tool 9),
// the oval (12) and the free-hand polygon (13). The window forwards presses,
// moves and releases with the picture pixel under the mouse, the modifier keys
// and the view's zoom; this class keeps the selection, says which cursor to
// show and whether the canvas must repaint.
//
// A press with Shift adds the new shape, with Alt cuts it out, inside the
// selection (without either) starts moving it, and anywhere else replaces the
// selection. Shapes are merged into the selection on release; a free-hand
// contour is merged when it is closed by a click near its first point or by
// Enter.

#include <QPoint>

#include "editor/core/selection.h"

// Canvas cursors of the selection tools (the editor's cursor numbers).
enum TSelCursor : int {
  scNone = 0,             // leave the cursor as it is
  scArrow = 201,          // CURSOR_ARROW
  scArrowPlus = 202,      // CURSOR_ARROW_PLUS: Shift adds
  scArrowMinus = 203,     // CURSOR_ARROW_MINUS: Alt cuts out
  scArrowClose = 204,     // CURSOR_ARROW_CLOSE: a click closes the polygon
  scMoveSelection = 206,  // CURSOR_ARROW_MOVESELECTION: a drag moves the selection
  scCross = 208,          // CURSOR_CROSS
};

// Modifier keys of a mouse event.
enum TSelModifier : int { selShift = 1, selAlt = 2, selCtrl = 4 };

class TSelectionEditor {
 public:
  static constexpr int kToolRect = 9;
  static constexpr int kToolOval = 12;
  static constexpr int kToolPoly = 13;
  static bool IsShapeTool(int tool) { return tool == kToolRect || tool == kToolOval || tool == kToolPoly; }

  const TSelection& Selection() const { return fSel; }
  // Grows with every change of the selection, so the paint mask can be rebuilt
  // only when needed.
  int Version() const { return fVersion; }

  // A free-hand contour is being drawn.
  bool PolyOpen() const { return !fPolyClosed; }
  // The press started inside the selection and will move it.
  bool Moving() const { return fMoving; }

  // The result of an event: the cursor to set (scNone: keep) and whether the
  // canvas must repaint. `closed` marks the free-hand contour closing by a
  // click, which the canvas shows once with its outline in red.
  struct TResult {
    TSelCursor cursor = scNone;
    bool repaint = false;
    bool closed = false;
  };

  // A left press with `tool` at picture pixel `p`; `viewScale` is the zoom.
  TResult Press(int tool, QPoint p, int modifiers, double viewScale);
  // A mouse move; `buttonHeld` says whether the left button is down since a
  // press on the canvas.
  TResult Move(int tool, QPoint p, int modifiers, bool buttonHeld, double viewScale);
  // A release (not during hand scrolling).
  TResult Release(int tool);

  // Enter with the free-hand tool: closes the open contour when it has at least
  // three points. False (nothing done) when no contour is open.
  bool ClosePolygon();
  // Esc, or another tool chosen: drops the free-hand contour being drawn. A
  // finished selection is never touched; false when no contour was open.
  bool DropOpenContour();
  // Ctrl+I: the picture's rectangle minus the selection.
  void Invert(int width, int height);
  // No selection (liquify clears it; so does a click inside it).
  void Clear();

 private:
  // The modifier rule of a press that starts a shape; false when the press
  // starts moving the selection instead.
  bool StartShape(QPoint p, int modifiers);
  void Changed() { ++fVersion; }

  TSelection fSel;
  TClipType fClipType = TClipType::ctUnion;
  TSelKind fKind = TSelKind::skRect;
  bool fPolyClosed = true;
  bool fMoving = false;
  bool fMoved = false;
  QPoint fStart, fCur;
  int fVersion = 0;
};
