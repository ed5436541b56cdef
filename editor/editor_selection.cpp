/*
 * Connects the selection editor to the canvas and the editor window. Mouse events made with a
 * shape tool go to fSel. Apply carries out the result fSel returns (cursor, repaint, contour
 * closed) on the canvas, then calls SyncPaintMask. SyncPaintMask hands the edit session a mask
 * built from the selection once its shape is finished. A repeating timer advances the outline's
 * phase, and the selection layer draws the outline with it. The window passes keys to KeyDown
 * before handling them itself.
 */
#include "editor/editor_selection.h"

#include "editor/core/selection_outline.h"
#include "editor/core/tools.h"
#include "editor/editor_canvas.h"
#include "editor/form_editor.h"

namespace {

// Translates Qt's modifier flags into the selection editor's own bits, each independently:
// Shift+Alt gives selShift | selAlt.
int SelModifiers(Qt::KeyboardModifiers m) {
  int out = 0;
  if (m & Qt::ShiftModifier) out |= selShift;
  if (m & Qt::AltModifier) out |= selAlt;
  if (m & Qt::ControlModifier) out |= selCtrl;
  return out;
}

}  // namespace

TEditorSelections::TEditorSelections(TFormEditor& editor) : QObject(&editor), fEd(editor) {
  TEditorCanvas* canvas = fEd.ImgEditor;
  connect(canvas, &TImgView32::mouseDown, this, &TEditorSelections::MouseDown);
  connect(canvas, &TImgView32::mouseMove, this, &TEditorSelections::MouseMove);
  connect(canvas, &TImgView32::mouseUp, this, &TEditorSelections::MouseUp);
  // The selection layer's paint callback draws the crawling outline above the picture and the
  // brush outline layer.
  canvas->Layers[SelectionLayerIndex]->OnPaint = [this](TPaintContext& ctx) { ImgEditorPaintStage(ctx); };

  connect(&fEd, &TFormEditor::ToolChanged, this, [this](int tool) {
    // A new tool abandons an open free-hand contour; liquify works on the
    // whole picture, so the selection goes.
    bool changed = fSel.DropOpenContour();
    if (tool == tlLiquify && HasSelection()) {
      fSel.Clear();
      changed = true;
    }
    // Dropping the contour and clearing the selection share one mask sync and one repaint.
    if (changed) {
      SyncPaintMask();
      fEd.ImgEditor->update();
    }
  });

  fTimer = new QTimer(this);
  // The timer starts here and keeps running for the object's whole life. A tick repaints only when
  // there is a selection, but the phase advances on every tick.
  fTimer->setInterval(kOutlinePeriodMs);
  connect(fTimer, &QTimer::timeout, this, &TEditorSelections::TimerDrawSelectionTimer);
  fTimer->start();
}

void TEditorSelections::TimerDrawSelectionTimer() {
  fPhase = NextOutlinePhase(fPhase);
  if (HasSelection()) fEd.ImgEditor->update();
}

void TEditorSelections::MouseDown(const TLayerMouseEvent& e) {
  // Only a left press outside hand scrolling can start or change a shape.
  if (e.Button != Qt::LeftButton || fEd.HandScrollActive()) return;
  const int tool = fEd.CurrentTool();
  if (!TSelectionEditor::IsShapeTool(tool)) return;
  Apply(fSel.Press(tool, e.BitmapPixel, SelModifiers(e.Modifiers), fEd.ImgEditor->ViewScale()));
}

void TEditorSelections::MouseMove(const TLayerMouseEvent& e) {
  const int tool = fEd.CurrentTool();
  if (fEd.HandScrollActive() || !TSelectionEditor::IsShapeTool(tool)) return;
  // `held` needs both the engine's record of a held button and the left button in this event's
  // button state.
  const bool held = fEd.Session().Engine().ButtonHeld() && (e.Buttons & Qt::LeftButton);
  // Dragging a shape out to the view's edge scrolls the view. Moving an existing selection does
  // not.
  if (held && !fSel.Moving()) EdgeScroll(e.ControlPos);
  Apply(fSel.Move(tool, e.BitmapPixel, SelModifiers(e.Modifiers), held, fEd.ImgEditor->ViewScale()));
}

void TEditorSelections::MouseUp(const TLayerMouseEvent& e) {
  if (e.Button != Qt::LeftButton || fEd.HandScrollActive()) return;
  const int tool = fEd.CurrentTool();
  if (!TSelectionEditor::IsShapeTool(tool)) return;
  Apply(fSel.Release(tool));
}

