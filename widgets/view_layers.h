#pragma once
// The layers of an image view, bottom to top: bitmap layers placed by a float
// rectangle, rubber bands (rubberband_layer.h) and paint layers whose owner
// draws them. A layer lives in one TLayerCollection, which owns it; the view
// repaints when a layer tells it that it changed.
//
// Coordinates: a positioned layer with Scaled set (the default) has its
// Location in bitmap pixels and moves and grows with the view's scale and
// scrolling; without Scaled its Location is in control pixels. Hit testing and
// mouse handling take a TViewMapping, so they work without a window.

#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/base/bitmap32.h"
#include "widgets/display_resample.h"
#include "widgets/view_mapping.h"

class TCustomLayer;
class TBitmapLayer;
class TLayerCollection;

// What a paint handler gets. Painter is active on Buffer in control
// coordinates and clipped to Exposed; a handler may change its state (the view
// restores it). Buffer holds opaque 0xFFRRGGBB words (Format_RGB32) the size
// of the viewport; its pixels may be read and changed through scanLine while
// Painter is active. Only the Exposed part reaches the screen.
struct TPaintContext {
  QPainter& Painter;
  QImage& Buffer;
  const TViewMapping& Map;
  QRect Exposed;
};

using TPaintHandler = std::function<void(TPaintContext&)>;

// Where a view's own paint stages run: after the ground, after the bitmap
// (below every layer) and after all layers.
enum class TPaintStage { BelowBitmap, BelowLayers, AboveLayers };

// A mouse event of the view, with the layer it concerns: the topmost layer
// hit, or during a drag the layer the button was pressed on (nullptr: none).
struct TLayerMouseEvent {
  Qt::MouseButton Button = Qt::NoButton;  // pressed or released; none for a move
  Qt::MouseButtons Buttons;               // held after the event
  Qt::KeyboardModifiers Modifiers;
  QPointF ControlPos;
  QPointF BitmapPos;  // continuous bitmap coordinates of ControlPos
  QPoint BitmapPixel; // the bitmap pixel shown under the mouse (may be outside the bitmap)
  TCustomLayer* Layer = nullptr;
  bool DoubleClick = false;
};

// The view side of a collection: told when a layer needs repainting or is about
// to be destroyed.
class TLayerOwner {
 public:
  virtual void LayerChanged(TCustomLayer* layer) = 0;
  virtual void LayerRemoving(TCustomLayer* layer) = 0;

 protected:
  ~TLayerOwner() = default;
};

class TCustomLayer {
 public:
  virtual ~TCustomLayer() = default;
  TCustomLayer(const TCustomLayer&) = delete;
  TCustomLayer& operator=(const TCustomLayer&) = delete;

  bool Visible = true;
  bool MouseEvents = true;        // takes part in hit testing and gets mouse events
  std::optional<QCursor> Cursor;  // shown over the layer; none: the view's own cursor
  // Called when the layer paints; when exactly is said by each kind of layer.
  TPaintHandler OnPaint;

  TLayerCollection* Collection() const { return fCollection; }
  int Index() const;  // -1 outside a collection
  void SetIndex(int index);
  void BringToFront();
  void SendToBack();
  // Repaint: the place, visibility or looks changed.
  void Update();
  // The content changed: cached copies are dropped, then repaint.
  virtual void Changed() { Update(); }

  // Whether the layer takes a mouse event at this control point (visibility
  // and MouseEvents are checked by the collection).
  virtual bool HitTest(const TViewMapping& map, QPointF controlPos) const;
  virtual std::optional<QCursor> CursorAt(const TViewMapping& map, QPointF controlPos) const;
  // The control area the layer draws in; empty: anywhere.
  virtual QRectF ControlRect(const TViewMapping& map) const;
  virtual void Paint(TPaintContext& ctx);

  // The view sends a layer the mouse events it hit, and every event of a drag
  // that began on it.
  virtual void MouseDown(const TLayerMouseEvent& e, const TViewMapping& map) {}
  virtual void MouseMove(const TLayerMouseEvent& e, const TViewMapping& map) {}
  virtual void MouseUp(const TLayerMouseEvent& e, const TViewMapping& map) {}

