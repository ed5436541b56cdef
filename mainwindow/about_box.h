#pragma once
// The About box: the program's picture with its version; a click or any key
// closes it.

#include <QDialog>
#include <QLabel>

class TFormAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TFormAbout(QWidget* owner);

  QLabel* Image1 = nullptr;
  QLabel* Label3 = nullptr;  // "Версия " + the version

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};
