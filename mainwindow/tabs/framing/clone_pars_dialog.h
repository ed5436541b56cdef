#pragma once
// The drop-down window of "Применить параметры к другим фотографиям": which
// settings of the shown portrait go to every other portrait of its level.
// A borderless white panel shown under its button; everything is checked at
// the start.

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "mainwindow/tabs/framing/clone_settings.h"

class TFormClonePars : public QDialog {
  Q_OBJECT
 public:
  explicit TFormClonePars(QWidget* owner);

  // The boxes as a choice.
  TCloneChoice Choice() const;
  // Places the window with its right edge at `anchor`'s bottom-right corner
  // and its top one pixel below it (screen coordinates).
  void PlaceUnder(const QWidget* anchor);

  void SpeedButton1Click();  // "Ok"
  void SpeedButton2Click();  // "Oтменить"

  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QCheckBox* CBFrameKind = nullptr;   // "Вид рамки"
  QCheckBox* CBFrameCoord = nullptr;  // "Положение рамки"
  QCheckBox* CBFrameColor = nullptr;  // "Цвет рамки"
  QCheckBox* CBSignCoord = nullptr;   // "Координаты подписи в рамке"
  QCheckBox* CBSignFont = nullptr;    // "Шрифт подписи"
};
