#pragma once
// TFormHTMLPars: the options of the web page made of the print image: the
// screen width the picture is shrunk to, its JPEG quality on a scale of 1 to
// 10, and whether the page is opened afterwards.

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSpinBox>

class TFormHTMLPars : public QDialog {
  Q_OBJECT
 public:
  explicit TFormHTMLPars(QWidget* owner);

  QSpinBox* seScreenWidth = nullptr;  // 400 .. 3000, 1024 at first
  QSpinBox* seQuality = nullptr;      // 1 .. 10, 8 at first
  QCheckBox* cbxOpenResFile = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
