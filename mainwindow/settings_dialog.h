#pragma once
// The program's settings dialog ("Настройка"): a tree of pages on the left and
// the page's controls on the right. It only edits its controls; the main
// window fills them from the settings and applies them on "Ок".

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTreeWidget>

class TFormSetup : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSetup(QWidget* owner);

  QTreeWidget* tvPages = nullptr;
  QStackedWidget* Notebook1 = nullptr;

  QCheckBox* cbx0_OpenLastProject = nullptr;
  QCheckBox* cbxShowBtnsPanel = nullptr;
  QSpinBox* se1_dpiScreen = nullptr;
  QComboBox* cbx1_resampler = nullptr;
  QCheckBox* cbxOnlyFrameOnRotate = nullptr;
  QSpinBox* se2_dpiPrint = nullptr;
  QComboBox* cbx2_resampler = nullptr;
  QCheckBox* cbxAutoUpdate = nullptr;
  QLabel* lblAutoUpdatePeriod = nullptr;
  QComboBox* cbAutoUpdatePeriod = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

  // The update settings as the dialog leaves them (set by btnOkClick).
  bool AutoUpdateEnabledResult = false;
  double AutoUpdatePeriodResult = 1.0;

  // Fills the update controls: checking on/off and the period in days
  // (below 1: every start, below 3: daily, below 15: weekly, else monthly).
  void SetAutoUpdate(bool enabled, double periodDays);

  void tvPagesChange(QTreeWidgetItem* node);
  void cbxAutoUpdateClick();
  void btnOkClick();

 private:
  QWidget* MakePage(const QString& heading, QWidget* content);
};

// The resampler names by resampler value (0 nearest .. 4 Gaussian).
QStringList ResamplerNames();
