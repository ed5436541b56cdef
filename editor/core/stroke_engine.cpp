#include "editor/core/stroke_engine.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/base/numeric.h"
#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"
#include "editor/core/edit_session.h"
#include "editor/core/fill.h"
#include "editor/core/tools.h"

namespace {

// A resting brush works again only after this long.
constexpr uint32_t kRepeatPause = 401;

// Tools whose dabs repeat while the mouse rests.
bool RepeatsWhileResting(int tool) {
  return tool == tlBlur || tool == tlDodge || tool == tlCloneStamp || tool == tlBurn || tool == tlSponge ||
         tool == tlSharpen;
}

}  // namespace

TStrokeEngine::TStrokeEngine(TEditSession& session) : fSession(session) {}

QRect TStrokeEngine::TakeDirtyRect() {
  const QRect r = fDirty;
  fDirty = QRect();
  return r;
}

void TStrokeEngine::MarkDirty(const QRect& r) {
  const QRect c = r.intersected(fSession.Picture().BoundsRect());
  if (c.isEmpty()) return;
  fDirty |= c;
  if (fSession.OnPictureChanged) fSession.OnPictureChanged(c);
}

void TStrokeEngine::PickColor(QPoint p) {
  const TBitmap32& pic = fSession.Picture();
  // Outside the picture the colour is the bitmap's outer colour, black.
  const TColor32 c = pic.BoundsRect().contains(p) ? pic.Pixel(p.x(), p.y()) : 0;
  Brush.color = c | 0xFF000000u;
  if (OnColorPicked) OnColorPicked(Brush.color);
}

void TStrokeEngine::Press(QPoint p, int modifiers, uint32_t now) {
  if (fPressed) FinishStroke();  // the release of the last press never came
  fPressed = true;
  fPainting = false;
  fSettingClone = false;
  fCurPnt = p;
  fStartPnt = p;
  fStrokeTool = Tool;
  fDabs = 0;
  if (Tool == tlNone || HandScrollActive) return;
  if ((modifiers & smAlt) && Tool == tlCloneStamp) {
    fSettingClone = true;  // the source is taken on release
    return;
  }
  if (IsSelectionTool(Tool)) return;  // the selection code handles the drag
  BeginPainting(p, modifiers);
  fLastEdited = now;
}

void TStrokeEngine::BeginPainting(QPoint p, int modifiers) {
  TBitmap32& pic = fSession.Picture();
  const int size = ClampInt(Brush.size, 1, kMaxBrushSize);
  fLastDab = QPointF(p);
  fEditRect = DabSquare(p, size);

  if (fStrokeTool == tlPicker) {
    PickColor(p);
    return;
  }
  if (fStrokeTool == tlPaint && AltKeyHeld) {
    PickColor(p);  // Alt with the paint brush picks its colour instead of painting
    return;
  }
  if (fStrokeTool == tlCloneStamp && StampCoord == QPoint(-1, -1)) {
    // Without a source the stroke would only copy the picture onto itself.
    fPressed = false;
    ShowInfo(kMsgNoCloneSource, MsgAttention);
    return;
  }
  // The fill works on the release; the smudge does nothing.
  if (pic.Empty() || !IsBrushTool(fStrokeTool) || fStrokeTool == tlSmudge || fStrokeTool == tlFill) return;

  try {
    fSnapshot.Begin(pic);
    // Liquify reads the before picture anywhere its field points.
    if (fStrokeTool == tlLiquify) fSnapshot.SaveAll(pic);
  } catch (const std::bad_alloc&) {
    // No room for the before picture: the stroke could not be undone, so it is not painted.
    fSnapshot.Free();
    fPressed = false;
    return;
  }
  fSelection = fSession.Selection();
  fPainting = true;

  switch (fStrokeTool) {
    case tlBlur:
    case tlSharpen:
    case tlCloneStamp:
    case tlEraser: BrushWeight.Build(size, Brush.exposure, Brush.hardness, TWeightScale::Brush); break;
    case tlDodge:
    case tlBurn:
    case tlHistoryBrush: BrushWeight.Build(size, Brush.exposure, Brush.hardness, TWeightScale::Tone); break;
    case tlSponge: BrushWeight.Build(size, Brush.exposure, Brush.hardness, TWeightScale::Sponge); break;
    case tlPaint:
      // The weights give the dab its size; the tile carries them as its alpha.
      BrushWeight.Build(size, Brush.exposure, Brush.hardness, TWeightScale::Brush);
      fPaintTile = BuildPaintTile(size, Brush.exposure, Brush.hardness, Brush.color);
      break;
    case tlLiquify: fLiquify.PrepareLiquify(pic.Width(), pic.Height(), size, Brush.exposure); break;
    default: break;
  }
  if (fStrokeTool == tlCloneStamp && StampDelta == QPoint(0, 0)) StampDelta = StampCoord - p;

  // The first dab at the press point; here only Alt swaps a tool's action.
  if (fStrokeTool != tlLiquify) Dab(p, (modifiers & smAlt) != 0);
}

