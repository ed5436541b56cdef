#pragma once
// The dialog in which the user sets a portrait's head area by hand: the photo
// with a rubber band over it; outside the ellipse inscribed in the head area
// the photo is darkened, and a stippled ellipse and cross mark the area. Every
// drag of the band is stored in the person at once; "Ok" only closes.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "widgets/image_view32.h"

class TformDetectFace : public QDialog {
  Q_OBJECT
 public:
  explicit TformDetectFace(QWidget* owner);

  // The person of the project's person list, set before the dialog is shown.
  int ImageIndex = -1;

  QLabel* lblHint = nullptr;  // what to mark
  TImgView32* imgFace = nullptr;
  QPushButton* Button1 = nullptr;  // "Ok"
  // The band over the photo (made by FormShow).
  TRubberbandLayer* Band = nullptr;

  // Names the photo in the title (its caption, else its file name), loads it
  // and puts the band on its head area (the whole photo when none is
  // defined). Runs when the dialog is first shown.
  void FormShow();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  // Darkens the view outside the head ellipse and draws its marks.
  void BandPaint(TPaintContext& ctx);
  // Keeps the band on the photo and stores it as the person's head area.
  void BandResizing(QRectF& newLocation);
  bool fShown = false;
};
