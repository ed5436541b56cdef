/*
 * Layer stack of a view. TLayerCollection owns its layers through unique_ptr, from back to front,
 * with the last one in front. Each layer keeps a back pointer to its collection, set on insertion
 * and cleared before removal, and uses it for its index, reordering and Update. Deleting a layer
 * first tells the other layers through LayerRemoved, then the owner through LayerRemoving, and
 * only then destroys the layer. TPositionedLayer maps its Location between bitmap and control
 * coordinates when Scaled, and TBitmapLayer paints through a cache that its Changed overloads
 * invalidate.
 */
#include "widgets/view_layers.h"

#include <QDebug>
#include <algorithm>
#include <exception>

// ---- TCustomLayer ----

int TCustomLayer::Index() const { return fCollection ? fCollection->IndexOf(this) : -1; }

void TCustomLayer::SetIndex(int index) {
  // Move clamps the target, so an index past the end puts the layer in front.
  if (fCollection) fCollection->Move(Index(), index);
}

void TCustomLayer::BringToFront() {
  if (fCollection) SetIndex(fCollection->Count() - 1);
}

void TCustomLayer::SendToBack() { SetIndex(0); }

void TCustomLayer::Update() {
  // Without a collection nothing is notified.
  if (fCollection) fCollection->Notify(this);
}

bool TCustomLayer::HitTest(const TViewMapping&, QPointF) const { return false; }

std::optional<QCursor> TCustomLayer::CursorAt(const TViewMapping&, QPointF) const { return Cursor; }

QRectF TCustomLayer::ControlRect(const TViewMapping&) const { return {}; }

void TCustomLayer::Paint(TPaintContext& ctx) { RunPaintHandler(ctx); }

// The painter state is saved around the handler so its changes do not reach later drawing, and an
// exception from the handler is logged instead of ending the paint.
void TCustomLayer::RunPaintHandler(TPaintContext& ctx) {
  if (!OnPaint) return;
  ctx.Painter.save();
  try {
    OnPaint(ctx);
  } catch (const std::exception& e) {
    qWarning("Layer paint handler failed: %s", e.what());
  } catch (...) {
    qWarning("Layer paint handler failed");
  }
  ctx.Painter.restore();
}

// ---- TPositionedLayer ----

void TPositionedLayer::SetLocation(const QRectF& r) {
  Location = r;
  Update();
}

QRectF TPositionedLayer::ControlRect(const TViewMapping& map) const {
  // Scaled layers keep Location in bitmap coordinates; unscaled ones keep it in control pixels.
  return Scaled ? map.BitmapToControl(Location) : Location;
}

QPointF TPositionedLayer::LayerPoint(const TViewMapping& map, QPointF controlPos) const {
  return Scaled ? map.ControlToBitmap(controlPos) : controlPos;
}

bool TPositionedLayer::HitTest(const TViewMapping& map, QPointF p) const {
  const QRectF r = ControlRect(map).normalized();
  // The rectangle is half-open: its right and bottom edges fall outside.
  return p.x() >= r.left() && p.x() < r.right() && p.y() >= r.top() && p.y() < r.bottom();
}

// ---- TBitmapLayer ----

void TBitmapLayer::Changed() {
  fCache.Invalidate();
  Update();
}

void TBitmapLayer::Changed(const QRect& bitmapArea) {
  fCache.Invalidate(bitmapArea);
  Update();
}

void TBitmapLayer::Paint(TPaintContext& ctx) {
  TBitmapDraw d;
  d.Bitmap = &Bitmap;
  // The bitmap is stretched over the mapped location, and the paint handler then draws on top of
  // it.
  d.Target = ControlRect(ctx.Map).normalized();
  d.Mode = Bitmap.DrawMode;
  d.MasterAlpha = Bitmap.MasterAlpha;
  d.Cache = &fCache;
  DrawScaledBitmap(ctx.Painter, ctx.Buffer, ctx.Exposed, d);
  RunPaintHandler(ctx);
}

// ---- TPaintLayer ----

bool TPaintLayer::HitTest(const TViewMapping& map, QPointF controlPos) const {
  // Without a HitArea the layer is never hit.
  return HitArea && HitArea(map, controlPos);
}

// ---- TLayerCollection ----

TLayerCollection::~TLayerCollection() {
  // The owner is being destroyed with us; nobody is told any more.
  fOwner = nullptr;
  Clear();
}

TCustomLayer* TLayerCollection::InsertLayer(int index, std::unique_ptr<TCustomLayer> layer) {
  if (!layer) return nullptr;
  TCustomLayer* raw = layer.get();
  raw->fCollection = this;
  // An out-of-range index is clamped: index 10 in a three-item collection appends at 3.
  index = std::clamp(index, 0, Count());
  fItems.insert(fItems.begin() + index, std::move(layer));
  Notify(raw);
  return raw;
}

TCustomLayer* TLayerCollection::At(int index) const {
  // An out-of-range index gives null.
  return index >= 0 && index < Count() ? fItems[static_cast<size_t>(index)].get() : nullptr;
}

TBitmapLayer* TLayerCollection::BitmapLayer(int index) const { return dynamic_cast<TBitmapLayer*>(At(index)); }

int TLayerCollection::IndexOf(const TCustomLayer* layer) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[static_cast<size_t>(i)].get() == layer) return i;
  return -1;
}

void TLayerCollection::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  // The target is clamped, and inserting after the erase leaves the layer exactly at `to`: moving
  // index 0 to 2 in A B C gives B C A.
  to = std::clamp(to, 0, Count() - 1);
  if (from == to) return;
  auto layer = std::move(fItems[static_cast<size_t>(from)]);
  fItems.erase(fItems.begin() + from);
  fItems.insert(fItems.begin() + to, std::move(layer));
  Notify(fItems[static_cast<size_t>(to)].get());
}

void TLayerCollection::Delete(int index) {
  TCustomLayer* layer = At(index);
  if (!layer) return;
  // The other layers are told first, so one holding a pointer to this layer can drop it.
  for (const auto& other : fItems)
    if (other.get() != layer) other->LayerRemoved(layer);
  if (fOwner) fOwner->LayerRemoving(layer);
  // Taken out before it is destroyed, so that nothing reaches it through the
  // collection while its destructor runs.
  auto doomed = std::move(fItems[static_cast<size_t>(index)]);
  fItems.erase(fItems.begin() + index);
  // The back pointer is cleared before `doomed` leaves scope, so Index and Update called from the
  // destructor find no collection.
  doomed->fCollection = nullptr;
}

bool TLayerCollection::Remove(TCustomLayer* layer) {
  const int i = IndexOf(layer);
  if (i < 0) return false;
  Delete(i);
  return true;
}

void TLayerCollection::Clear() {
  if (fItems.empty()) return;
  // Only the owner is told here; the layers' LayerRemoved is not called.
  if (fOwner)
    for (const auto& layer : fItems) fOwner->LayerRemoving(layer.get());
  auto doomed = std::move(fItems);
  fItems.clear();
  // The back pointers are cleared before the layers are destroyed, when `doomed` leaves scope.
  for (auto& layer : doomed) layer->fCollection = nullptr;
}

TCustomLayer* TLayerCollection::HitTest(const TViewMapping& map, QPointF controlPos) const {
  // The search runs from the front, so the topmost visible layer that takes mouse events wins.
  for (int i = Count() - 1; i >= 0; --i) {
    TCustomLayer* layer = fItems[static_cast<size_t>(i)].get();
    if (layer->Visible && layer->MouseEvents && layer->HitTest(map, controlPos)) return layer;
  }
  return nullptr;
}
