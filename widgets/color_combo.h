#pragma once
// A drop-down list of colours: the sixteen standard colours, each with its
// swatch and Russian name, and one more entry for a colour of the user's own
// ("Другой цвет") that appears while such a colour is shown. Values are
// Windows colour values, as text styles keep them. Setting a colour from the
// program emits nothing; only a choice by the user does (colorChosen).

#include <QComboBox>

#include "core/base/wincolor.h"

class TColorComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TColorComboBox(QWidget* parent = nullptr);

  // The colour shown.
  TColor Color() const;
  // Shows `color`: its standard entry, or the entry of the user's own colour.
  void SetColor(TColor color);

  // The standard entries: their number, values and names.
  static int StandardCount();
  static TColor StandardColor(int i);
  static QString StandardName(int i);

 signals:
  // The user chose an entry.
  void colorChosen(TColor color);

 private:
  int CustomIndex() const;
};
