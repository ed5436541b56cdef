// The catalogue shown in the window's controls, and the sample portraits.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/catalogue_portraits.h"
#include "mainwindow/catalogue_widgets.h"
#include "tests/mainwindow/catalogue_fixtures.h"

using catfix::TDataDirs;

// cb1 follows DefFrameIndex1, which is set to 1 after the load. cb0 stays at index 0. The list
// view and both image lists are filled by the same call.
TEST(CatalogueWidgets, ControlsShowEveryFrameInCatalogueOrder) {
  TDataDirs dirs;
  catfix::WriteMaket(dirs.CommonAdd(), "m.alm", "M");
  catfix::WriteFrame(dirs.CommonAdd(), "a.alf", "Первая");
  catfix::WriteFrame(dirs.UserAdd(), "b.alf", "Вторая");
  TFrameCatalogue c;
  c.LoadShablons();
  c.DefFrameIndex1 = 1;

  QComboBox cb0, cb1, cbO2A;
  QListWidget lv;
  TImageList frameIcons, maketIcons;
  // After the fill the combo holds exactly two items, which shows the fill replaces old items
  // instead of appending to them.
  cb0.addItem("stale");
  FillCatalogueControls(c, {&cb0, &cb1, &cbO2A, &lv, &frameIcons, &maketIcons});

  for (QComboBox* cb : {&cb0, &cb1, &cbO2A}) {
    ASSERT_EQ(cb->count(), 2);
    EXPECT_EQ(cb->itemText(0), "Первая");
    EXPECT_EQ(cb->itemText(1), "Вторая");
    EXPECT_EQ(cb->itemData(1, kFrameFileNameRole).toString(), "b.alf");
    QStyleOptionViewItem option;
    option.font = cb->font();
    // The row height is the icon size plus 2, whatever the font's own height.
    EXPECT_EQ(cb->itemDelegate()->sizeHint(option, cb->model()->index(0, 0)).height(), FrameIconSize + 2);
  }
  EXPECT_EQ(cb0.currentIndex(), 0);
  EXPECT_EQ(cb1.currentIndex(), 1);

  ASSERT_EQ(lv.count(), 2);
  EXPECT_EQ(lv.item(1)->text(), "Вторая");
  // Each list item stores its catalogue index under kFrameIndexRole, and items can be dragged.
  EXPECT_EQ(lv.item(1)->data(kFrameIndexRole).toInt(), 1);
  EXPECT_TRUE(lv.dragEnabled());
  EXPECT_TRUE(lv.item(0)->flags() & Qt::ItemIsDragEnabled);

  EXPECT_EQ(frameIcons.Count(), 2);
  EXPECT_EQ(frameIcons.Size(), QSize(FrameIconSize, FrameIconSize));
  EXPECT_EQ(maketIcons.Count(), 1);
  // The template image list uses the 102 x 102 icon size of the catalogue's template icons.
  EXPECT_EQ(maketIcons.Size(), QSize(102, 102));
}

// The delegate draws the frame icon unscaled at the item's top-left corner and fills the rest of
// the rect with the palette's Base colour.
TEST(CatalogueWidgets, ComboItemShowsTheIconAtItsTopLeft) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "a.alf", "A");
  TFrameCatalogue c;
  c.LoadShablons();
  QComboBox cb;
  FillFrameCombo(&cb, c, 0);

  QImage canvas(300, 50, QImage::Format_ARGB32);
  canvas.fill(Qt::black);
  {
    QPainter p(&canvas);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 300, 50);
    option.font = cb.font();
    option.palette = cb.palette();
    cb.itemDelegate()->paint(&p, option, cb.model()->index(0, 0));
  }
  const TBitmap32& icon = c.FrameIcons()[0];
  // This guard makes sure the sampled icon pixel is not white, so the next match cannot come from
  // a white background.
  EXPECT_NE(icon.Pixel(6, 24) & 0xFFFFFF, 0xFFFFFFu);  // the frame's border
  EXPECT_EQ(canvas.pixel(6, 24) & 0xFFFFFF, icon.Pixel(6, 24) & 0xFFFFFF);
  EXPECT_EQ(QColor(canvas.pixel(299, 49)), cb.palette().color(QPalette::Base));
}

// Opacity is sampled every 7 pixels, not at each one.
TEST(CataloguePortraits, OpaqueAndDistinct) {
  const TBitmap32 pupil = SamplePortrait(TSampleRole::Pupil);
  const TBitmap32 teacher = SamplePortrait(TSampleRole::Teacher);
  ASSERT_EQ(pupil.Width(), 160);
  ASSERT_EQ(pupil.Height(), 200);
  for (int y = 0; y < 200; y += 7)
    for (int x = 0; x < 160; x += 7) ASSERT_EQ(AlphaOf(pupil.Pixel(x, y)), 255);
  EXPECT_NE(pupil, teacher);
  // A second argument of 1 gives a different pupil picture than the default.
  EXPECT_NE(SamplePortrait(TSampleRole::Pupil, 1), pupil);
  EXPECT_EQ(SamplePortrait(TSampleRole::Teacher, 0, 80, 100).Width(), 80);
  // A zero width yields an empty bitmap.
  EXPECT_TRUE(SamplePortrait(TSampleRole::Teacher, 0, 0, 100).Empty());
}
