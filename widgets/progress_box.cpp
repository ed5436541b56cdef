#include "widgets/progress_box.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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

void ShowProgressForm(const QString& caption, const QString& message, bool showProgress, int max, int increment) {
  TFormMessage* f = FormMessage;
  if (!f) return;
  f->setWindowTitle(caption);
  f->lblMessage->setText(message);
  f->pbProgress->setVisible(showProgress);
  f->pbProgress->setRange(0, max > 0 ? max : 0);
  f->pbProgress->setValue(0);
  f->incValue = increment;
  if (QWidget* owner = f->parentWidget()) f->move(owner->geometry().center() - f->rect().center());
  f->show();
  f->raise();
  // A window just shown is not on screen until the window system has mapped
  // it; wait for that (briefly) so the box is there while the work runs.
  QElapsedTimer waited;
  waited.start();
  do {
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
  bar->setValue(qMin(bar->maximum(), bar->value() + FormMessage->incValue));
  PaintProgressNow();
}
