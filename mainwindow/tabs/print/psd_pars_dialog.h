#pragma once
// TFormPSDPars: the options of the layered export, asked before the
// destination file: captions as layers of their own, text effects left out,
// every layer hidden, the folder opened afterwards. All unchecked at first.

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

class TFormPSDPars : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPSDPars(QWidget* owner);

  QCheckBox* cbxSignAsLayer = nullptr;
  QCheckBox* cbxEffectsOFF = nullptr;
  QCheckBox* cbxLayerVisible = nullptr;  // "all layers invisible": the layers' visible flag is its opposite
  QCheckBox* cbxOpenFolder = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnOk = nullptr;
};
