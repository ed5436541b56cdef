#pragma once
// The progress box: a small window without border icons with a message and a
// progress bar, shown without modality during long operations. The program
// creates one at start-up and reuses it; the free procedures below do nothing
// while none exists.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

class TFormMessage : public QDialog {
  Q_OBJECT
 public:
  // `owner` is the window the box is centred on (may be null).
  explicit TFormMessage(QWidget* owner = nullptr);
  ~TFormMessage() override;

  QLabel* lblMessage = nullptr;
  QProgressBar* pbProgress = nullptr;
  int incValue = 1;  // the step of StepProgress
  // The bar takes the status bar's percentage (the main window's gauge); a box
  // shown on a scale of its own (layers, files) is set by its work alone.
  bool followsGauge = true;
};

// The one progress box of the program, or null.
extern TFormMessage* FormMessage;

// Lets the box paint now, while the work that shows it still runs: paint and
// window-system events are processed, user input is not.
void PaintProgressNow();

// Where a box of size `box` goes so that it lies beside `dialog` without
// covering it, `gap` pixels away: to its right, else to its left, else below,
// else above, whichever first fits on `screen`; when none does, the side with
// the most room, kept on the screen.
QPoint BesidePosition(const QRect& dialog, const QSize& box, const QRect& screen, int gap = 12);

// Before a modal dialog opens in the middle of long work: centres `dialog` on
// its owner and, when the progress box is shown, moves the box beside it and
// raises it, so the user sees both.
void PlaceProgressBeside(QWidget* dialog);

// `max` is the bar's scale; `followGauge` false when it is not the percentage
// the status bar shows.
void ShowProgressForm(const QString& caption, const QString& message, bool showProgress, int max, int increment,
                      bool followGauge = true);
void CloseProgressForm();
void SetProgressText(const QString& message);
void StepProgress();
