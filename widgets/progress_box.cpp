/*
 * Manages one shared, non-modal progress box. The first TFormMessage built becomes the global
 * FormMessage and clears it when destroyed; each free function acts on that instance or returns at
 * once when there is none. ShowProgressForm sets the box up, shows it and waits for it to appear.
 * SetProgressText and StepProgress then update it, each forcing an immediate repaint and a pass
 * over pending non-input events. BesidePosition and PlaceProgressBeside move the box next to a
 * dialog.
 */
#include "widgets/progress_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <algorithm>
#include <QVBoxLayout>
#include <QWindow>

TFormMessage* FormMessage = nullptr;

TFormMessage::TFormMessage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("FormMessage"));
  setWindowTitle(QStringLiteral("Lumenta"));
  setModal(false);
  setFixedSize(417, 100);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(16, 14, 16, 16);
  box->setSpacing(10);
  lblMessage = new QLabel(QStringLiteral("Идет преобразование ..."), this);
  lblMessage->setWordWrap(false);
  lblMessage->setTextFormat(Qt::PlainText);
  pbProgress = new QProgressBar(this);
  pbProgress->setTextVisible(false);
  pbProgress->setRange(0, 100);
  pbProgress->setValue(0);
  box->addWidget(lblMessage);
  box->addWidget(pbProgress);
  box->addStretch(1);
  if (!FormMessage) FormMessage = this;
}

TFormMessage::~TFormMessage() {
  if (FormMessage == this) FormMessage = nullptr;
}

void ShowProgressForm(const QString& caption, const QString& message, bool showProgress, int max, int increment,
                      bool followGauge) {
  TFormMessage* f = FormMessage;
  if (!f) return;
  f->setWindowTitle(caption);
  f->lblMessage->setText(message);
  f->pbProgress->setVisible(showProgress);
  // A max of 0 or less gives the range 0..0, which QProgressBar shows as a busy indicator.
  f->pbProgress->setRange(0, max > 0 ? max : 0);
  f->pbProgress->setValue(0);
  f->incValue = increment;
  f->followsGauge = followGauge;
  if (QWidget* owner = f->parentWidget()) f->move(owner->geometry().center() - f->rect().center());
  f->show();
  f->raise();
  // A window just shown is not on screen until the window system has mapped
  // it; wait for that (briefly) so the box is there while the work runs.
  QElapsedTimer waited;
  waited.start();
  do {
    // Events are processed in slices of up to 20 ms, leaving user input out, until the window is
    // exposed or 500 ms have passed.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  } while (f->windowHandle() && !f->windowHandle()->isExposed() && waited.elapsed() < 500);
  PaintProgressNow();
}

void PaintProgressNow() {
  if (!FormMessage || !FormMessage->isVisible()) return;
  FormMessage->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void CloseProgressForm() {
  if (FormMessage) FormMessage->hide();
}

void SetProgressText(const QString& message) {
  if (!FormMessage) return;
  FormMessage->lblMessage->setText(message);
  PaintProgressNow();
}

void StepProgress() {
  if (!FormMessage) return;
  QProgressBar* bar = FormMessage->pbProgress;
  // Clamped at the maximum: with max 10 and increment 3 the values go 3, 6, 9, 10.
  bar->setValue(qMin(bar->maximum(), bar->value() + FormMessage->incValue));
  PaintProgressNow();
}

// Tries the sides in the order right, left, below, above and returns the first where the box fits
// on screen with the gap; if none fits, the side with the most room wins. Either way the point is
// then clamped so the box stays on screen as far as its size allows.
QPoint BesidePosition(const QRect& dialog, const QSize& box, const QRect& screen, int gap) {
  const int w = box.width(), h = box.height();
  // Along the shared side the box lines up with the dialog's top or left edge.
  const QPoint candidates[] = {
      {dialog.right() + 1 + gap, dialog.top()},
      {dialog.left() - gap - w, dialog.top()},
      {dialog.left(), dialog.bottom() + 1 + gap},
      {dialog.left(), dialog.top() - gap - h},
  };
  // The room each side leaves, for when none fits.
  const int room[] = {screen.right() - dialog.right() - gap - w, dialog.left() - screen.left() - gap - w,
                      screen.bottom() - dialog.bottom() - gap - h, dialog.top() - screen.top() - gap - h};
  const auto keepOnScreen = [&](QPoint p) {
    // The max keeps the clamp range valid when the box is larger than the screen, pinning it to
    // the left or top edge.
    p.setX(std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - w)));
    p.setY(std::clamp(p.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - h)));
    return p;
  };
  // With the screen spanning x 0..1919, the dialog's right edge at 1500, a gap of 8 and a width of
  // 417, the right side's room is 1919 − 1500 − 8 − 417 = −6, so it is rejected.
  for (int i = 0; i < 4; ++i)
    if (room[i] >= 0) return keepOnScreen(candidates[i]);
  const int best = int(std::max_element(std::begin(room), std::end(room)) - std::begin(room));
  return keepOnScreen(candidates[best]);
}

void PlaceProgressBeside(QWidget* dialog) {
  if (!dialog) return;
  dialog->adjustSize();
  QRect area = dialog->geometry();
  if (QWidget* owner = dialog->parentWidget()) {
    // The dialog is centred on its owner's window first, so its final place is known before the
    // box is moved beside it.
    area.moveCenter(owner->window()->geometry().center());
    dialog->move(area.topLeft());
  }
  TFormMessage* f = FormMessage;
  if (!f || !f->isVisible()) return;
  QScreen* screen = dialog->screen() ? dialog->screen() : f->screen();
  // Without a screen, the area is the union of the dialog and the box, so the box is kept within
  // that area.
  const QRect available = screen ? screen->availableGeometry() : QRect(area.united(f->frameGeometry()));
  // The window frames are not known before the dialog is shown: keep room for them.
  const QSize frameExtra = f->frameGeometry().size() - f->size();
  f->move(BesidePosition(area.adjusted(0, 0, frameExtra.width(), frameExtra.height()), f->frameGeometry().size(),
                         available));
  f->raise();
  PaintProgressNow();
}
