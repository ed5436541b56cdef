#pragma once
// "Коррекция цвета рамки": the dialog in which the user shifts the red, green
// and blue of a portrait's frame and its brightness, each -100..100, and sees
// the frame change in a preview. The tables it builds are the ones the
// person's own corrections give (RebuildLUTs).

#include <QDialog>
#include <QPushButton>
#include <QSlider>

#include "core/base/bitmap32.h"
#include "core/filters/twlut.h"
#include "widgets/image_view32.h"

class TAlboFrame;

class TFormFrmColor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormFrmColor(QWidget* owner);

  // The preview's size.
  static constexpr int kPreviewWidth = 305;
  static constexpr int kPreviewHeight = 402;

  // Takes the frame to preview: its picture with the alpha limited by its
  // mask, fitted and centred into Orig. False when the frame has no picture
  // (the dialog is then not to be shown).
  bool SetFrame(const TAlboFrame& frame);
  // Takes any picture to preview (a graphic layer, the page background),
  // fitted and centred into Orig. False when it is empty.
  bool SetPicture(const TBitmap32& picture);
  // Presets the four gauges and builds the tables and the preview.
  void SetCorrections(int r, int g, int b, int bright);

  // ---- Handlers ----
  void GaugeBarRUserChange();
  void GaugeBarGUserChange();
  void GaugeBarBUserChange();
  void GaugeBarBrightUserChange();
  void SpeedButton1Click();  // "Обнулить коррекции"
  void SpeedButton2Click();  // "Ок"
  void SpeedButton3Click();  // "Отмена"

  // ---- Controls and state ----
  TImgView32* Image321 = nullptr;
  TBitmap32 Orig;  // the frame fitted to the preview, unchanged
  QSlider* GaugeBarR = nullptr;
  QSlider* GaugeBarG = nullptr;
  QSlider* GaugeBarB = nullptr;
  QSlider* GaugeBarBright = nullptr;
  QPushButton* SpeedButton1 = nullptr;
  QPushButton* SpeedButton2 = nullptr;
  QPushButton* SpeedButton3 = nullptr;
  TTWLUTArray RLut{};
  TTWLUTArray GLut{};
  TTWLUTArray BLut{};

 private:
  // One channel's table from its gauge and the brightness gauge.
  void RebuildTable(TTWLUTArray& lut, const QSlider* channel);
  // The preview := Orig through the three tables, alpha kept.
  void ShowPreview();
};