 protected:
  TCustomLayer() = default;
  // Runs OnPaint; an exception thrown by it ends there.
  void RunPaintHandler(TPaintContext& ctx);
  // Another layer of the collection is about to be destroyed.
  virtual void LayerRemoved(TCustomLayer* layer) {}

 private:
  friend class TLayerCollection;
  TLayerCollection* fCollection = nullptr;
};

// A layer with a place.
class TPositionedLayer : public TCustomLayer {
 public:
  QRectF Location;
  bool Scaled = true;

  virtual void SetLocation(const QRectF& r);
  // Location in control coordinates.
  QRectF ControlRect(const TViewMapping& map) const override;
  // Location in the layer's own coordinates of a control point.
  QPointF LayerPoint(const TViewMapping& map, QPointF controlPos) const;
  bool HitTest(const TViewMapping& map, QPointF controlPos) const override;

 protected:
  TPositionedLayer() = default;
};

// A picture stretched into its Location, drawn with its bitmap's draw mode and
// master alpha. OnPaint runs after the picture is drawn.
class TBitmapLayer : public TPositionedLayer {
 public:
  TBitmapLayer() = default;

  TBitmap32 Bitmap;

  void Changed() override;
  // Only these pixels of Bitmap changed.
  void Changed(const QRect& bitmapArea);
  void Paint(TPaintContext& ctx) override;

 private:
  TScaledImageCache fCache;
};

// A layer its owner draws: OnPaint paints over the layers below in control
// coordinates (grids, guides, outlines). It takes no mouse events unless
// MouseEvents is set and HitArea, in control coordinates, holds the point.
class TPaintLayer : public TCustomLayer {
 public:
  TPaintLayer() { MouseEvents = false; }
  std::function<bool(const TViewMapping& map, QPointF controlPos)> HitArea;

  bool HitTest(const TViewMapping& map, QPointF controlPos) const override;
  void Paint(TPaintContext& ctx) override { RunPaintHandler(ctx); }
};

// The layers of one view in z-order, index 0 at the bottom.
class TLayerCollection {
 public:
  explicit TLayerCollection(TLayerOwner* owner = nullptr) : fOwner(owner) {}
  ~TLayerCollection();
  TLayerCollection(const TLayerCollection&) = delete;
  TLayerCollection& operator=(const TLayerCollection&) = delete;

  template <class T>
  T* Add() {
    return Insert<T>(Count());
  }
  // A new layer at `index` (clamped); the layers from there on move up.
  template <class T>
  T* Insert(int index) {
    auto layer = std::make_unique<T>();
    T* raw = layer.get();
    InsertLayer(index, std::move(layer));
    return raw;
  }
  TCustomLayer* InsertLayer(int index, std::unique_ptr<TCustomLayer> layer);

  int Count() const { return static_cast<int>(fItems.size()); }
  size_t size() const { return fItems.size(); }
  bool empty() const { return fItems.empty(); }
  TCustomLayer* operator[](int index) const { return fItems[static_cast<size_t>(index)].get(); }
  TCustomLayer* At(int index) const;  // nullptr out of range
  TBitmapLayer* BitmapLayer(int index) const;  // nullptr when not a bitmap layer
  int IndexOf(const TCustomLayer* layer) const;
  bool Contains(const TCustomLayer* layer) const { return IndexOf(layer) >= 0; }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

  // Moves a layer to another index (clamped); the others close up.
  void Move(int from, int to);
  // Destroy a layer (the others are told first, so a band lets go of it).
  void Delete(int index);
  bool Remove(TCustomLayer* layer);
  void Clear();

  // The topmost visible layer that takes mouse events and holds the point.
  TCustomLayer* HitTest(const TViewMapping& map, QPointF controlPos) const;

  void Notify(TCustomLayer* layer) const {
    if (fOwner) fOwner->LayerChanged(layer);
  }

 private:
  TLayerOwner* fOwner;
  std::vector<std::unique_ptr<TCustomLayer>> fItems;
};
