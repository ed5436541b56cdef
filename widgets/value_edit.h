#pragma once
// The whole-number fields of the program (transparency, angle, bend, caption
// angle): a key filter, and changing the value with the mouse while Ctrl is
// held. Installed on a QLineEdit by MakeValueEdit:
//   - a typed character that IsValueKey refuses is dropped with a beep;
//   - with Ctrl and the left button held, moving the mouse up by one pixel
//     adds one to the value (down subtracts);
//   - releasing a button with Ctrl held steps the value by +1 (left button)
//     or -1 (right button); releasing without Ctrl runs the field's change
//     handler once more, so that a value dragged at reduced quality is
//     applied at full quality;
//   - the right button shows no menu.
// While the left button is held the popup slider's Tag is 1 (the framing
// view draws its caption preview at reduced quality meanwhile).

#include <QChar>
#include <functional>

class QLineEdit;

// The characters a whole-number field takes: "+", "-", the digits, the
// decimal separator of the number format in use, and the control characters
// below 32 except Enter (13).
bool IsValueKey(QChar c);

// The last mouse y of a value drag, -1 between presses.
extern int ValueDragLastY;
// The step of the last Ctrl click: +1 left, -1 right (0 at start).
extern int ValueClickStep;

// Gives `edit` the behaviour above; `change` is the field's change handler
// (also connected to its textChanged by the caller).
void MakeValueEdit(QLineEdit* edit, std::function<void()> change);

// The field's trimmed text as an integer; `fallback` when it is none.
int FieldInt(const QLineEdit* edit, int fallback = 0);
// Writes `text` into the field only when it differs (no change signal for
// an equal text).
void SetFieldText(QLineEdit* edit, const QString& text);
