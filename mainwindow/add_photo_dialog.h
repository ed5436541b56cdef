#pragma once
// The question a double click on a photo of the file browser asks: which group
// the selected photos go to. The answer is in Tag (0 teachers, 1 pupils) when
// the dialog was accepted.

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "widgets/image_view32.h"

class TformAddPhoto : public QDialog {
  Q_OBJECT
 public:
  explicit TformAddPhoto(QWidget* owner);

  // 0 until a group button sets it.
  int Tag = 0;

  QLabel* Label1 = nullptr;
  TImgView32* imgPreview = nullptr;
  QPushButton* btnLevel0 = nullptr;
  QPushButton* btnLevel1 = nullptr;
  QPushButton* btnCancel = nullptr;

  void btnLevel0Click();
  void btnLevel1Click();
  // "1" and "2" choose the group as the buttons do, Escape cancels.
  void FormKeyPress(QKeyEvent* e);

 protected:
  void keyPressEvent(QKeyEvent* e) override { FormKeyPress(e); }
};
