#pragma once
// TDovelFloatSpinEdit: a spin edit that holds a Double as its text, for the
// frame sizes in millimetres. The value lives only in the text: reading it
// converts the text with the widget's number format (its decimal separator),
// and a text that is no number reads as MinValue; writing it clamps to
// MinValue..MaxValue (no clamping when the two are equal) and shows the
// shortest text of the number. The spin buttons and the Up and Down keys step
// by Increment, one step a click or key press; a read-only edit beeps instead.
//
// Typed and pasted text may hold only "+", "-", digits and the decimal
// separator. With EditorEnabled false nothing can be typed, pasted, cut or
// deleted: the text changes only by stepping (and by SetValue / SetText).
//
//   auto* e = new TDovelFloatSpinEdit(parent);
//   e->SetMinValue(0); e->SetMaxValue(500); e->SetIncrement(0.5);
//   e->SetEditorEnabled(false);
//   e->SetValue(25);
//   connect(e, &TDovelFloatSpinEdit::textChanged, ...);  // every change of the text

#include <QAbstractSpinBox>

class TDovelFloatSpinEdit : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit TDovelFloatSpinEdit(QWidget* parent = nullptr);

  double MinValue() const { return fMinValue; }
  void SetMinValue(double v) { fMinValue = v; }
  double MaxValue() const { return fMaxValue; }
  void SetMaxValue(double v) { fMaxValue = v; }
  double Increment() const { return fIncrement; }
  void SetIncrement(double v) { fIncrement = v; }
  bool EditorEnabled() const { return fEditorEnabled; }
  void SetEditorEnabled(bool v);

  double Value() const;
  void SetValue(double v);

  QString Text() const;
  void SetText(const QString& text);

  // One step up (steps > 0) or down per unit of `steps`.
  void stepBy(int steps) override;

 signals:
  // The text changed, by the user, by stepping or by the program.
  void textChanged(const QString& text);

 protected:
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  double fMinValue = 0;
  double fMaxValue = 0;
  double fIncrement = 0.5;
  bool fEditorEnabled = true;
};
