// The popup slider: the opener protocol, the writes into its target while it
// is dragged, the final notifications on release and close, and the 200 ms
// rule that keeps the closing click from opening it again.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/form_track.h"

namespace {

// A window with two numeric fields and a button, a slider on a clock the test
// moves by hand, and a record of the fields' final notifications.
class FormTrackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.move(300, 300);
    auto* box = new QVBoxLayout(&window);
    editA = new QLineEdit(&window);
    editB = new QLineEdit(&window);
    button = new QPushButton(&window);
    box->addWidget(editA);
    box->addWidget(editB);
    box->addWidget(button);
    window.show();
    slider.Clock = [this] { return now; };
  }

  void Release() {
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(slider.tbValue, &up);
  }

  bool OpenA(int min, int max, int fallback = 0) {
    return slider.OpenForEdit(editA, min, max, fallback, [this] { ++finalA; });
  }
  bool OpenB(int min, int max, int fallback = 0) {
    return slider.OpenForEdit(editB, min, max, fallback, [this] { ++finalB; });
  }

  QWidget window;
  QLineEdit* editA = nullptr;
  QLineEdit* editB = nullptr;
  QPushButton* button = nullptr;
  TFormTrack slider{&window};
  qint64 now = 100000;
  int finalA = 0;
  int finalB = 0;
};

