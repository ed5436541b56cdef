#pragma once
// The two correction dialogs of the editor's "Изображение" menu: brightness,
// contrast and saturation, and the colour balance of red, green and blue. Each
// gauge runs from -100 to 100; every move reports the dialog's levels to the
// editor, which rebuilds its tables and redraws the preview. The picture itself
// changes only when the editor applies the tables after OK.

#include <QDialog>
#include <QLabel>
#include <functional>

#include "editor/core/tone_correct.h"
#include "editor/gauge_bar.h"

class TCorrectionDialog : public QDialog {
  Q_OBJECT
 public:
  // The levels the gauges show now (those a dialog has no gauge for stay 0).
  const TCorrectionLevels& Levels() const { return fLevels; }
  // Called after each gauge move with the new levels.
  std::function<void(const TCorrectionLevels&)> OnLevelsChanged;

 protected:
  explicit TCorrectionDialog(QWidget* parent);
  // A gauge of -100..100 at 0 whose moves write `level` and its value panel.
  TGaugeBar* MakeLevelGauge(int TCorrectionLevels::*level, QLabel* panel);
  static QLabel* MakeValuePanel(QWidget* parent);
  // The "Ок" and "Отмена" buttons at the dialog's bottom right.
  void AddButtons();

 private:
  TCorrectionLevels fLevels;
};

class TFormImage_BrCntr : public TCorrectionDialog {
  Q_OBJECT
 public:
  explicit TFormImage_BrCntr(QWidget* parent = nullptr);
  TGaugeBar* GBBright;
  TGaugeBar* GBContrast;
  TGaugeBar* GBSaturation;
  QLabel* pnlBrightness;
  QLabel* pnlContrast;
  QLabel* pnlSaturation;
};

class TFormImage_Colors : public TCorrectionDialog {
  Q_OBJECT
 public:
  explicit TFormImage_Colors(QWidget* parent = nullptr);
  TGaugeBar* GB_R;
  TGaugeBar* GB_G;
  TGaugeBar* GB_B;
  QLabel* pnl_R;
  QLabel* pnl_G;
  QLabel* pnl_B;
};
