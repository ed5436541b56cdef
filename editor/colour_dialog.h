#pragma once
// The colour chooser of the photo editor: a hue strip with its gauge, a square
// that runs from white through the hue to black, a swatch of the chosen colour
// and its RRGGBB value. In its wide form it also edits a named colour set held
// by the caller (add, rename, delete); the editor opens the plain form from its
// two colour swatches.
//
// Caller protocol: create; set ResultColor; PrepareForShow; set cbColorsGrnd
// and FirstShow; place; exec(); on Accepted read ResultColor.

#include <QDialog>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <vector>

#include "core/base/bitmap32.h"
#include "editor/core/colour_picker.h"
#include "editor/core/editor_settings.h"
#include "editor/gauge_bar.h"

class TPickerSquare;
class TPickerStrip;

class TfrmCreateColor : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmCreateColor(QWidget* parent = nullptr);

  // The wide form (with the colour set) or the plain picker.
  void PrepareForShow(bool advanced);

  // Shows `colour`: the swatch and (unless the field is being typed in) the hex
  // field, the gauge at its hue, and the nearest point of the square picked.
  void PickerSelectColor(TColor32 colour);
  // Rebuilds the square for a hue colour of the strip.
  void PickerBuildSquare(TColor32 hue);

  // The chosen colour as a Windows colour value (red in the low byte).
  TColor ResultColor = clWhite;
  // Set by the caller before the first show; the first show clears it.
  bool FirstShow = true;
  // A mouse button is down on the square.
  bool MousePressed = false;
  // The caller's colour set (not owned; edited in place); may be null.
  std::vector<TNamedColor>* cbColorsGrnd = nullptr;

  TPickerSquare* imgFullPalette;
  TPickerStrip* imgPalette;
  TGaugeBar* gbPalette;
  QFrame* imgResultColor;
  QLineEdit* edtHexColor;
  QFrame* Bevel5;
  QTableWidget* dgColors;
  QPushButton* bbAdd;
  QPushButton* bbDelete;
  QPushButton* bbOk;
  QPushButton* BitBtn1;

  // The point of the square last picked.
  QPoint PickedPoint() const { return fPicked; }
  const std::vector<TColor32>& HueColors() const { return fHueColors; }

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class TPickerSquare;
  friend class TPickerStrip;
  // A pick on the square at `p` (clamped into it); a release also ends the press.
  void PickAt(QPoint p, bool release);
  void ShowSwatch(TColor32 colour);
  void gbPaletteChange(int position);
  void edtHexColorChange(const QString& text);
  void FillColourRows();
  void bbAddClick();
  void bbDeleteClick();

  std::vector<TColor32> fHueColors;
  bool fIsEditingHex = false;
  QPoint fPicked{-1, -1};
};

// The square of the picker: draws its bitmap and the indicator, and passes the
// mouse to the dialog.
class TPickerSquare : public QWidget {
  Q_OBJECT
 public:
  TPickerSquare(TfrmCreateColor* owner, QWidget* parent);
  TBitmap32 Square;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TfrmCreateColor* fOwner;
};

// The hue strip: a drag with the left button, or a release, sets the gauge.
class TPickerStrip : public QWidget {
  Q_OBJECT
 public:
  TPickerStrip(TfrmCreateColor* owner, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TfrmCreateColor* fOwner;
};