TEST_F(FormTrackTest, OpeningTakesThePositionFromTheTargetAndWritesNothing) {
  struct Row {
    const char* name;
    QString text;
    int min, max, fallback;
    int wantPosition;
  } rows[] = {
      {"an integer in range", "42", 0, 100, 0, 42},
      {"a negative angle", " -35 ", -180, 180, 0, -35},
      {"no integer: the fallback", "12,5", -100, 100, 7, 7},
      {"empty: the fallback", "", 0, 100, 0, 0},
      {"beyond the range: clamped", "150", 0, 100, 0, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    editA->setText(r.text);
    int writes = 0;
    const auto c = QObject::connect(editA, &QLineEdit::textChanged, [&] { ++writes; });
    ASSERT_TRUE(OpenA(r.min, r.max, r.fallback));
    QObject::disconnect(c);
    EXPECT_TRUE(slider.isVisible());
    EXPECT_EQ(slider.Tag, 1);
    EXPECT_EQ(slider.tbValue->value(), r.wantPosition);
    EXPECT_EQ(slider.tbValue->minimum(), r.min);
    EXPECT_EQ(slider.tbValue->maximum(), r.max);
    EXPECT_EQ(slider.Label1->text(), QString::number(r.min));
    EXPECT_EQ(slider.Label2->text(), QString::number(r.max));
    EXPECT_EQ(slider.EditSender, editA);
    EXPECT_EQ(slider.ButtonSender, nullptr);
    EXPECT_EQ(slider.width(), 140);
    // Under the field, its left edge 50 pixels left of the field.
    const QPoint fieldBottomLeft = editA->mapToGlobal(QPoint(0, editA->height()));
    EXPECT_EQ(slider.pos(), fieldBottomLeft - QPoint(TFormTrack::kLeftOffset, 0));
    EXPECT_EQ(editA->text(), r.text);
    EXPECT_EQ(writes, 0);
    slider.hide();
    now += 1000;
  }
}

TEST_F(FormTrackTest, DraggingWritesEveryPositionAndReleaseAndCloseNotifyOnceEach) {
  editA->setText("0");
  QStringList seen;
  QObject::connect(editA, &QLineEdit::textChanged, [&](const QString& t) { seen << t; });
  ASSERT_TRUE(OpenA(0, 100));
  for (int p : {10, 20, 35}) slider.tbValue->setValue(p);
  EXPECT_EQ(seen, (QStringList{"10", "20", "35"}));
  EXPECT_EQ(finalA, 0);
  EXPECT_EQ(slider.Tag, 1);

  Release();
  EXPECT_EQ(finalA, 1);
  EXPECT_EQ(slider.Tag, 0);
  EXPECT_TRUE(slider.isVisible());

  // Dragging again marks the slider busy; a click elsewhere closes it.
  slider.tbValue->setValue(40);
  EXPECT_EQ(slider.Tag, 1);
  now += 5;
  slider.hide();
  EXPECT_EQ(finalA, 2);
  EXPECT_EQ(slider.Tag, 0);
  EXPECT_EQ(slider.LastShow, now);
  EXPECT_EQ(editA->text(), "40");
}

TEST_F(FormTrackTest, TheClickThatClosedTheSliderDoesNotOpenItAgain) {
  editA->setText("5");
  ASSERT_TRUE(OpenA(0, 100));
  now = 200000;
  slider.hide();  // the click on the opener took the focus away
  struct Row {
    qint64 after;
    bool opens;
  } rows[] = {{0, false}, {150, false}, {199, false}, {200, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.after);
    now = 200000 + r.after;
    EXPECT_EQ(OpenA(0, 100), r.opens);
    EXPECT_EQ(slider.isVisible(), r.opens);
  }
}

TEST_F(FormTrackTest, ANewRangeNeverWritesIntoTheTargetServedBefore) {
  // Each row: the first target at a position that the second opener's range
  // does not contain. Changing the range first would have clamped the
  // position and written it into the first target.
  struct Row {
    const char* name;
    bool firstIsButton;
    QString firstText;
    int min, max;
  } rows[] = {
      {"field above the new maximum", false, "80", 0, 50},
      {"field below the new minimum", false, "-170", 0, 100},
      {"grid button above the new maximum", true, "90", -10, 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QList<int> follows;
    finalA = finalB = 0;
    if (r.firstIsButton) {
      button->setText(r.firstText);
      ASSERT_TRUE(slider.OpenForButton(button, 5, 100, 10, [&](int v) { follows << v; }));
    } else {
      editA->setText(r.firstText);
      ASSERT_TRUE(OpenA(-180, 180));
    }
    slider.hide();
    const int finalsAfterClose = finalA;
    now += 1000;
    editB->setText("3");
    ASSERT_TRUE(OpenB(r.min, r.max));
    EXPECT_EQ(r.firstIsButton ? button->text() : editA->text(), r.firstText);
    EXPECT_TRUE(follows.isEmpty());
    EXPECT_EQ(finalA, finalsAfterClose);
    // The new target gets what the slider does from now on, the old one nothing.
    slider.tbValue->setValue(r.min + 1);
    EXPECT_EQ(editB->text(), QString::number(r.min + 1));
    EXPECT_EQ(r.firstIsButton ? button->text() : editA->text(), r.firstText);
    slider.hide();
    EXPECT_EQ(finalB, 1);
    now += 1000;
  }
}

TEST_F(FormTrackTest, TheGridStepButtonFollowsEveryPosition) {
  button->setText("no number");
  QList<int> grid;
  ASSERT_TRUE(slider.OpenForButton(button, 5, 100, 10, [&](int v) { grid << v; }));
  EXPECT_EQ(slider.width(), 100);
  EXPECT_EQ(slider.tbValue->value(), 10);
  EXPECT_EQ(slider.EditSender, nullptr);
  for (int p : {12, 30, 100}) slider.tbValue->setValue(p);
  EXPECT_EQ(grid, (QList<int>{12, 30, 100}));
  EXPECT_EQ(button->text(), "100");
}

TEST_F(FormTrackTest, KeysHaveNoEffect) {
  editA->setText("50");
  ASSERT_TRUE(OpenA(0, 100));
  for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    for (QWidget* w : {static_cast<QWidget*>(slider.tbValue), static_cast<QWidget*>(&slider)}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(w, &press);
    }
    EXPECT_EQ(slider.tbValue->value(), 50);
    EXPECT_TRUE(slider.isVisible());
  }
  EXPECT_EQ(editA->text(), "50");
  EXPECT_EQ(finalA, 0);
}

TEST_F(FormTrackTest, AFieldDestroyedMeanwhileIsNotWrittenOrNotified) {
  auto* gone = new QLineEdit(&window);
  gone->setText("5");
  int finals = 0;
  ASSERT_TRUE(slider.OpenForEdit(gone, 0, 100, 0, [&] { ++finals; }));
  delete gone;
  slider.tbValue->setValue(60);
  Release();
  slider.hide();
  EXPECT_EQ(finals, 0);
  EXPECT_EQ(slider.EditSender, nullptr);
}

}  // namespace
