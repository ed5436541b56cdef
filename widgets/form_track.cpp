#include "widgets/form_track.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QSignalBlocker>
#include <cstdlib>
#include <exception>
#include <limits>

#include "core/base/uiservices.h"
#include "core/settings/appconsts.h"

TFormTrack* FormTrack = nullptr;

namespace {

// The system's monotonic clock in milliseconds.
qint64 TickCount() {
  QElapsedTimer t;
  t.start();
  return t.msecsSinceReference();
}

// The slider tells when the mouse is released over it (after its own
// handling, so the position is final), and takes no keys: key presses in the
// popup slider have no effect.
class TGaugeBar : public QSlider {
 public:
  using QSlider::QSlider;
  std::function<void()> OnMouseUp;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    QSlider::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp();
  }
  void keyPressEvent(QKeyEvent* e) override { e->accept(); }
  void keyReleaseEvent(QKeyEvent* e) override { e->accept(); }
};

// Runs a handler of a target field; a failure is shown, never thrown into the
// slider's event handling.
template <typename F>
void RunHandler(const F& f) {
  try {
    f();
  } catch (const std::exception& ex) {
    ShowError(QString::fromUtf8(ex.what()), MsgError);
  }
}

}  // namespace

TFormTrack::TFormTrack(QWidget* owner)
    : QWidget(owner, Qt::Popup | Qt::FramelessWindowHint), LastShow(std::numeric_limits<qint64>::min() / 4),
      Clock(TickCount) {
  setObjectName(QStringLiteral("FormTrack"));
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  outer->addWidget(Panel1);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(2);
  QFont bold = font();
  bold.setBold(true);
  Label1 = new QLabel(QStringLiteral("LabelMin"), Panel1);
  Label2 = new QLabel(QStringLiteral("LabelMax"), Panel1);
  for (QLabel* l : {Label1, Label2}) {
    l->setFont(bold);
    l->hide();
  }
  auto* gauge = new TGaugeBar(Qt::Horizontal, Panel1);
  gauge->setObjectName(QStringLiteral("tbValue"));
  gauge->setValue(0);
  gauge->OnMouseUp = [this] { tbValueMouseUp(); };
  tbValue = gauge;
  row->addWidget(Label1);
  row->addWidget(tbValue, 1);
  row->addWidget(Label2);
  connect(tbValue, &QSlider::valueChanged, this, &TFormTrack::tbValueChange);
  resize(180, 19);
  if (!FormTrack) FormTrack = this;
}

TFormTrack::~TFormTrack() {
  fOpen = false;
  if (FormTrack == this) FormTrack = nullptr;
}

bool TFormTrack::OpenForEdit(QLineEdit* edit, int min, int max, int fallback, std::function<void()> editChange,
                             int width) {
  if (!edit) return false;
  return Open(edit, min, max, edit->text(), fallback, width, [&] {
    EditSender = edit;
    fEditChange = std::move(editChange);
  });
}

bool TFormTrack::OpenForButton(QAbstractButton* button, int min, int max, int fallback,
                               std::function<void(int)> follow, int width) {
  if (!button) return false;
  return Open(button, min, max, button->text(), fallback, width, [&] {
    ButtonSender = button;
    fButtonFollow = std::move(follow);
  });
}

bool TFormTrack::Open(QWidget* anchor, int min, int max, const QString& text, int fallback, int width,
                      const std::function<void()>& setTargets) {
  // 1. The click that closed the slider must not open it again.
  const qint64 now = Clock();
  if (std::llabs(LastShow - now) < kReopenDelay) return false;
  // Opened again without a close in between: the field served so far gets
  // its final notification first.
  if (fOpen) {
    Tag = 0;
    NotifyEdit();
  }
  // 3. The old targets go before the range changes, so that a position the
  // new range clamps is never written into the field the slider served last.
  EditSender = nullptr;
  ButtonSender = nullptr;
  fEditChange = {};
  fButtonFollow = {};
  {
    const QSignalBlocker quiet(tbValue);
    tbValue->setRange(min, max);
  }
  setTargets();
  // 4. The position from the target's text. Opening shows the target's value;
  // it writes nothing into the target.
  bool isInt = false;
  int position = text.trimmed().toInt(&isInt);
  if (!isInt) position = fallback;
  {
    const QSignalBlocker quiet(tbValue);
    tbValue->setValue(position);
  }
  // 2. Under the opener, its left edge left of it, kept on the screen.
  resize(width, height());
  QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height())) - QPoint(kLeftOffset, 0);
  if (const QScreen* screen = anchor->screen()) {
    const QRect area = screen->availableGeometry();
    at.setX(qBound(area.left(), at.x(), std::max(area.left(), area.right() - width + 1)));
    at.setY(qBound(area.top(), at.y(), std::max(area.top(), area.bottom() - height() + 1)));
  }
  move(at);
  // 5. Shown without modality.
  Label1->setText(QString::number(qint64(tbValue->minimum()) * K));
  Label2->setText(QString::number(qint64(tbValue->maximum()) * K));
  Tag = 1;
  fOpen = true;
  show();
  raise();
  tbValue->setFocus();
  return true;
}

void TFormTrack::tbValueChange(int position) {
  Tag = 1;
  const qint64 value = qint64(position) * K;
  const QString text = QString::number(value);
  if (EditSender) {
    EditSender->setText(text);
    EditSender->update();
  }
  if (LabelSender) {
    LabelSender->setText(text);
    LabelSender->update();
  }
  if (ButtonSender) {
    ButtonSender->setText(text);
    ButtonSender->update();
    if (fButtonFollow) RunHandler([&] { fButtonFollow(int(value)); });
  }
}

void TFormTrack::tbValueMouseUp() {
  Tag = 0;
  NotifyEdit();
}

void TFormTrack::NotifyEdit() {
  if (EditSender && fEditChange) RunHandler(fEditChange);
}

void TFormTrack::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  Tag = 1;
}

void TFormTrack::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  // Any click elsewhere takes the focus away and closes the slider.
  if (!fOpen) return;
  fOpen = false;
  Tag = 0;
  NotifyEdit();
  LastShow = Clock();
}

void TFormTrack::keyPressEvent(QKeyEvent* e) { e->accept(); }
