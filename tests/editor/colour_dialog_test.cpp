// The colour chooser: opening on a colour, picking on the square, the hex
// field and the colour set.
#include "editor/colour_dialog.h"

#include <gtest/gtest.h>

#include "core/base/uiservices.h"
#include "tests/editor/widget_events.h"

namespace {

using namespace albumora::test;

// The picker shown on `colour` (a Windows colour value) in its plain or wide form.
struct TOpenPicker {
  TfrmCreateColor dlg;
  TOpenPicker(TColor colour, bool advanced, std::vector<TNamedColor>* set = nullptr) {
    dlg.ResultColor = colour;
    dlg.PrepareForShow(advanced);
    dlg.cbColorsGrnd = set;
    dlg.FirstShow = true;
    dlg.show();
  }
};

int Distance(TColor32 a, TColor32 b) {
  return std::abs(RedOf(a) - RedOf(b)) + std::abs(GreenOf(a) - GreenOf(b)) + std::abs(BlueOf(a) - BlueOf(b));
}

TEST(ColourDialog, OpensOnTheNearestColourOfTheSquare) {
  struct Row {
    const char* name;
    TColor start;  // Windows colour value
    int gauge;
    QPoint point;
    TColor result;
  } rows[] = {
      // Hue 2/3: the gauge at Trunc(256 / 3) = 85 shows pure blue, the top right
      // corner of the square holds it.
      {"pure blue", 0xFF0000, 85, {258, 0}, 0xFF0000},
      {"white: the top left corner", 0xFFFFFF, 256, {0, 0}, 0xFFFFFF},
      {"black: the bottom row", 0x000000, 256, {0, 258}, 0x000000},
  };
  for (const Row& r : rows) {
    TOpenPicker p(r.start, false);
    EXPECT_EQ(p.dlg.gbPalette->value(), r.gauge) << r.name;
    EXPECT_EQ(p.dlg.PickedPoint(), r.point) << r.name;
    EXPECT_EQ(p.dlg.ResultColor, r.result) << r.name;
    EXPECT_EQ(p.dlg.edtHexColor->text(), HexOfColour(WinColorToColor32(r.result))) << r.name;
  }
}

TEST(ColourDialog, PickingOnTheSquare) {
  TOpenPicker p(0xFF0000, false);  // pure blue: the square of hue 2/3
  QWidget* sq = p.dlg.imgFullPalette;
  Press(sq, {100, 50});
  EXPECT_TRUE(p.dlg.MousePressed);
  Move(sq, {129, 0}, Qt::LeftButton);
  // Red and green fall from 255 by 255 / 259 a column: 127.99 at column 129.
  EXPECT_EQ(p.dlg.ResultColor, 0xFF7F7F);
  EXPECT_EQ(p.dlg.edtHexColor->text(), "7F7FFF");
  Move(sq, {0, 129}, Qt::LeftButton);  // half brightness: 127.5 truncated
  EXPECT_EQ(p.dlg.ResultColor, 0x7F7F7F);
  Release(sq, {400, -30});  // clamped into the square: its top right corner
  EXPECT_FALSE(p.dlg.MousePressed);
  EXPECT_EQ(p.dlg.PickedPoint(), QPoint(258, 0));
  EXPECT_EQ(p.dlg.ResultColor, 0xFF0000);
  EXPECT_EQ(p.dlg.gbPalette->value(), 85) << "picking leaves the hue alone";
}

TEST(ColourDialog, HexFieldSelectsTypedColours) {
  TOpenPicker p(0xFFFFFF, false);
  QLineEdit* hex = p.dlg.edtHexColor;
  hex->selectAll();
  Key(hex, Qt::Key_Delete);
  const TColor before = p.dlg.ResultColor;
  EXPECT_EQ(hex->text(), "");
  EXPECT_EQ(p.dlg.ResultColor, before) << "an empty field changes nothing";

  Type(hex, "G-z");
  EXPECT_EQ(hex->text(), "") << "letters beyond F and signs are dropped";
  Type(hex, "ff8000");
  EXPECT_EQ(hex->text(), "FF8000") << "typed in upper case";
  EXPECT_EQ(p.dlg.gbPalette->value(), PickerGaugeForColour(0xFFFF8000u, 256));
  // The square of the gauge's hue (32 degrees) holds (255, 136, 0) at best.
  EXPECT_LE(Distance(WinColorToColor32(p.dlg.ResultColor), 0xFFFF8000u), 10) << "an orange of the square";
  EXPECT_EQ(hex->text(), "FF8000") << "the typed text stays while typing";

  // Text that is no number, then a pick on the square: the field follows the
  // pick again.
  hex->selectAll();
  Key(hex, Qt::Key_Backspace);
  Click(p.dlg.imgFullPalette, {0, 0});
  EXPECT_EQ(hex->text(), "FFFFFF");
  EXPECT_EQ(p.dlg.ResultColor, 0xFFFFFF);
}

TEST(ColourDialog, PlainAndWideForms) {
  std::vector<TNamedColor> set;
  TOpenPicker plain(0, false, &set);
  EXPECT_EQ(plain.dlg.width(), 314);
  EXPECT_FALSE(plain.dlg.bbAdd->isVisible());
  EXPECT_FALSE(plain.dlg.dgColors->isVisible());
  EXPECT_EQ(plain.dlg.windowTitle(), "Выбор цвета");
  TOpenPicker wide(0, true, &set);
  EXPECT_EQ(wide.dlg.width(), 525);
  EXPECT_TRUE(wide.dlg.bbAdd->isVisible());
  EXPECT_TRUE(wide.dlg.dgColors->isVisible());
  EXPECT_EQ(wide.dlg.windowTitle(), "Создать цвет для набора");
}

TEST(ColourDialog, ColourSetAddSelectDelete) {
  TScopedUiRecorder ui;
  std::vector<TNamedColor> set = {{"Цвет 1", 0x0000FF}, {"Цвет 2", 0x00FF00}, {"Цвет 3", 0xFF0000}};
  TOpenPicker p(0xFFFFFF, true, &set);
  ASSERT_EQ(p.dlg.dgColors->rowCount(), 3);

  p.dlg.bbAdd->click();
  ASSERT_EQ(set.size(), 4u);
  EXPECT_EQ(set[3].name, "Цвет 4");
  EXPECT_EQ(set[3].value, 0xFFFFFF);
  EXPECT_EQ(p.dlg.dgColors->rowCount(), 4);

  // A click on a row selects its colour.
  const QRect cell = p.dlg.dgColors->visualItemRect(p.dlg.dgColors->item(2, 1));
  Click(p.dlg.dgColors->viewport(), cell.center());
  EXPECT_EQ(p.dlg.ResultColor, 0xFF0000);

  // Renaming in place writes the name back.
  p.dlg.dgColors->item(1, 1)->setText("Трава");
  EXPECT_EQ(set[1].name, "Трава");

  // Delete asks; No keeps the colour, Yes removes it.
  p.dlg.dgColors->setCurrentCell(1, 1);
  TRecordingUiServices& recorder = *ui;
  recorder.answers = {mbNo, mbYes};
  p.dlg.bbDelete->click();
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0].text, "Вы действительно хотите удалить цвет Трава?");
  EXPECT_EQ(recorder.messages[0].caption, "Удаление цвета");
  EXPECT_EQ(set.size(), 4u);
  p.dlg.bbDelete->click();
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(p.dlg.dgColors->rowCount(), 3);
  EXPECT_EQ(set[1].name, "Цвет 3");
}

TEST(ColourDialog, DeletingFromAnEmptySetAsksNothing) {
  TScopedUiRecorder ui;
  std::vector<TNamedColor> set;
  TOpenPicker p(0, true, &set);
  p.dlg.bbDelete->click();
  Key(p.dlg.dgColors, Qt::Key_Delete);
  EXPECT_TRUE(ui->messages.empty());
  EXPECT_TRUE(set.empty());
  TOpenPicker none(0, true, nullptr);
  none.dlg.bbAdd->click();  // no set at all: nothing to add to
  none.dlg.bbDelete->click();
}

}  // namespace