void TEditorSelections::Apply(const TSelectionEditor::TResult& r) {
  TEditorCanvas* canvas = fEd.ImgEditor;
  // scNone keeps the current cursor, and an unchanged cursor number is not set again.
  if (r.cursor != scNone && r.cursor != canvas->CanvasCursor()) canvas->SetCanvasCursor(r.cursor);
  // repaint() paints at once, so the just-closed contour is drawn in red before the colour goes
  // back to black. A queued update() would only paint after the reset, in black.
  if (r.closed) {
    // The contour that has just closed shows once in red.
    fSecondColour = Qt::red;
    canvas->repaint();
    fSecondColour = Qt::black;
  }
  if (r.repaint) canvas->update();
  // SyncPaintMask runs after every result but hands over a mask only when the selection's version
  // has changed.
  SyncPaintMask();
}

void TEditorSelections::EdgeScroll(QPointF pos) {
  TEditorCanvas* canvas = fEd.ImgEditor;
  // The step is a third of the brush size: size 40 gives 13 control pixels per mouse move.
  const int s = fEd.gbBrushSize->value() / 3;
  const QRectF pic = canvas->PictureRect();
  const QSize view = canvas->ViewportSize();
  // A side scrolls only while the picture extends past it. For example, a negative pic.top() means
  // part of the picture lies above the view.
  if (pos.y() <= 2 && pic.top() < 0) canvas->ScrollBy(0, -s);
  if (pos.y() >= view.height() && pic.bottom() >= view.height()) canvas->ScrollBy(0, s);
  if (pos.x() <= 2 && pic.left() < 0) canvas->ScrollBy(-s, 0);
  if (pos.x() >= view.width() - 10 && pic.right() >= view.width()) canvas->ScrollBy(s, 0);
}

void TEditorSelections::SyncPaintMask() {
  // Between the pieces of a shape nothing paints: the mask follows once the
  // shape is finished (a brush press always comes later).
  if (fSel.Version() == fMaskVersion || fSel.PolyOpen() || fEd.Session().Engine().ButtonHeld()) return;
  // The version is stored first, so a later call with the selection unchanged returns at once.
  fMaskVersion = fSel.Version();
  const TBitmap32& pic = fEd.ImgEditor->Picture();
  // The mask is built at the picture's size from the current selection and goes to the session for
  // the painting tools.
  fEd.Session().SetSelection(MaskOutsideSelection(fSel.Selection(), pic.Width(), pic.Height()));
}

bool TEditorSelections::KeyDown(QKeyEvent* e) {
  const int key = e->key();
  // Only Shift, Ctrl and Alt are kept, so other flags such as the keypad one do not spoil the
  // exact comparisons below.
  const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  // Without a selection, every key goes on to the window's own handling.
  if (!HasSelection()) return false;
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier && fEd.CurrentTool() == tlSelPoly) {
    // The key is claimed even when there was no open polygon to close.
    if (fSel.ClosePolygon()) Apply({scNone, true, false});
    return true;
  }
  if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
    // Only a free-hand contour still being drawn is dropped, never a piece of
    // a finished selection.
    if (fSel.DropOpenContour()) Apply({scNone, true, false});
    return true;
  }
  if (key == Qt::Key_Delete && mods == Qt::NoModifier) {
    DeleteSelection();
    return true;
  }
  if (key == Qt::Key_I && (mods & Qt::ControlModifier)) {
    InvertSelection();
    return true;
  }
  return false;
}

void TEditorSelections::InvertSelection() {
  const TBitmap32& pic = fEd.ImgEditor->Picture();
  // The picture's size bounds the inverted area.
  fSel.Invert(pic.Width(), pic.Height());
  Apply({scNone, true, false});
}

void TEditorSelections::DeleteSelection() {
  if (!HasSelection() || fEd.Session().Engine().Painting()) return;
  TBitmap32& pic = fEd.ImgEditor->Picture();
  // The undo copy covers only the selection's bounds clipped to the picture. For example, bounds
  // (-10, -10, 50×50) on a 100×100 picture give (0, 0, 40×40).
  const QRect area = fSel.Selection().Bounds().intersected(pic.BoundsRect());
  if (area.isEmpty()) return;
  const TBitmap32 before = pic.Copy(area);
  // FillSelection returns the rectangle it changed. An empty rectangle means nothing was filled,
  // so no step is recorded. The step places `before` at the clipped area's top-left.
  const QRect changed = FillSelection(pic, fSel.Selection(), fEd.GroundColor);
  if (changed.isEmpty()) return;
  fEd.AddHistoryStep(kDeleteSelectionCaption, changed, before, area.topLeft());
  fEd.RepaintPicture(changed);
}

void TEditorSelections::ImgEditorPaintStage(TPaintContext& ctx) {
  if (!HasSelection()) return;
  // The outline is drawn in control coordinates from the paint map's effective scale and origin.
  // The phase shifts its dots, and the second colour is red only during the repaint after a
  // contour closes.
  DrawSelectionOutline(ctx.Painter, fSel.Selection().Contours(), ctx.Map.EffectiveScale(), ctx.Map.Origin(), fPhase,
                       fSecondColour);
}
