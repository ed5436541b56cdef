// The layer collection without a window: hit testing of overlapping layers in
// view coordinates, z-order changes, and what the owner and the other layers
// are told when a layer goes away.

#include <gtest/gtest.h>

#include <vector>

#include "widgets/rubberband_layer.h"
#include "widgets/view_layers.h"

namespace {

// A 100 x 50 picture fitted into 200 x 200: scale 2, picture from (0, 50).
TViewMapping FitMapping() {
  TViewMapping m;
  m.Mode = TScaleMode::Fit;
  m.BitmapSize = QSize(100, 50);
  m.ControlSize = QSize(200, 200);
  return m;
}

struct TRecorder : TLayerOwner {
  std::vector<TCustomLayer*> changed, removing;
  void LayerChanged(TCustomLayer* l) override { changed.push_back(l); }
  void LayerRemoving(TCustomLayer* l) override { removing.push_back(l); }
};

TEST(ViewLayers, TopmostVisibleLayerThatTakesTheMouseIsHit) {
  TLayerCollection layers;
  auto* a = layers.Add<TBitmapLayer>();
  a->Location = QRectF(0, 0, 50, 50);  // control (0, 50) - (100, 150)
  auto* b = layers.Add<TBitmapLayer>();
  b->Location = QRectF(25, 10, 50, 20);  // control (50, 70) - (150, 110)
  auto* hidden = layers.Add<TBitmapLayer>();
  hidden->Location = QRectF(0, 0, 100, 50);
  hidden->Visible = false;
  auto* paint = layers.Add<TPaintLayer>();  // draws everywhere, takes no mouse
  auto* deaf = layers.Add<TBitmapLayer>();
  deaf->Location = QRectF(0, 0, 100, 50);
  deaf->MouseEvents = false;
  auto* screen = layers.Add<TBitmapLayer>();
  screen->Scaled = false;
  screen->Location = QRectF(150, 0, 50, 40);  // control pixels, whatever the scale
  const TViewMapping m = FitMapping();
  struct Row {
    QPointF at;
    TCustomLayer* want;
  };
  const Row rows[] = {
      {{10, 60}, a},       {{60, 80}, b},         {{60, 60}, a},           {{120, 80}, b},
      {{160, 10}, screen}, {{160, 60}, nullptr},  {{99.9, 149.9}, a},      {{100, 100}, b},
      {{100, 149}, nullptr}, {{0, 49.9}, nullptr}, {{150, 109.9}, nullptr},
  };
  for (const Row& r : rows) EXPECT_EQ(layers.HitTest(m, r.at), r.want) << r.at.x() << "," << r.at.y();
  // A paint layer takes the mouse only where its owner says.
  paint->MouseEvents = true;
  paint->HitArea = [](const TViewMapping&, QPointF p) { return p.x() < 5; };
  EXPECT_EQ(layers.HitTest(m, {2, 60}), paint);
  EXPECT_EQ(layers.HitTest(m, {10, 60}), a);
}

TEST(ViewLayers, ZOrderChangesDecideTheHit) {
  TLayerCollection layers;
  auto* a = layers.Add<TBitmapLayer>();
  auto* b = layers.Add<TBitmapLayer>();
  auto* c = layers.Insert<TBitmapLayer>(1);  // between a and b
  for (TBitmapLayer* l : {a, b, c}) l->Location = QRectF(0, 0, 10, 10);
  const TViewMapping m = FitMapping();
  const QPointF p(5, 55);
  ASSERT_EQ(layers.IndexOf(c), 1);
  EXPECT_EQ(layers.HitTest(m, p), b);
  b->SendToBack();
  EXPECT_EQ(layers.HitTest(m, p), c);
  EXPECT_EQ(b->Index(), 0);
  a->BringToFront();
  EXPECT_EQ(layers.HitTest(m, p), a);
  layers.Move(2, 0);  // a to the bottom again
  EXPECT_EQ(layers.IndexOf(a), 0);
  EXPECT_EQ(layers.HitTest(m, p), c);
  c->SetIndex(99);  // clamped to the top
  EXPECT_EQ(c->Index(), 2);
  EXPECT_EQ(layers.BitmapLayer(2), c);
  EXPECT_EQ(layers.At(3), nullptr);
}

TEST(ViewLayers, RemovalTellsTheOwnerAndReleasesABandsChild) {
  TRecorder owner;
  TLayerCollection layers(&owner);
  auto* photo = layers.Add<TBitmapLayer>();
  photo->Location = QRectF(10, 10, 20, 20);
  auto* band = layers.Add<TRubberbandLayer>();
  band->SetChildLayer(photo);
  EXPECT_EQ(band->Location, photo->Location);
  band->SetLocation(QRectF(12, 14, 20, 20));
  EXPECT_EQ(photo->Location, QRectF(12, 14, 20, 20));  // the child follows the band
  owner.changed.clear();
  photo->Changed();
  EXPECT_EQ(owner.changed, std::vector<TCustomLayer*>{photo});

  ASSERT_TRUE(layers.Remove(photo));
  EXPECT_EQ(owner.removing, std::vector<TCustomLayer*>{photo});
  EXPECT_EQ(band->ChildLayer(), nullptr);
  EXPECT_EQ(layers.Count(), 1);
  band->SetLocation(QRectF(0, 0, 5, 5));  // no child to move any more
  EXPECT_FALSE(layers.Remove(photo));

  layers.Clear();
  EXPECT_EQ(owner.removing, (std::vector<TCustomLayer*>{photo, band}));
  EXPECT_TRUE(layers.empty());
}

}  // namespace
