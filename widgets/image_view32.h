#pragma once
// The image view every picture of the program is shown in: the project tab's
// photo preview, the layout previews, the head-area dialog, the framing view,
// the page canvas, the print view and the photo editor's canvas.
//
// It shows Bitmap on a plain Ground, fitted to the view, shrunk to fit, or at a
// given scale with scroll bars (see view_mapping.h for where the picture
// lies). Above the bitmap lies a collection of layers (view_layers.h,
// rubberband_layer.h). Owners draw over the view in paint stages, and hear of
// the mouse (with the layer under it and bitmap coordinates), the wheel and
// the keys through signals.
//
// Painting touches only the exposed part of the view: magnified pixels are
// shown exactly, shrunk pictures from cached halved copies (display_resample.h),
// so very large pictures pan and zoom without being rescaled as a whole.
//
// After changing the pixels of Bitmap, its size, or ScaleMode, call Changed()
// (or Changed(area) when only part of the bitmap changed); after changing a
// layer's bitmap call that layer's Changed(); for changes of place or
// visibility the layer's Update() or the widget's update() is enough.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include "core/base/bitmap32.h"
#include "widgets/display_resample.h"
#include "widgets/rubberband_layer.h"
#include "widgets/view_layers.h"
#include "widgets/view_mapping.h"

class QScrollBar;

// A wheel turn over the view. A receiver that acts on it sets Handled; an
// unhandled turn scrolls a view that has scroll bars (Shift: sideways).
struct TViewWheelEvent {
  QPoint AngleDelta;  // eighths of a degree, as Qt gives them; positive: away from the user
  Qt::KeyboardModifiers Modifiers;
  QPointF ControlPos;
  QPointF BitmapPos;
  bool Handled = false;
};

class TImgView32 : public QWidget, private TLayerOwner {
  Q_OBJECT
 public:
  using TScaleMode = ::TScaleMode;

  explicit TImgView32(QWidget* parent = nullptr);
  ~TImgView32() override;

  TBitmap32 Bitmap;
  TLayerCollection Layers{this};
  TScaleMode ScaleMode = TScaleMode::Fit;
  QColor Ground = Qt::white;
  // Applied to the bitmap's pixels as they are shown, never to Bitmap itself;
  // it may be called from several threads at once, each on its own span.
  TPixelFilter BitmapDisplayFilter;
  // Whether Scale mode shows scroll bars when the picture is larger than the
  // view (the offsets work either way).
  bool ScrollBars = true;

  // A new bitmap layer on top.
  TBitmapLayer* AddLayer();
  void ClearLayers() { Layers.Clear(); }

  // The bitmap's pixels, size, draw settings or ScaleMode changed (drops the
  // cached copies of the bitmap and of every bitmap layer); repaints.
  void Changed();
  // Only `bitmapArea` of the bitmap's pixels changed; repaints that part.
  void Changed(const QRect& bitmapArea);

  // ---- Scale and scrolling ----
  // The scale in force (the fitting scale in Fit and Shrink mode).
  double Scale() const { return Mapping().EffectiveScale(); }
  // Scale mode at `scale`, about the centre of the viewport. Values that are
  // not above 0 are ignored.
  void SetScale(double scale);
  // Scale mode at `scale`, keeping the bitmap point under `controlPoint` in place.
  void ZoomAbout(double scale, QPointF controlPoint);
  // Brings a bitmap point to the centre of the viewport, as far as the picture allows.
  void ScrollToCenter(QPointF bitmapPoint);
  // Moves the visible window over the picture by (dx, dy) control pixels:
  // positive values show more of the right and the bottom. Dragging the picture
  // by the hand is Scroll of minus the mouse's way.
  void Scroll(double dx, double dy);
  // Top-left of the picture in control coordinates (equal to the offsets of a
  // picture larger than the view).
  double OffsetHorz() const { return Mapping().Origin().x(); }
  double OffsetVert() const { return Mapping().Origin().y(); }
  void SetOffset(QPointF offset);
  // One step of the scroll bars and of the wheel, in control pixels.
  int ScrollIncrement() const { return 16; }

  // ---- Coordinates ----
  TViewMapping Mapping() const;
  // The part of the control the picture and layers are drawn in (the control
  // minus its scroll bars).
  QSize ViewportSize() const { return Mapping().Viewport(); }
  // Where the bitmap lies in control coordinates (empty for an empty bitmap).
  QRectF PictureRect() const { return Mapping().PictureRect(); }
  QPointF BitmapToControl(QPointF p) const { return Mapping().BitmapToControl(p); }
  QRectF BitmapToControl(const QRectF& r) const { return Mapping().BitmapToControl(r); }
  QPointF ControlToBitmap(QPointF p) const { return Mapping().ControlToBitmap(p); }
  QRectF ControlToBitmap(const QRectF& r) const { return Mapping().ControlToBitmap(r); }
  // The layer a mouse event at this control point would concern.
  TCustomLayer* LayerAt(QPointF controlPos) const { return Layers.HitTest(Mapping(), controlPos); }

  // Renders `area` of the viewport (all of it when empty) as the screen would
  // show it and returns the drawing buffer (Format_RGB32, viewport-sized);
  // valid until the next paint. Needs no visible window.
  const QImage& Render(const QRect& area = QRect());

  QSize sizeHint() const override { return QSize(200, 200); }

 signals:
  void mouseDown(const TLayerMouseEvent& e);
  void mouseMove(const TLayerMouseEvent& e);
  void mouseUp(const TLayerMouseEvent& e);
  void mouseWheel(TViewWheelEvent& e);
  void mouseEnter();
  void mouseLeave();
  // A key pressed or released while the view has the focus; a receiver that
  // acts on it accepts the event, else it goes on to the parent.
  void keyDown(QKeyEvent* e);
  void keyUp(QKeyEvent* e);
  // The picture moved in the view: scrolled, zoomed or laid out anew.
  void scrolled();
  void scaleChanged();
  // Owners draw here, in control coordinates (see TPaintContext).
  void paintStage(TPaintContext& ctx, TPaintStage stage);

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void LayerChanged(TCustomLayer* layer) override;
  void LayerRemoving(TCustomLayer* layer) override;

  void RenderArea(const TViewMapping& map, const QRect& area);
  void EmitStage(TPaintContext& ctx, TPaintStage stage);
  void Apply(const TViewMapping& m);  // takes the scale mode, scale and offset of m
  void SyncScrollBars();
  void ScrollBarMoved();
  TLayerMouseEvent MakeEvent(const TViewMapping& map, const QMouseEvent* e, TCustomLayer* layer) const;
  void Press(QMouseEvent* e, bool doubleClick);
  void ShowCursorOf(const TViewMapping& map, QPointF pos, TCustomLayer* layer);
  void SetShownCursor(const QCursor& c);

  double fScale = 1.0;
  QPointF fOffset;
  QScrollBar* fHorzBar = nullptr;
  QScrollBar* fVertBar = nullptr;
  bool fSyncingBars = false;
  QImage fBuffer;
  TScaledImageCache fCache;
  // The layer a pressed button belongs to, while one is held.
  bool fCapturing = false;
  TCustomLayer* fCapture = nullptr;
  // The cursor the owner gave the view, shown where no layer has its own.
  QCursor fOwnerCursor;
  bool fSettingCursor = false;
};

// The view's bitmap with every visible bitmap layer drawn over it at its place
// (coordinates truncated to whole pixels), each with its own draw mode, master
// alpha and resampler. Rubber bands, paint layers and layers placed in control
// coordinates belong to the screen only and are left out.
TBitmap32 FlateLayers(const TImgView32& view);
