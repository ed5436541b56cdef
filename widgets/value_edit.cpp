/*
 * Number-field helpers. MakeValueEdit attaches a filter owned by the field. The filter vets typed
 * characters and drives the Ctrl mouse gestures. Press, move and release share the global
 * ValueDragLastY, so one drag is tracked at a time across all fields. A left press sets the popup
 * slider's Tag and any release clears it.
 */
#include "widgets/value_edit.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>

#include "widgets/form_track.h"

int ValueDragLastY = -1;
int ValueClickStep = 0;

bool IsValueKey(QChar c) {
  if (c == u'+' || c == u'-' || (c >= u'0' && c <= u'9')) return true;
  // Only the first character of the current locale's decimal separator is accepted.
  if (c == QLocale().decimalPoint().front()) return true;
  return c.unicode() < 32 && c.unicode() != 13;
}

int FieldInt(const QLineEdit* edit, int fallback) {
  bool ok = false;
  const int v = edit->text().trimmed().toInt(&ok);
  return ok ? v : fallback;
}

void SetFieldText(QLineEdit* edit, const QString& text) {
  if (edit->text() != text) edit->setText(text);
}

namespace {

class TValueEditFilter : public QObject {
 public:
  // The filter is parented to the edit, so it is destroyed with the field.
  TValueEditFilter(QLineEdit* edit, std::function<void()> change) : QObject(edit), fEdit(edit), fChange(std::move(change)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != fEdit) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
        return AnEdtKeyPress(static_cast<QKeyEvent*>(e));
      case QEvent::MouseButtonPress:
        AnEditMouseDown(static_cast<QMouseEvent*>(e));
        return false;
      case QEvent::MouseMove:
        return AnEditMouseMove(static_cast<QMouseEvent*>(e));
      case QEvent::MouseButtonRelease:
        AnEditMouseUp(static_cast<QMouseEvent*>(e));
        return false;
      default:
        return false;
    }
  }

 private:
  bool AnEdtKeyPress(QKeyEvent* e) {
    // Keys without a character (arrows, Delete, shortcuts) are the field's.
    const QString text = e->text();
    // Ctrl and Alt combinations pass unchecked, so shortcuts keep working.
    if (text.isEmpty() || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) return false;
    const QChar c = text.front();
    if (c.unicode() == 127 || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete) return false;
    if (IsValueKey(c)) return false;
    QApplication::beep();
    // Returning true swallows the refused key.
    return true;
  }
  void AnEditMouseDown(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    ValueDragLastY = qRound(e->position().y());
    // Tag stays 1 until a release on this field.
    if (FormTrack) FormTrack->Tag = 1;
  }
  bool AnEditMouseMove(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton) || !(e->modifiers() & Qt::ControlModifier) || ValueDragLastY < 0)
      return false;
    const int y = qRound(e->position().y());
    // Moving up lowers y and so raises the value: last y 100, now 97, gives +3.
    const int d = ValueDragLastY - y;
    bool ok = false;
    const int n = fEdit->text().trimmed().toInt(&ok);
    if (ok && d != 0) fEdit->setText(QString::number(n + d));
    // The last y is updated even when the text is not a number, so a later valid value does not
    // jump by the pixels moved in between.
    ValueDragLastY = y;
    return true;  // no text selection while the value is dragged
  }
  void AnEditMouseUp(QMouseEvent* e) {
    ValueDragLastY = -1;
    if (FormTrack) FormTrack->Tag = 0;
    // A Ctrl release only rewrites the text. A release without Ctrl calls the change handler
    // directly.
    if (e->modifiers() & Qt::ControlModifier) {
      if (e->button() == Qt::LeftButton) ValueClickStep = 1;
      if (e->button() == Qt::RightButton) ValueClickStep = -1;
      bool ok = false;
      const int n = fEdit->text().trimmed().toInt(&ok);
      if (ok) fEdit->setText(QString::number(n + ValueClickStep));
    } else if (fChange) {
      fChange();
    }
  }

  QLineEdit* fEdit;
  std::function<void()> fChange;
};

}  // namespace

void MakeValueEdit(QLineEdit* edit, std::function<void()> change) {
  edit->setContextMenuPolicy(Qt::PreventContextMenu);
  // The context menu is blocked so that a right click is free for the Ctrl step-down.
  edit->installEventFilter(new TValueEditFilter(edit, std::move(change)));
}