void TStrokeEngine::Dab(QPoint p, bool modifier) {
  TBitmap32& pic = fSession.Picture();
  QRect square;
  if (fStrokeTool == tlLiquify) {
    square = fLiquify.Dab(pic, fSnapshot.Pixels(), fCurPnt, p, fSelection.get());
  } else {
    TDabKind kind;
    switch (fStrokeTool) {
      case tlBlur: kind = modifier ? TDabKind::Sharpen : TDabKind::Blur; break;
      case tlSharpen: kind = modifier ? TDabKind::Blur : TDabKind::Sharpen; break;
      case tlDodge: kind = modifier ? TDabKind::Burn : TDabKind::Dodge; break;
      case tlBurn: kind = modifier ? TDabKind::Dodge : TDabKind::Burn; break;
      case tlSponge: kind = modifier ? TDabKind::Saturate : TDabKind::Desaturate; break;
      case tlEraser: kind = TDabKind::Eraser; break;
      case tlCloneStamp: kind = TDabKind::CloneStamp; break;
      case tlPaint: kind = TDabKind::Paint; break;
      case tlHistoryBrush: kind = TDabKind::HistoryBrush; break;
      default: return;  // the smudge, the fill and the picker have no dab
    }
    TDabInputs in;
    in.brushWeight = &BrushWeight;
    in.selection = fSelection.get();
    in.toneRange = Brush.toneRange;
    // Before the dab changes its square, the square's before pixels are kept;
    // the clone stamp also reads its source square from the before picture.
    const QRect target = DabSquare(p, BrushWeight.Size());
    fSnapshot.Save(pic, target);
    if (kind == TDabKind::CloneStamp) fSnapshot.Save(pic, target.translated(StampDelta));
    in.snapshot = &fSnapshot.Pixels();
    in.stampDelta = StampDelta;
    in.source = fSession.Source();
    in.paintTile = &fPaintTile;
    try {
      square = ApplyDab(pic, in, kind, p);
    } catch (const std::exception&) {
      // A dab that fails is dropped; what it wrote stays and is repainted.
      square = DabSquare(p, BrushWeight.Size());
    }
  }
  ++fDabs;
  MarkDirty(square);
}

bool TStrokeEngine::DabsAlongTo(QPoint p, bool modifier) {
  // A dab lands on a whole pixel, so steps under one pixel would only repeat dabs.
  const int size = BrushWeight.Size();
  const double spacing = std::max(1.0, size / 6.0);
  const double dx = p.x() - fLastDab.x(), dy = p.y() - fLastDab.y();
  const double length = std::hypot(dx, dy);
  if (length < spacing) return false;
  const int count = int(length / spacing);
  const double ux = dx / length * spacing, uy = dy / length * spacing;
  for (int k = 1; k <= count; ++k) {
    const QPoint at(Round(fLastDab.x() + ux * k), Round(fLastDab.y() + uy * k));
    fEditRect |= DabSquare(at, size);
    Dab(at, modifier);
  }
  fLastDab += QPointF(ux * count, uy * count);
  return true;
}

