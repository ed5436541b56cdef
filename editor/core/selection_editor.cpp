/*
 * Turns the canvas's presses, moves and releases into changes of a TSelection. A press decides by
 * modifiers whether a new shape is added, cut out, replaces the selection or moves it; moves
 * reshape or extend the last contour; a release or closing click merges it by clipping.
 * fPolyClosed marks whether a free-hand contour is open and gates most branches, and fClipType,
 * chosen at the press, is used at that shape's merge. Each change calls Changed, which bumps the
 * version the paint mask depends on.
 */
#include "editor/core/selection_editor.h"

bool TSelectionEditor::StartShape(QPoint p, int modifiers) {
  // Reset at each press, so an earlier Alt cut-out does not carry over.
  fClipType = TClipType::ctUnion;
  // Shift is tested first, so Shift with Alt adds.
  if (modifiers & selShift) {
    fSel.NewContour();
  } else if (modifiers & selAlt) {
    fClipType = TClipType::ctDifference;
    fSel.NewContour();
  } else if (fSel.PointInSelection(PixelToFixed(p))) {
    fMoving = true;
    return false;
  } else {
    fSel.Clear();
  }
  Changed();
  return true;
}

TSelectionEditor::TResult TSelectionEditor::Press(int tool, QPoint p, int modifiers, double viewScale) {
  TResult r;
  // Cleared for each press; StartShape may set fMoving again.
  fMoving = false;
  fMoved = false;
  fStart = fCur = p;
  if (tool == kToolRect || tool == kToolOval) {
    if (!StartShape(p, modifiers)) return r;
    fKind = tool == kToolRect ? TSelKind::skRect : TSelKind::skOval;
    if (tool == kToolRect) fSel.StartRect(p);  // an oval's contour stays empty until the first drag
    r.repaint = true;
    return r;
  }
  if (tool != kToolPoly) return r;
  if (fPolyClosed) {
    if (!StartShape(p, modifiers)) return r;
    fKind = TSelKind::skPoly;
    // Two points from the start: the first and a rubber band one pixel off, which Move keeps at
    // the mouse.
    fSel.LastContour() = {PixelToFixed(p), PixelToFixed(p + QPoint(1, 1))};  // the second point is the rubber band
    fPolyClosed = false;
    r.repaint = true;
    return r;
  }
  TContour& c = fSel.LastContour();
  // With an open contour, a click near its first point closes it; elsewhere it adds a point.
  if (!c.empty() && NearContourStart(c.front(), PixelToFixed(p), viewScale)) {
    // The rubber band point becomes the closing point, ending the contour on its first point like
    // finished contours.
    c.back() = c.front();
    fPolyClosed = true;
    fSel.MergeSelection(fClipType);
    r.closed = true;
    r.cursor = scCross;
  } else {
    c.push_back(PixelToFixed(p));
  }
  Changed();
  r.repaint = true;
  return r;
}

TSelectionEditor::TResult TSelectionEditor::Move(int tool, QPoint p, int modifiers, bool buttonHeld,
                                                 double viewScale) {
  TResult r;
  const bool selectionTool = IsShapeTool(tool) || tool == 14;
  if (selectionTool && fPolyClosed) {
    if (fMoving) {
      // Moves by the whole-pixel step since the last event; fCur then becomes the new reference.
      fSel.Offset(p.x() - fCur.x(), p.y() - fCur.y());
      fCur = p;
      fMoved = true;
      Changed();
      r.repaint = true;
      return r;
    }
    if (fSel.PointInSelection(PixelToFixed(p)))
      r.cursor = scMoveSelection;
    else if (modifiers & selShift)
      r.cursor = scArrowPlus;
    else if (modifiers & selAlt)
      r.cursor = scArrowMinus;
    else
      r.cursor = scArrow;
  }
  TContour& c = fSel.LastContour();
  if (tool == kToolPoly && !fPolyClosed && !c.empty() && viewScale > 0.0001) {
    r.cursor = NearContourStart(c.front(), PixelToFixed(p), viewScale) ? scArrowClose : scArrow;
    c.back() = PixelToFixed(p);  // the rubber band follows the mouse
    Changed();
    r.repaint = true;
  }
  if (buttonHeld && IsShapeTool(tool)) {
    if (tool == kToolPoly) {
      if (!fPolyClosed) {
        // Free hand: while the button is down, each move adds a point at the mouse.
        c.push_back(PixelToFixed(p));  // drawing free hand: a point per move
        Changed();
        r.repaint = true;
      }
    } else if (!fMoving) {
      // Rebuilt from the press point on every move, not from the previous move.
      fSel.UpdateSelectionShape(fStart, p, fKind);
      Changed();
      r.repaint = true;
    }
  }
  fCur = p;
  return r;
}

TSelectionEditor::TResult TSelectionEditor::Release(int tool) {
  TResult r;
  // Pressed inside the selection and released without moving.
  if (fMoving && !fMoved) {
    // A click inside the selection drops it.
    fMoving = false;
    Clear();
    r.repaint = true;
    return r;
  }
  fMoving = false;
  if (tool == kToolRect || tool == kToolOval) {
    // Merges with the clip type chosen at the press.
    fSel.MergeSelection(fClipType);
    fPolyClosed = true;
    Changed();
    r.repaint = true;
  }
  return r;
}

bool TSelectionEditor::ClosePolygon() {
  if (fPolyClosed) return false;
  TContour& c = fSel.LastContour();
  // At least the first point, one more and the rubber band point, which is then overwritten to
  // close.
  if (c.size() < 3) return false;
  c.back() = c.front();
  fSel.MergeSelection(fClipType);
  fPolyClosed = true;
  Changed();
  return true;
}

bool TSelectionEditor::DropOpenContour() {
  if (fPolyClosed) return false;
  fSel.DropLastContour();
  fPolyClosed = true;
  Changed();
  return true;
}

void TSelectionEditor::Invert(int width, int height) {
  // An empty inversion, as when the selection covers the picture, becomes one empty contour
  // through SetContours: no selection.
  fSel.SetContours(InvertContours(fSel.Contours(), width, height));
  Changed();
}

void TSelectionEditor::Clear() {
  fSel.Clear();
  // Also ends any open free-hand contour, since its contour is gone.
  fPolyClosed = true;
  Changed();
}
