/*
 * Fills a combo box with standard colours, each item carrying its value as item data and a swatch
 * icon. SetColor selects a standard entry, or adds a single custom entry after them that it
 * removes again once a standard colour is chosen. Color reads the value back from the current
 * item.
 */
#include "widgets/color_combo.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <iterator>

namespace {

struct TNamedColor {
  TColor value;  // 0x00BBGGRR
  const char* name;
};

// The standard colours of a colour list, black first.
const TNamedColor kStandard[] = {
    {0x000000, "Чёрный"},      {0x000080, "Тёмно-красный"}, {0x008000, "Зелёный"},    {0x008080, "Оливковый"},
    {0x800000, "Тёмно-синий"}, {0x800080, "Пурпурный"},     {0x808000, "Сине-зелёный"}, {0x808080, "Серый"},
    {0xC0C0C0, "Серебристый"}, {0x0000FF, "Красный"},       {0x00FF00, "Салатовый"},  {0x00FFFF, "Жёлтый"},
    {0xFF0000, "Синий"},       {0xFF00FF, "Фуксия"},        {0xFFFF00, "Голубой"},    {0xFFFFFF, "Белый"},
};

const QString kCustomName = QStringLiteral("Другой цвет");
constexpr int kValueRole = Qt::UserRole;

QIcon Swatch(TColor c) {
  // A one-pixel black border drawn to width - 1 stays inside the 16 x 12 pixmap.
  QPixmap pm(16, 12);
  pm.fill(QColor::fromRgb(WinColorToColor32(c)));
  QPainter p(&pm);
  p.setPen(Qt::black);
  p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
  return QIcon(pm);
}

}  // namespace

int TColorComboBox::StandardCount() { return int(std::size(kStandard)); }
TColor TColorComboBox::StandardColor(int i) { return kStandard[i].value; }
QString TColorComboBox::StandardName(int i) { return QString::fromUtf8(kStandard[i].name); }

TColorComboBox::TColorComboBox(QWidget* parent) : QComboBox(parent) {
  setIconSize(QSize(16, 12));
  // addItem's third argument becomes Qt::UserRole data, the role Color reads.
  for (int i = 0; i < StandardCount(); ++i) addItem(Swatch(StandardColor(i)), StandardName(i), StandardColor(i));
  setCurrentIndex(0);
  // activated fires only on the user's choice, so SetColor emits nothing.
  connect(this, &QComboBox::activated, this, [this](int) { emit colorChosen(Color()); });
}

int TColorComboBox::CustomIndex() const { return count() > StandardCount() ? StandardCount() : -1; }

TColor TColorComboBox::Color() const {
  const QVariant v = currentData(kValueRole);
  return v.isValid() ? TColor(v.toInt()) : clBlack;
}

void TColorComboBox::SetColor(TColor color) {
  const QSignalBlocker block(this);
  for (int i = 0; i < StandardCount(); ++i)
    if (StandardColor(i) == color) {
      // The user's own colour is shown only while it is the one chosen.
      if (CustomIndex() >= 0) removeItem(CustomIndex());
      setCurrentIndex(i);
      return;
    }
  // E.g. SetColor(0x123456) appends the entry at index 16; a later SetColor(0x0000FF) removes it
  // and selects index 9.
  if (CustomIndex() < 0) addItem(QIcon(), kCustomName);
  const int i = CustomIndex();
  setItemIcon(i, Swatch(color));
  setItemData(i, int(color), kValueRole);
  setCurrentIndex(i);
}