void TStrokeEngine::Move(QPoint p, int modifiers, bool leftDown, uint32_t now) {
  if (!fPressed) return;
  if ((fStrokeTool == tlNone && !HandScrollActive) || fSettingClone) return;
  if (HandScrollActive || IsSelectionTool(fStrokeTool)) {
    fCurPnt = p;
    return;
  }
  if (!leftDown) {
    FinishStroke();
    return;
  }
  if (fPainting) {
    const bool modifier = (modifiers & (smAlt | smShift)) != 0;
    if (fStrokeTool == tlLiquify) {
      // Liquify pushes the picture from the last mouse position to this one.
      fEditRect |= DabSquare(p, fLiquify.Size());
      Dab(p, modifier);
      fLastEdited = now;
    } else if (DabsAlongTo(p, modifier)) {
      fLastEdited = now;
    }
  }
  if (fStrokeTool == tlPicker) PickColor(p);
  fCurPnt = p;
}

void TStrokeEngine::Tick(QPoint cursor, bool leftDown, uint32_t now) {
  if (!fPressed || HandScrollActive || fSettingClone || IsSelectionTool(fStrokeTool)) return;
  if (fStrokeTool == tlNone || fStrokeTool == tlPaint || fStrokeTool == tlLiquify) return;
  if (!leftDown) {
    FinishStroke();
    return;
  }
  if (!fPainting || !RepeatsWhileResting(fStrokeTool)) return;
  if (now - fLastEdited < kRepeatPause) return;
  fLastDab = QPointF(cursor);
  fEditRect |= DabSquare(cursor, BrushWeight.Size());
  Dab(cursor, AltKeyHeld);
  fLastEdited = now;
}

void TStrokeEngine::Release(QPoint p, bool leftButton, uint32_t now) {
  if (!leftButton || !fPressed) return;
  if (!HandScrollActive) {
    if (fSettingClone) {
      StampCoord = p;
      StampDelta = QPoint(0, 0);
    } else if (fStrokeTool == tlFill) {
      TBitmap32& pic = fSession.Picture();
      TFillParams fp;
      fp.seed = p;
      fp.tolerance = FillTolerance(Brush.tolerance);
      fp.color = Brush.color;
      fp.antiAlias = Brush.antiAlias;
      const std::shared_ptr<const TSelectionCoverage> sel = fSession.Selection();
      fp.selection = sel.get();
      try {
        TFillMask mask = MakeFillMask(pic, fp);
        if (!mask.tile.Empty()) {
          const QRect r = mask.Rect();
          const TBitmap32 before = pic.Copy(r);
          BlendTile(pic, mask.tile, mask.at, fp.selection);
          fEditRect = r;
          MarkDirty(r);
          fSession.RecordStep(ToolName(tlFill), r, before, r.topLeft());
        }
      } catch (const std::exception&) {
        // A fill that fails changes nothing worth recording; the stroke still ends.
      }
    }
  }
  (void)now;
  FinishStroke();
}

void TStrokeEngine::FinishStroke() {
  const bool record = fPainting && fDabs > 0 && IsBrushTool(fStrokeTool) && fStrokeTool != tlFill;
  if (record) {
    // Blocks of the step's rectangle that no dab reached are unchanged: keep them as they are.
    fSnapshot.Save(fSession.Picture(), fEditRect);
    fSession.RecordStep(ToolName(fStrokeTool), fEditRect, fSnapshot.Pixels());
  }
  fPressed = false;
  fPainting = false;
  fSettingClone = false;
  fSelection.reset();
}
