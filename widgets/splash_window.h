#pragma once
// The splash window shown while the main window is being created: the
// program's picture with two status lines at its foot (what is being loaded
// and the file being read).

#include <QLabel>
#include <QWidget>

#include "widgets/path_label.h"

class TFormStart : public QWidget {
  Q_OBJECT
 public:
  explicit TFormStart(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QLabel* lblStatus1 = nullptr;       // "Загрузка рамок и макетов:"
  TPathLabel* LabelStatus = nullptr;  // the file being read, shortened in the middle

  // Shows the window centred on the screen and paints it at once (the event
  // loop does not run during start-up).
  void ShowNow();
  // Sets a line and paints it at once.
  void SetStatus1(const QString& text);
  void SetStatus(const QString& text);
};
