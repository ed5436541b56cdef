/*
 * Fills a combo box with swatch-and-name entries, each carrying its colour as item data. A choice
 * the user makes in the list is reported through colorPicked, which hangs on the activated signal.
 * SetColor selects an entry without signalling and, when the box allows it, reuses a single custom
 * entry for any colour outside the list. IndexOf skips that custom entry, so a listed colour
 * always selects its named row.
 */
#include "mainwindow/tabs/layout/color_combo.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

namespace {
struct TNamedColor {
  TColor color;
  const char16_t* name;
};
constexpr TNamedColor kStandard[] = {
    {0x000000, u"Черный"},     {0x000080, u"Темно-красный"}, {0x008000, u"Зеленый"},    {0x008080, u"Оливковый"},
    {0x800000, u"Темно-синий"}, {0x800080, u"Фиолетовый"},    {0x808000, u"Сине-зеленый"}, {0x808080, u"Серый"},
    {0xC0C0C0, u"Серебристый"}, {0x0000FF, u"Красный"},       {0x00FF00, u"Салатовый"},  {0x00FFFF, u"Желтый"},
    {0xFF0000, u"Синий"},      {0xFF00FF, u"Пурпурный"},     {0xFFFF00, u"Бирюзовый"},  {0xFFFFFF, u"Белый"},
};
constexpr TNamedColor kExtended[] = {
    {0xC0DCC0, u"Мятный"}, {0xF0CAA6, u"Небесный"}, {0xF0FBFF, u"Кремовый"}, {0xA4A0A0, u"Средне-серый"}};

// A 16x12 pixmap filled with the colour, converted from its Windows value and framed by a grey
// outline; drawRect(0,0,15,11) reaches the last pixel row and column.
QIcon Swatch(TColor c) {
  QPixmap pm(16, 12);
  pm.fill(QColor::fromRgb(WinColorToColor32(c)));
  QPainter p(&pm);
  p.setPen(Qt::gray);
  p.drawRect(0, 0, 15, 11);
  return QIcon(pm);
}
}  // namespace

TColorCombo::TColorCombo(bool extended, bool custom, QWidget* parent) : QComboBox(parent), fCustom(custom) {
  for (const TNamedColor& c : kStandard) AddEntry(c.color, QString::fromUtf16(c.name));
  if (extended)
    for (const TNamedColor& c : kExtended) AddEntry(c.color, QString::fromUtf16(c.name));
  // No entry is selected at first, so Color() returns -1 until SetColor runs or the user picks.
  setCurrentIndex(-1);
  connect(this, &QComboBox::activated, this, [this](int i) {
    // activated is emitted only by user interaction, never by setCurrentIndex, so selections made
    // in code never reach colorPicked.
    if (i >= 0) emit colorPicked(itemData(i).toInt());
  });
}

void TColorCombo::AddEntry(TColor c, const QString& name) { addItem(Swatch(c), name, QVariant(int(c))); }

int TColorCombo::IndexOf(TColor c) const {
  for (int i = 0; i < count(); ++i)
    if (i != fCustomIndex && itemData(i).toInt() == c) return i;
  return -1;
}

TColor TColorCombo::Color() const { return currentIndex() >= 0 ? itemData(currentIndex()).toInt() : -1; }

void TColorCombo::SetColor(TColor c) {
  const QSignalBlocker block(this);
  int i = IndexOf(c);
  if (i < 0 && fCustom) {
    // The custom entry is appended once, as the last item; each later outside colour overwrites
    // its data and swatch. Without fCustom, i stays -1 and the selection is cleared.
    if (fCustomIndex < 0) {
      AddEntry(c, QStringLiteral("Свой цвет"));
      fCustomIndex = count() - 1;
    }
    setItemData(fCustomIndex, QVariant(int(c)));
    setItemIcon(fCustomIndex, Swatch(c));
    i = fCustomIndex;
  }
  setCurrentIndex(i);
}
