#pragma once
// TFormBatchSave: the options of the page series for each pupil (the folder,
// the file-name prefix, the caption in the names) with an example of the
// names, and the progress while the series runs. "Выполнить сохранение"
// checks the folder (offering to create a missing one) and runs the series
// through OnRun with the dialog still open; "Отмена" then stops the series
// after the page being made.

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

class TFormBatchSave : public QDialog {
  Q_OBJECT
 public:
  explicit TFormBatchSave(QWidget* owner);

  // The caption the example name shows (the first pupil's); set before showing.
  void SetExampleCaption(const QString& caption);
  // Runs the series; the dialog closes (accepted) when it returns.
  std::function<void()> OnRun;
  // The series reports a page done: the bar follows, the window is painted and
  // a press of "Отмена" is taken. False once the user asked to stop.
  bool Progress(int done, int total);
  bool Running() const { return fRunning; }
  bool CancelRequested() const { return fCancel; }

  void Button1Click();
  void eFilePrefixChange();
  void btnOkClick();
  void btnCancelClick();

  QLabel* Label1 = nullptr;
  QLineEdit* eFolderPath = nullptr;
  QPushButton* Button1 = nullptr;
  QLineEdit* eFilePrefix = nullptr;
  QLabel* lblExample = nullptr;
  QCheckBox* cbxAddName = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 protected:
  void reject() override;

 private:
  QString fExampleCaption;
  bool fRunning = false;
  bool fCancel = false;
};
