#pragma once
// TFormSetMaketPars: asked after another template was chosen, whether the
// project keeps its paper, orientation and frame sizes or takes the
// template's. Both sets are shown side by side.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class TFormSetMaketPars : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSetMaketPars(QWidget* owner);

  QLabel* lblQuestion = nullptr;
  QRadioButton* rbDontChange = nullptr;  // checked at start
  QRadioButton* rbDoChange = nullptr;
  QLabel* lblOld = nullptr;  // the project's present parameters
  QLabel* lblNew = nullptr;  // the template's
  QPushButton* btnOk = nullptr;
};
