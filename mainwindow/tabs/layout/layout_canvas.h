#pragma once
// The free-layout canvas of the tab "Верстка": the page (the view's bitmap,
// drawn by the compositor) with one bitmap layer per project layer above it
// (canvas layer k shows project layer k), and the interactive side of that
// view: the selected layer and its selection layer, the hover test with its
// four cursors, dragging the selected layer to move, resize or turn it with a
// live preview, the overlay (crosshair, outline or extended edges, corner
// handles), grid snapping, zoom, fitting the page, the two millimetre rulers
// and hand scrolling.
//
// Page pixels, y down, everywhere unless said otherwise. The page layers take
// no mouse events of their own: the canvas finds the layer under the mouse
// from the project's geometry, so that a turned layer is hit where it shows.

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRectF>
#include <QToolButton>
#include <QWidget>

#include "core/base/bitmap32.h"
#include "core/document/primitive.h"
#include "widgets/image_view32.h"

struct TMainContext;
class TLayoutTab;
class TalbProject;

// A ruler beside the canvas: it shows a picture prepared by the canvas,
// moved by an offset along its length.
class TRulerBar : public QWidget {
 public:
  TRulerBar(Qt::Orientation orientation, QWidget* parent);
  Qt::Orientation Orientation() const { return fOrientation; }
  QImage Image;
  int Offset = 0;  // where the picture starts along the ruler (<= 0)

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  Qt::Orientation fOrientation;
};

class TLayoutCanvas : public QObject {
  Q_OBJECT
 public:
  TLayoutCanvas(TMainContext& ctx, TLayoutTab& tab, QWidget* parent);

  // The tool column, the rulers and the view.
  QWidget* Panel = nullptr;
  TImgView32* ivCanvas = nullptr;
  TRulerBar* imgRulerHorz = nullptr;
  TRulerBar* imgRulerVert = nullptr;
  QToolButton* SB5ZoomInc = nullptr;
  QToolButton* SB5ZoomDec = nullptr;
  QToolButton* btn5OptimalScale = nullptr;
  QToolButton* sb5_DrawSight = nullptr;
  QToolButton* sb5_DrawSlices = nullptr;
  QToolButton* SB5Grid = nullptr;
  QToolButton* SBGridValue = nullptr;
  QToolButton* SB5ReplaceFrames = nullptr;

  // ---- Page layers ----
  // The number of layers that show project layers (the selection layer is
  // not one of them; it always lies on top).
  int PageLayerCount() const;
  TBitmapLayer* PageLayer(int k) const;
  int PageLayerIndex(const TCustomLayer* layer) const;
  // A new empty layer at k (the layers from k move up), in page pixels.
  TBitmapLayer* InsertPageLayer(int k);
  // Destroys layer k; a selected one is unselected first.
  void DeletePageLayer(int k);
  // Layers a and b change places in the stack.
  void SwapPageLayers(int a, int b);
  // Every layer, the selection layer included: the selection is dropped.
  void ClearLayers();
  int PageWidth() const { return ivCanvas->Bitmap.Width(); }
  int PageHeight() const { return ivCanvas->Bitmap.Height(); }

  // ---- Selection ----
  TBitmapLayer* GraphSelection() const { return fSelection; }
  // The project layer index of the selection, -1 without one.
  int SelectedIndex() const;
  // Selects `layer` (null: none) and takes its corners and frame from the
  // project.
  void SetGraphSelection(TBitmapLayer* layer);
  TRubberbandLayer* GraphRBLayer() const { return fBand; }
  // Moves the selection layer, and the selected layer with it.
  void SetSelectionLocation(const QRectF& r);
  // The place of project layer k's picture as the compositor puts it: its
  // turned box about the item's centre.
  QRectF PlaceOfLayer(int k) const;
  // SelCorners from the project at the given scale of the shown picture;
  // SelFrameRect and SelCenter.
  void RefreshSelCorners(double scl = 1.0);
  void RefreshSelFrame();

  TFloatPoint SelCorners[4]{};         // LT, LB, RT, RB
  TFloatPoint SelCornersAtStart[4]{};  // the same at selection and drag start
  TIntRect SelFrameRect;
  TFloatPoint SelCenter;

  // ---- Mouse (page points; the view's signals come here) ----
  void MouseDownAt(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void MouseMoveAt(QPoint p, QPointF control, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
  void MouseUpAt(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  // The hover test of the selected layer: sets DragMode and the cursor.
  void HoverHitTest(QPoint p);
  void BeginLayerDrag(QPoint p);
  void DragLayer(QPoint p, int mode, Qt::KeyboardModifiers mods);

  int DragMode = 0;
  bool MousePressed = false;
  QPoint MouseStart;
  QRectF OldLocation;
  int DragStartLayerAngle = 0;
  double DragStartAngle = 0;
  double DragStartSizeX = 0, DragStartSizeY = 0;
  bool RotationDragged = false;
  int RotationDelta = 0;
  bool LayerDragActive = false;
  // The selected layer's picture at half size, taken when a drag first needs
  // it; it lives until the button is released.
  TBitmap32 CurLayerBmp;

  // ---- View ----
  void ZoomInc();
  void ZoomDec();
  void FitPage();
  // 0 both rulers, 1 the horizontal one, 2 the vertical one.
  void UpdateRulers(int updVal);
  void SetEditorScrollMode(bool on);
  // The scale the whole page fits the view at, with a margin (0.9). The page
  // stays fitted while the view changes its size (a tab shown for the first
  // time gets its real size only after its layout ran) until the user zooms.
  void FitScale();
  // True while the view shows the page fitted: from a fit until the user zooms.
  bool FitPending() const { return fFitPending; }

  bool GridOn() const { return SB5Grid->isChecked(); }
  void SetGridOn(bool on);
  int Grid = 100;
  int OldCanvasX = -1, OldCanvasY = -1;
  bool Editor_ScrollMode = false;
  QCursor Editor_OldCursor;
  QPoint Editor_ScrollStart;

  // The overlay after the layers (control pixels).
  void PaintStage(TPaintContext& ctx);

 protected:
  // The rulers follow the view's size.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildPanel(QWidget* parent);
  // The scale that fits the page at the view's present size.
  void ApplyFitScale();
  bool fFitPending = false;
  void SetCanvasCursor(int id);
  TalbProject* Project() const;
  void TakeDragPicture();
  // The turned preview of a graphic layer being resized or turned.
  void GraphPreview(int k, int angle);
  void SetItemCentre(int k, double x, double y);
  QRectF CornersBox() const;

  TMainContext& fCtx;
  TLayoutTab& fTab;
  TBitmapLayer* fSelection = nullptr;
  TRubberbandLayer* fBand = nullptr;
  bool fDragPictureTaken = false;
  bool fGraphResized = false;
  int fCursorId = 111;
};
