#pragma once
// The editor's history window "История действий": a small tool window that
// lists the picture as it was opened followed by every step of the undo
// history. The line of the current state is selected and bold, steps that
// were undone (and can be redone) are grey. Clicking a line asks the editor
// to go to that state; the close box only hides the window.

#include <QListWidget>
#include <QStringList>
#include <QWidget>

class TFormEditor_History : public QWidget {
  Q_OBJECT
 public:
  // A tool window over `parentForm` (the editor), hidden at first.
  explicit TFormEditor_History(QWidget* parentForm);
  ~TFormEditor_History() override;

  QWidget* ParentForm;
  QListWidget* lbHistory;

  // Fills the list with `lines` and selects line `current`.
  void Fill(const QStringList& lines, int current);
  int CurrentLine() const { return fCurrent; }

 signals:
  // A line was clicked (0 is the opened picture).
  void LineClicked(int line);
  // The user closed the window with its close box.
  void ClosedByUser();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  int fCurrent = 0;
  bool fPlaced = false;
};
