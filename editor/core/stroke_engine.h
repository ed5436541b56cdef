#pragma once
// The stroke engine: what the editor's canvas does with the left mouse button
// for every painting tool. The window forwards the press, the moves, the
// release and the ticks of its 300 ms repeat timer, each with the picture
// pixel under the mouse and the time in milliseconds from a clock the caller
// controls; the engine applies the dabs and records one undo step per stroke.
//
//   idle --press--> stroke (snapshot of the picture, brush profile, first dab)
//        --moves--> dabs a sixth of the brush size apart along the line from
//                   the last dab to the mouse, however far the mouse jumped
//                   between two events (liquify: one on every move)
//        --ticks--> while the mouse rests, a dab at most every 401 ms (blur,
//                   dodge, clone, burn, sponge, sharpen)
//        --release--> one history step covering every dab, back to idle.
// A stroke also ends when the window reports that the left button is no
// longer down (a release that never arrived). The selection tools are not
// handled here: their presses only mark the button as held.

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/base/bitmap32.h"
#include "editor/core/brush_weights.h"
#include "editor/core/dab_blend.h"
#include "editor/core/dab_kernels.h"
#include "editor/core/liquify.h"
#include "editor/core/stroke_snapshot.h"

class TEditSession;

// Modifier keys of a mouse event.
enum TStrokeModifier : int { smShift = 1, smAlt = 2, smCtrl = 4 };

// The brush settings the tool panels set; they take effect at the next press.
struct TBrushSettings {
  int size = 40;       // 2..600
  int exposure = 20;   // pressure, 2..99
  int hardness = 20;   // 2..99
  int toneRange = 0;   // dodge and burn: 0 all, 1 shadows, 2 midtones, 3 highlights
  TColor32 color = 0xFF000000u;  // paint and fill colour
  int tolerance = 8;   // fill, 0..99
  bool antiAlias = false;  // fill
};

// The message of a clone stroke started before a source was set.
inline const QString kMsgNoCloneSource =
    QStringLiteral("Сначала определите область клонирования.\rЩелкните на нужной области мышкой с нажатой клавишей Alt.");

class TStrokeEngine {
 public:
  explicit TStrokeEngine(TEditSession& session);

  // ---- Set by the window ----
  int Tool = 0;  // TToolId
  TBrushSettings Brush;
  bool AltKeyHeld = false;        // the Alt key is down (repeat timer, paint-brush pick)
  bool HandScrollActive = false;  // dragging scrolls the view; the tools rest
  // Clone source; (-1, -1) none yet. The offset is fixed by the first stroke
  // after a source is set and kept for later strokes.
  QPoint StampCoord{-1, -1};
  QPoint StampDelta{0, 0};

  // ---- Events; points are picture pixels, `now` milliseconds ----
  // A left-button press. (Other buttons are the window's business.)
  void Press(QPoint p, int modifiers, uint32_t now);
  // A mouse move; `leftDown` says whether the left button is really down.
  void Move(QPoint p, int modifiers, bool leftDown, uint32_t now);
  // A release of any button; only the left one ends a stroke.
  void Release(QPoint p, bool leftButton, uint32_t now);
  // The repeat timer, with the picture pixel under the cursor now.
  void Tick(QPoint cursor, bool leftDown, uint32_t now);

  // The left button is held since a press on the canvas.
  bool ButtonHeld() const { return fPressed; }
  // A painting stroke is under way (undo and redo wait for its end).
  bool Painting() const { return fPressed && fPainting; }
  // A press with Alt and the clone stamp: the release sets the source.
  bool SettingCloneSource() const { return fSettingClone; }
  QPoint CurrentPoint() const { return fCurPnt; }
  QPoint StartPoint() const { return fStartPnt; }

  // The stroke so far (or the last one): the area its dabs touched, which may
  // reach beyond the picture, and the number of dabs.
  QRect EditRect() const { return fEditRect; }
  int DabCount() const { return fDabs; }

  // The picture area changed since the last call (for repainting).
  QRect TakeDirtyRect();

  // Called with the colour the picker (or Alt with the paint brush) took.
  std::function<void(TColor32)> OnColorPicked;

 private:
  void BeginPainting(QPoint p, int modifiers);
  void Dab(QPoint p, bool modifier);
  // Dabs every sixth of the brush size along the line from the last dab to
  // `p`; false when `p` is nearer than that.
  bool DabsAlongTo(QPoint p, bool modifier);
  void PickColor(QPoint p);
  void FinishStroke();
  void MarkDirty(const QRect& r);

  TEditSession& fSession;
  bool fPressed = false;       // MBPressed
  bool fPainting = false;      // the press started a painting stroke
  bool fSettingClone = false;  // isSettingCloneCoords
  int fStrokeTool = 0;         // the tool the stroke was started with
  QPoint fCurPnt, fStartPnt;
  QPointF fLastDab;  // where the last dab was put, before rounding to a pixel
  uint32_t fLastEdited = 0;
  QRect fEditRect;
  int fDabs = 0;
  QRect fDirty;

  TStrokeSnapshot fSnapshot;  // the picture at the press, kept from stroke to stroke
  std::shared_ptr<const TSelectionCoverage> fSelection;
  TBrushWeight BrushWeight;  // the brush's weight profile, built at each press
  TBitmap32 fPaintTile;
  TLiquify fLiquify;
};
