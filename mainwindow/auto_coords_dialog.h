#pragma once
// The question shown when the free-layout tab is entered after another
// template was chosen: place the photos anew by the template, optionally
// resetting the turns and the frame sizes.

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

class TFormAutoCoords : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAutoCoords(QWidget* owner);

  QLabel* lblCaption = nullptr;
  QLabel* lblQuestion = nullptr;
  QGroupBox* gbActions = nullptr;  // the check boxes' group
  QCheckBox* cbxResetAngle = nullptr;
  QCheckBox* cbxResetSize = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};
