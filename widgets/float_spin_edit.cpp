#include "widgets/float_spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

namespace {

// The widget's number format without group separators: "1000,5", not "1 000,5".
QLocale NumberFormat(const QLocale& locale) {
  QLocale l = locale;
  l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return l;
}

}  // namespace

TDovelFloatSpinEdit::TDovelFloatSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  setAccelerated(false);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  connect(lineEdit(), &QLineEdit::textChanged, this, &TDovelFloatSpinEdit::textChanged);
}

void TDovelFloatSpinEdit::SetEditorEnabled(bool v) {
  fEditorEnabled = v;
  // A read-only text takes no typing, pasting, cutting, deleting or dropping;
  // stepping writes the text itself.
  lineEdit()->setReadOnly(!v || isReadOnly());
}

void TDovelFloatSpinEdit::changeEvent(QEvent* e) {
  QAbstractSpinBox::changeEvent(e);
  // Making the whole edit writable again must not open a disabled editor.
  if (e->type() == QEvent::ReadOnlyChange) lineEdit()->setReadOnly(!fEditorEnabled || isReadOnly());
}

QString TDovelFloatSpinEdit::Text() const { return lineEdit()->text(); }

void TDovelFloatSpinEdit::SetText(const QString& text) { lineEdit()->setText(text); }

double TDovelFloatSpinEdit::Value() const {
  bool ok = false;
  const double v = NumberFormat(locale()).toDouble(Text().trimmed(), &ok);
  return ok && std::isfinite(v) ? v : fMinValue;
}

void TDovelFloatSpinEdit::SetValue(double v) {
  if (!std::isfinite(v)) v = fMinValue;
  if (fMinValue != fMaxValue) v = std::min(std::max(v, fMinValue), fMaxValue);
  if (v == 0) v = 0;  // no "-0"
  SetText(NumberFormat(locale()).toString(v, 'g', 15));
}

void TDovelFloatSpinEdit::stepBy(int steps) {
  if (steps == 0) return;
  if (isReadOnly()) {
    QApplication::beep();
    return;
  }
  SetValue(Value() + steps * fIncrement);
}

QAbstractSpinBox::StepEnabled TDovelFloatSpinEdit::stepEnabled() const {
  // The buttons always answer: at a limit a step keeps the limit, and a
  // read-only edit beeps.
  return StepUpEnabled | StepDownEnabled;
}

QValidator::State TDovelFloatSpinEdit::validate(QString& input, int&) const {
  const QLocale l = locale();
  for (const QChar c : input) {
    if (c.isDigit() && c.unicode() < 128) continue;
    const QString s(c);
    if (s == QStringLiteral("+") || s == QStringLiteral("-") || s == l.decimalPoint() || s == l.negativeSign() ||
        s == l.positiveSign())
      continue;
    return QValidator::Invalid;
  }
  // Any text of these characters is kept as it is; one that is no number
  // reads as MinValue.
  return QValidator::Acceptable;
}

void TDovelFloatSpinEdit::fixup(QString&) const {}

void TDovelFloatSpinEdit::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Up:
      stepBy(1);
      e->accept();
      return;
    case Qt::Key_Down:
      stepBy(-1);
      e->accept();
      return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Only the arrow keys step.
      e->accept();
      return;
    default:
      break;
  }
  QAbstractSpinBox::keyPressEvent(e);
}
