#pragma once
// A rubber band: a rectangle the user moves and resizes with the mouse, by
// its inside and by handles on its corners and sides. It may surround a child
// layer, which then takes every location the band takes. Before each change
// the owner sees the proposed rectangle and may adjust it (OnResizing); after
// it the owner is told (OnUserChange).
//
// A drag works from the band's location at the press: each mouse move
// proposes that rectangle moved, or its dragged edges shifted, by the whole
// way the mouse has travelled, kept at least MinWidth x MinHeight (by the
// dragged edges) and, with an AspectRatio, at that aspect.

#include <QFlags>
#include <functional>
#include <vector>

#include "widgets/view_layers.h"

enum class TRBHandle : unsigned {
  Center = 1,   // the inside moves the band
  Sides = 2,    // the four edges resize it (handles drawn at their middles)
  Corners = 4,  // the four corners resize it
  Frame = 8,    // a dotted frame is drawn along the band
};
Q_DECLARE_FLAGS(TRBHandles, TRBHandle)
Q_DECLARE_OPERATORS_FOR_FLAGS(TRBHandles)

enum class TRBDragState { None, Move, SizeL, SizeT, SizeR, SizeB, SizeTL, SizeTR, SizeBL, SizeBR };

// The rectangle a drag proposes: `start` with `delta` (in the band's
// coordinates) applied as the drag state says, kept at least minWidth x
// minHeight by its dragged edges, and at width / height = aspect when aspect
// is above 0 (a corner drag follows the axis that changed more; a side drag
// keeps the other axis centred).
QRectF ProposeBandRect(const QRectF& start, TRBDragState state, QPointF delta, double minWidth, double minHeight,
                       double aspect);

// The mouse pointer for a drag state (None gives the arrow).
Qt::CursorShape CursorForDragState(TRBDragState state);

class TRubberbandLayer : public TPositionedLayer {
 public:
  TRubberbandLayer() = default;

  TRBHandles Handles = TRBHandle::Center | TRBHandle::Sides | TRBHandle::Corners | TRBHandle::Frame;
  int HandleSize = 3;  // half the side of a handle square, and the grip width of an edge, in control pixels
  TColor32 HandleFill = 0xFFFFFFFF;
  TColor32 HandleFrame = 0xFF000000;
  std::vector<TColor32> FrameStipple = {0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000, 0xFF000000};
  double FrameStippleStep = 1.0;
  double MinWidth = 0, MinHeight = 0;  // in the band's coordinates
  double AspectRatio = 0;              // width / height kept while resizing; 0: free

  // Before a change: the location at the start of the drag, the proposed new
  // one (which the handler may change), the drag state and the modifiers held.
  std::function<void(const QRectF& oldLocation, QRectF& newLocation, TRBDragState state,
                     Qt::KeyboardModifiers modifiers)>
      OnResizing;
  // After the band took a new location by the mouse.
  std::function<void()> OnUserChange;

  TPositionedLayer* ChildLayer() const { return fChild; }
  // Surround `child` (nullptr: none); the band takes the child's location.
  void SetChildLayer(TPositionedLayer* child);
  // Moves the child along.
  void SetLocation(const QRectF& r) override;

  // What a press at this control point would start.
  TRBDragState DragStateAt(const TViewMapping& map, QPointF controlPos) const;
  // The drag under way (None between drags).
  TRBDragState DragState() const { return fDrag; }

  QRectF ControlRect(const TViewMapping& map) const override;  // widened by the handles
  bool HitTest(const TViewMapping& map, QPointF controlPos) const override;
  std::optional<QCursor> CursorAt(const TViewMapping& map, QPointF controlPos) const override;
  // OnPaint first, then the frame and the handles on top.
  void Paint(TPaintContext& ctx) override;

  void MouseDown(const TLayerMouseEvent& e, const TViewMapping& map) override;
  void MouseMove(const TLayerMouseEvent& e, const TViewMapping& map) override;
  void MouseUp(const TLayerMouseEvent& e, const TViewMapping& map) override;

 protected:
  void LayerRemoved(TCustomLayer* layer) override;

 private:
  QRectF BandRect(const TViewMapping& map) const { return TPositionedLayer::ControlRect(map); }
  bool HasResizeHandles() const { return Handles & (TRBHandle::Sides | TRBHandle::Corners); }

  TPositionedLayer* fChild = nullptr;
  TRBDragState fDrag = TRBDragState::None;
  QRectF fDragStartLocation;
  QPointF fDragStartPoint;  // in the band's coordinates
};
