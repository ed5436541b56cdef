#pragma once
// A drop-down list of colours with a swatch and a name each: the sixteen
// standard colours, optionally the four extended ones and one entry for a
// colour of the user's own. Colours are Windows colour values (0x00BBGGRR),
// as the styles and the background keep them. `colorPicked` tells of a choice
// the user made in the list; SetColor never signals.

#include <QComboBox>

#include "core/base/wincolor.h"

class TColorCombo : public QComboBox {
  Q_OBJECT
 public:
  // `extended`: the extended colours too; `custom`: a colour outside the list
  // gets an entry of its own ("Свой цвет") instead of leaving no selection.
  TColorCombo(bool extended, bool custom, QWidget* parent = nullptr);

  // The colour shown; -1 when nothing is selected.
  TColor Color() const;
  bool HasColor() const { return currentIndex() >= 0; }
  // Selects the entry of `c`; without one, the custom entry (when the box has
  // one) or no selection.
  void SetColor(TColor c);

 signals:
  void colorPicked(TColor c);

 private:
  void AddEntry(TColor c, const QString& name);
  int IndexOf(TColor c) const;
  bool fCustom;
  int fCustomIndex = -1;
};
