// The float spin edit: its value held as text in the widget's number format,
// stepping by buttons and keys within its limits, and what may be typed,
// pasted or cut with the editor on and off.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include "widgets/float_spin_edit.h"

namespace {

// A frame-size field as the layout-choice tab has it, in Russian number format.
std::unique_ptr<TDovelFloatSpinEdit> FrameSizeEdit(double value, bool editorEnabled = false) {
  auto e = std::make_unique<TDovelFloatSpinEdit>();
  e->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
  e->SetMinValue(0);
  e->SetMaxValue(500);
  e->SetIncrement(0.5);
  e->SetEditorEnabled(editorEnabled);
  e->SetValue(value);
  return e;
}

void Key(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
}

TEST(FloatSpinEdit, StepsByTheIncrementWithinItsLimits) {
  struct Row {
    const char* name;
    double start;
    int key;
    QString wantText;
    int wantChanges;  // change notifications of the step
  } rows[] = {
      {"25 up shows a comma", 25, Qt::Key_Up, "25,5", 1},
      {"25 down", 25, Qt::Key_Down, "24,5", 1},
      {"500 up keeps 500", 500, Qt::Key_Up, "500", 0},
      {"0 down keeps 0", 0, Qt::Key_Down, "0", 0},
      {"499,8 up stops at 500", 499.8, Qt::Key_Up, "500", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // One key press is one step, and so is one click on a spin button.
    auto byKey = FrameSizeEdit(r.start);
    int changes = 0;
    QObject::connect(byKey.get(), &TDovelFloatSpinEdit::textChanged, [&] { ++changes; });
    Key(byKey.get(), r.key);
    EXPECT_EQ(byKey->Text(), r.wantText);
    EXPECT_EQ(changes, r.wantChanges);
    auto byButton = FrameSizeEdit(r.start);
    byButton->stepBy(r.key == Qt::Key_Up ? 1 : -1);
    EXPECT_EQ(byButton->Text(), r.wantText);
  }
}

TEST(FloatSpinEdit, ReadsItsTextAndClampsWhatItWrites) {
  auto e = FrameSizeEdit(25);
  struct Read {
    QString text;
    double want;
  } reads[] = {{"31,875", 31.875}, {"+7", 7}, {"-", 0}, {"", 0}, {"2.5", 0}, {"1 000", 0}};
  e->SetMinValue(0);
  for (const Read& r : reads) {
    SCOPED_TRACE(r.text.toStdString());
    e->SetText(r.text);
    EXPECT_DOUBLE_EQ(e->Value(), r.want);
  }
  // A text that is no number reads as the minimum, whatever it is.
  e->SetMinValue(3);
  e->SetText("-");
  EXPECT_DOUBLE_EQ(e->Value(), 3);

  struct Write {
    double min, max, value;
    QString want;
  } writes[] = {
      {0, 500, 612.5, "500"}, {0, 500, -4, "0"},  {0, 500, 37.5, "37,5"},
      // Equal limits: no clamping at all, and no group separator.
      {0, 0, 1234.5, "1234,5"}, {7, 7, -2, "-2"},
  };
  for (const Write& w : writes) {
    SCOPED_TRACE(w.value);
    e->SetMinValue(w.min);
    e->SetMaxValue(w.max);
    e->SetValue(w.value);
    EXPECT_EQ(e->Text(), w.want);
  }
}

TEST(FloatSpinEdit, WithTheEditorOffOnlyStepsChangeTheText) {
  QApplication::clipboard()->setText("7");
  struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
  } rows[] = {
      {"digit", Qt::Key_7, Qt::NoModifier, "7"},
      {"decimal separator", Qt::Key_Comma, Qt::NoModifier, ","},
      {"minus", Qt::Key_Minus, Qt::NoModifier, "-"},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b"},
      {"delete", Qt::Key_Delete, Qt::NoModifier, QString()},
      {"paste", Qt::Key_V, Qt::ControlModifier, QString()},
      {"paste by shift+insert", Qt::Key_Insert, Qt::ShiftModifier, QString()},
      {"cut", Qt::Key_X, Qt::ControlModifier, QString()},
      {"page up", Qt::Key_PageUp, Qt::NoModifier, QString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto e = FrameSizeEdit(25);
    e->selectAll();
    Key(e.get(), r.key, r.mods, r.text);
    EXPECT_EQ(e->Text(), "25");
    Key(e.get(), Qt::Key_Up);
    EXPECT_EQ(e->Text(), "25,5");
  }
  EXPECT_EQ(QApplication::clipboard()->text(), "7");  // nothing was cut

  // Making the whole edit writable again keeps the editor off.
  auto e = FrameSizeEdit(25);
  e->setReadOnly(true);
  e->setReadOnly(false);
  Key(e.get(), Qt::Key_7, Qt::NoModifier, "7");
  EXPECT_EQ(e->Text(), "25");
}

TEST(FloatSpinEdit, WithTheEditorOnOnlyNumberCharactersGetIn) {
  struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    QString clipboard;
    QString want;
  } rows[] = {
      {"digit", Qt::Key_7, Qt::NoModifier, "7", "", "257"},
      {"decimal separator", Qt::Key_Comma, Qt::NoModifier, ",", "", "25,"},
      {"letter", Qt::Key_A, Qt::NoModifier, "a", "", "25"},
      {"point of another format", Qt::Key_Period, Qt::NoModifier, ".", "", "25"},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "", "2"},
      {"pasted number", Qt::Key_V, Qt::ControlModifier, "", "5,5", "255,5"},
      {"pasted text", Qt::Key_V, Qt::ControlModifier, "", "5 mm", "25"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto e = FrameSizeEdit(25, true);
    QApplication::clipboard()->setText(r.clipboard);
    Key(e.get(), Qt::Key_End);
    Key(e.get(), r.key, r.mods, r.text);
    EXPECT_EQ(e->Text(), r.want);
  }
}

TEST(FloatSpinEdit, AReadOnlyEditDoesNotStep) {
  auto e = FrameSizeEdit(25);
  e->setReadOnly(true);
  Key(e.get(), Qt::Key_Up);
  e->stepBy(1);
  EXPECT_EQ(e->Text(), "25");
}

}  // namespace
