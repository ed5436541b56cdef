// The layer list and the panels of the tab "Верстка": filling the panels
// never writes to the project; transparency, angle and the anchor fields;
// order, deletion and new layers; the text and caption page; the background
// page.

#include <gtest/gtest.h>

#include <QApplication>
#include <set>
#include <QMouseEvent>

#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/tabs/layout/layout_geometry.h"
#include "widgets/color_combo.h"
#include "widgets/form_track.h"
#include "mainwindow/tabs/framing/frame_color_dialog.h"
#include "mainwindow/tabs/layout/ground_panel.h"
#include "widgets/value_edit.h"
#include "tests/mainwindow/layout_env.h"

using mwtest::LayoutTest;

namespace {

// Layers: graphic 0 (turned), text 1, persons 2..5 (teacher 0, pupils 1..3;
// pupil 3 in the one-for-all slot).
class PanelsTest : public LayoutTest {
 public:
  // Builds the fixture the class comment describes: one teacher and three pupils, a 600 x 400
  // graphic turned 30 degrees, and one text layer. The one-for-all slot gets its frame, size,
  // index 3 and a centred caption before EnterLayout, so the first edit view already draws it.
  // Entries are then 0 ground, 1 graphic, 2 text, 3 teacher and 4..6 pupils, and entry k stands
  // for canvas layer k - 1.
  void MakePanels() {
    MakeClass(1, 3);
    AddGraphic(600, 400, -0.3, -0.5, 30);
    AddTextLayer(QStringLiteral("Подпись"), 0.4, 0.55);
    Prj().SetDefFileFrame_O2A(QStringLiteral("gold.alf"));
    Prj().SetFrameSize_O2A(40, 50);
    Prj().O2A_Index = 3;
    // The slot's caption moved to the vignette's middle.
    Prj().O2A_TextCenterX = Prj().O2A_TextCenterY = 0;
    EnterLayout();
    // Cleared last, so that every later Changed() comes from the step under test and not from
    // building the fixture.
    Prj().SetChanged(false);
  }
  // Selects the row and then runs the list's click handler, as a user's click would. The tests
  // rely on that handler to fill the panels and to move the canvas selection to layer entry - 1.
  void Choose(int entry) {
    Tab().SelectEntry(entry);
    Tab().lb5FilesClick();
  }
  // Shortcuts to the panel pages and project objects. Person(i) indexes the file list, so in this
  // fixture Person(i) is entry i + 3 and Person(3), the one-for-all pupil, is entry 6.
  TLayerPropsPanel& Props() { return *Tab().Props; }
  TTextPropsPanel& Font() { return *Props().FontPage; }
  TGroundPanel& Ground() { return *Props().GroundPage; }
  TalbImage& Graphic() { return *Prj().GraphList().GetPhFile(0); }
  TalbText& Text() { return *Prj().TextList().GetPhText(0); }
  TalbPerson& Person(int i) { return *Prj().FileList().Get(i); }
};

}  // namespace

// Sets stored values and then chooses every kind of entry. The panels must show the values, and
// neither the project, its change queue nor the page image may change.
TEST_F(PanelsTest, ChoosingEntriesFillsThePanelsAndNeverChangesTheProject) {
  MakePanels();
  // Values that do not survive a round trip through percent, and a fill
  // colour outside the standard list.
  Graphic().Transparent = 200;
  Text().Transparent = 77;
  Text().TextArc = 15;
  Person(1).Transparent = 3;
  Person(1).TextAngle = 33;
  Prj().O2A_Transparent = 130;
  Prj().O2A_Angle = -45;
  Prj().O2A_TextArc = -7;
  Prj().GroundDrawStyle = 4;
  Prj().GroundColor = 0x123456;
  // Marks everything changed and rebuilds, so the canvas and panels start from the values just
  // set. The flag is cleared afterwards so that only the choosing is measured.
  Prj().SetGlobalChanges();
  Tab().MakeEditView(true, false);
  Prj().SetChanged(false);
  // Snapshot of the whole page, compared with == at the end of the test.
  const TBitmap32 page = Tab().FlattenedPage();

  struct TCase {
    int entry;
    TLayerPropsPanel::TPage page;
    QString transparent, angle, arc, textAngle;
  };
  // Percents come from the stored bytes: 200 shows as 78, 77 as 30, 3 as 1 and 130 as 51. Typing
  // those back would give other bytes, so any write-back during filling shows in the final checks.
  // Entry 6 reads the project's O2A_ values, not Person(3)'s. An empty string means that field is
  // not checked.
  const TCase cases[] = {
      {0, TLayerPropsPanel::pageGround, "", "", "", ""},
      {1, TLayerPropsPanel::pageGraph, "78", "30", "", ""},
      {2, TLayerPropsPanel::pageFont, "30", "0", "15", ""},
      {4, TLayerPropsPanel::pageFont, "1", "0", "0", "33"},
      {6, TLayerPropsPanel::pageFont, "51", "-45", "-7", "0"},
      {3, TLayerPropsPanel::pageFont, "100", "0", "0", "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entry);
    Choose(c.entry);
    EXPECT_EQ(Props().CurrentPage(), c.page);
    // Entry 0 gives -1: no canvas layer is chosen for the background.
    EXPECT_EQ(Canvas().SelectedIndex(), c.entry - 1);
    if (c.entry == 0) {
      EXPECT_EQ(Ground().CBGroundStyle->currentIndex(), 4);
      EXPECT_EQ(Ground().CCB5Ground->Color(), 0x123456);
      // On the ground page the anchor panel is expected to be shrunk to a height of 1.
      EXPECT_EQ(Props().pnlAnchor->height(), 1);
    } else {
      EXPECT_EQ(Props().ETransparent->text(), c.transparent);
      EXPECT_EQ(Props().EAngle->text(), c.angle);
      if (!c.arc.isEmpty()) {
        EXPECT_EQ(Font().edt5TextArc->text(), c.arc);
      }
      if (!c.textAngle.isEmpty()) {
        EXPECT_EQ(Font().edt5TextAngle->text(), c.textAngle);
      }
      if (c.page == TLayerPropsPanel::pageFont) {
        // Entry 2 is the text layer and hides the caption panel. Only entries from 3 on, the
        // photos, show it.
        EXPECT_EQ(!Font().pnlTextProps->isHidden(), c.entry > 2) << "the caption's place and angle: photos only";
      }
    }
    // Checked after each choice, so the SCOPED_TRACE names the first entry that writes to the
    // project.
    EXPECT_FALSE(Prj().Changed());
    EXPECT_EQ(Prj().ChangesList().Count(), 0);
  }
  // The raw bytes are still the ones set above. Writing back a shown percent would have changed
  // them, for example 78 back to 199 instead of 200.
  EXPECT_EQ(Graphic().Transparent, 200);
  EXPECT_EQ(Text().Transparent, 77);
  EXPECT_EQ(Person(1).Transparent, 3);
  EXPECT_EQ(Prj().O2A_Transparent, 130);
  EXPECT_EQ(Prj().GroundColor, 0x123456);
  EXPECT_TRUE(Tab().FlattenedPage() == page);
}

// Typed percents and angles are clamped or folded, shown back in the field, applied to the canvas
// layer at once and stored. The cases cover the graphic, the text, a pupil and the one-for-all
// slot.
TEST_F(PanelsTest, TransparencyAndAngleFields) {
  MakePanels();
  struct TPercent {
    QString typed, shown;
    int alpha;
  };
  // 150 clamps to 100 (alpha 255) and -5 to 0. 50 gives 128, since 50 * 255 / 100 = 127.5 rounds
  // up. Text that is no number shows as 0.
  const TPercent percents[] = {{"150", "100", 255}, {"-5", "0", 0}, {"50", "50", 128}, {"abc", "0", 0}};
  for (int entry : {1, 2, 4, 6}) {
    Choose(entry);
    for (const TPercent& p : percents) {
      SCOPED_TRACE(p.typed.toStdString() + " on entry " + std::to_string(entry));
      Props().ETransparent->setText(p.typed);
      EXPECT_EQ(Props().ETransparent->text(), p.shown);
      // The layer's MasterAlpha follows the field directly, without a rebuild.
      EXPECT_EQ(Canvas().PageLayer(entry - 1)->Bitmap.MasterAlpha, p.alpha);
      // Entry 6 stores in the project's O2A_Transparent and not in Person(3), while entry 4 is
      // Person(1).
      const int stored = entry == 1   ? Graphic().Transparent
                         : entry == 2 ? Text().Transparent
                         : entry == 6 ? Prj().O2A_Transparent
                                      : Person(1).Transparent;
      EXPECT_EQ(stored, p.alpha);
    }
  }
  EXPECT_TRUE(Prj().Changed());

  struct TAngle {
    QString typed, shown;
  };
  // Folded into -180..180: 200 becomes -160 and -540 becomes -180, as AngleIn180 gives. 45 stays.
  const TAngle angles[] = {{"200", "-160"}, {"-540", "-180"}, {"45", "45"}};
  for (int entry : {1, 2, 4, 6}) {
    Choose(entry);
    for (const TAngle& a : angles) {
      SCOPED_TRACE(a.typed.toStdString() + " on entry " + std::to_string(entry));
      Props().EAngle->setText(a.typed);
      EXPECT_EQ(Props().EAngle->text(), a.shown);
      // GetLayerAngle takes the canvas layer index, hence entry - 1.
      EXPECT_EQ(Prj().GetLayerAngle(entry - 1), a.shown.toInt());
      // The selection follows the turned layer.
      EXPECT_EQ(Canvas().GraphRBLayer()->Location, Canvas().PageLayer(entry - 1)->Location);
    }
  }
  // Nothing was queued: the canvas already shows what a full rebuild shows.
  EXPECT_EQ(Prj().ChangesList().Count(), 0);
  ExpectSameAsFullRebuild();
}

// A Ctrl drag changes the value by one per pixel moved up. Releasing the left button adds one and
// releasing the right button takes one away. The result reaches the graphic's stored alpha.
TEST_F(PanelsTest, CtrlWithTheMouseStepsTheValue) {
  MakePanels();
  Choose(1);
  QLineEdit* e = Props().ETransparent;
  e->setText("40");
  // The event is placed at x 5 in the field. `button` is the button that changes and `buttons` the
  // ones held after it.
  auto send = [e](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, int y, Qt::KeyboardModifiers m) {
    QMouseEvent ev(type, QPointF(5, y), e->mapToGlobal(QPointF(5, y)), button, buttons, m);
    QApplication::sendEvent(e, &ev);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 100, Qt::ControlModifier);
  // ValueDragLastY is a global that the Ctrl press sets to the press's y. It is -1 when no drag is
  // running.
  EXPECT_EQ(ValueDragLastY, 100);
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 90, Qt::ControlModifier);
  EXPECT_EQ(e->text(), "50");
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 90, Qt::ControlModifier);
  // The move from 100 to 90 gave 40 + 10 = 50, and the left release then adds one, making 51.
  EXPECT_EQ(e->text(), "51");
  EXPECT_EQ(ValueDragLastY, -1);
  // A Ctrl right click steps down: 51 becomes 50.
  send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton, 90, Qt::ControlModifier);
  send(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, 90, Qt::ControlModifier);
  EXPECT_EQ(e->text(), "50");
  // 128 is PercentToAlpha(50): the stepped value was stored, not only shown.
  EXPECT_EQ(Graphic().Transparent, 128);
  // Without Ctrl a move selects text as usual and changes nothing.
  send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 100, Qt::NoModifier);
  send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 80, Qt::NoModifier);
  send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 80, Qt::NoModifier);
  EXPECT_EQ(e->text(), "50");
  // A letter is refused.
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(e, &key);
  EXPECT_EQ(e->text(), "50");
}

// Choosing anchor 5 (bottom-right) makes X and Y name the right and bottom edges. Typing new
// values moves the layer's frame there with the same width and height. The cases cover the turned
// graphic, the text and a pupil.
TEST_F(PanelsTest, AnchorFieldsMoveTheLayerWithoutGrowingIt) {
  MakePanels();
  for (int entry : {1, 2, 4}) {
    SCOPED_TRACE(entry);
    Choose(entry);
    // Read on each pass, so the checks below show that no entry's move changes the turned
    // graphic's stored size.
    const double w = Graphic().Width, h = Graphic().Height;
    const QRectF before = Canvas().GraphRBLayer()->Location;
    // After the click X shows the right edge, rounded.
    Props().AnchorClick(5);
    EXPECT_EQ(Props().edtX->text(), QString::number(Round(before.right())));
    // Each field applies on its own: after X the frame's right edge is at 900, after Y its bottom
    // is at 1000.
    Props().edtX->setText("900");
    Props().edtY->setText("1000");
    const QRectF after = Canvas().GraphRBLayer()->Location;
    EXPECT_DOUBLE_EQ(after.right(), 900);
    EXPECT_DOUBLE_EQ(after.bottom(), 1000);
    EXPECT_DOUBLE_EQ(after.width(), before.width());
    EXPECT_DOUBLE_EQ(after.height(), before.height());
    EXPECT_EQ(Canvas().PageLayer(entry - 1)->Location, after);
    // A turned graphic keeps its size: only its centre moved.
    EXPECT_EQ(Graphic().Width, w);
    EXPECT_EQ(Graphic().Height, h);
    // Switching to anchor 1 (top-left) shows the left edge of the moved frame.
    Props().AnchorClick(1);
    EXPECT_EQ(Props().edtX->text(), QString::number(Round(after.left())));
  }
  EXPECT_TRUE(Prj().Changed());
  ExpectSameAsFullRebuild();
}

// A list entry with no canvas layer behind it must make every edit field a no-op.
TEST_F(PanelsTest, AnEntryThatStandsForNoLayerIsLeftAlone) {
  MakePanels();
  // An entry past the last layer (a list out of step with the canvas).
  Tab().Layers->InsertEntry(Tab().Layers->Count(), QStringLiteral("лишняя"));
  Choose(Tab().Layers->Count() - 1);
  // -1 means no layer is chosen, so the three field changes below have nothing to write to.
  EXPECT_EQ(Tab().ChosenLayer(), -1);
  Props().ETransparent->setText("10");
  Props().EAngle->setText("10");
  Font().edt5TextArc->setText("10");
  EXPECT_FALSE(Prj().Changed());
  EXPECT_EQ(Prj().ChangesList().Count(), 0);
}

// Up and down are enabled only within an entry's own group. Moving a graphic or a pupil keeps the
// list, canvas, trees and the one-for-all index consistent with the project.
TEST_F(PanelsTest, OrderButtonsFollowTheGroupsAndPhotoOrderKeepsTheTreesRight) {
  MakePanels();
  AddGraphic(200, 200, 0.5, 0.5);
  AddTextLayer(QStringLiteral("Вторая"), -0.5, -0.8);
  Tab().MakeEditView(true, false);
  // Entries: 0 ground, 1-2 graphics, 3-4 texts, 5 teacher, 6-8 pupils.
  struct TCase {
    int entry;
    bool up, down;
  };
  // The lone teacher at 5 is alone in its group, so neither button is enabled. The middle pupil at
  // 7 can go both ways, and ground has no order.
  const TCase cases[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, false, true}, {4, true, false},
                         {5, false, false}, {6, false, true}, {7, true, true}, {8, true, false}};
  for (const TCase& c : cases) {
    Choose(c.entry);
    EXPECT_EQ(Tab().sb5MoveUp->isEnabled(), c.up) << c.entry;
    EXPECT_EQ(Tab().sb5MoveDown->isEnabled(), c.down) << c.entry;
  }

  // A graphic moved up: the choice moves with it.
  Choose(2);
  const QString second = Prj().GraphList().GetPhFile(1)->FileName;
  // The second graphic becomes the first in the project's list, and row 1 and canvas layer 0 stay
  // chosen on it.
  Tab().Layers->sb5MoveUpClick(Tab().sb5MoveUp);
  EXPECT_EQ(Prj().GraphList().GetPhFile(0)->FileName, second);
  EXPECT_EQ(Tab().lb5Files->currentRow(), 1);
  EXPECT_EQ(Canvas().SelectedIndex(), 0);
  ExpectLayersMatchProject();

  // A pupil moved up swaps with the one before it, in the list and on the
  // page; the choice stays on the entry, now the neighbour at that place.
  Choose(8);
  // Entry 8 is Person(3), the one-for-all pupil. The captions swap while the place (X, Y) stays
  // with list position 3.
  const QString moved = Person(3).Caption(), before = Person(2).Caption();
  const QPointF placeOfEntry(Person(3).X, Person(3).Y);
  Tab().Layers->sb5MoveUpClick(Tab().sb5MoveUp);
  EXPECT_EQ(Person(2).Caption(), moved);
  EXPECT_EQ(Person(3).Caption(), before);
  EXPECT_EQ(QPointF(Person(3).X, Person(3).Y), placeOfEntry);
  EXPECT_EQ(Tab().lb5Files->currentRow(), 8);
  // The one-for-all index moves from 3 to 2 with the pupil.
  EXPECT_EQ(Prj().O2A_Index, 2) << "the one-for-all pupil is followed";
  ExpectLayersMatchProject();
  // Both person trees must list the persons in the file list's new order.
  ExpectTreeMatchesList(form->Trees().tv1_Files);
  ExpectTreeMatchesList(form->Trees().tv3_Files);
  ExpectSameAsFullRebuild();

  // A later deletion on the framing tab deletes the person its node shows.
  TPersonTreeView* tv3 = form->Trees().tv3_Files;
  // The node for list index 2 must now carry the moved caption. Deleting through it removes
  // exactly that person and keeps the neighbour.
  tv3->Select(form->Trees().NodeOfPerson(tv3, 2));
  ASSERT_EQ(tv3->Selected()->text(0), moved);
  ASSERT_TRUE(form->Trees().DeleteSelectedPhoto(tv3));
  EXPECT_FALSE(ListCaptions(1).contains(moved));
  EXPECT_TRUE(ListCaptions(1).contains(before));
}

// Each delete asks first. No deletes nothing, and Yes deletes and chooses the entry that now fills
// the same row. Deleting a photo rebuilds both trees and asks the placement question.
TEST_F(PanelsTest, DeletingALayerAsksAndThenShowsTheNextEntry) {
  MakePanels();
  AddTextLayer(QStringLiteral("Вторая"), -0.5, -0.8);
  Tab().MakeEditView(true, false);
  // Entries: 0 ground, 1 graphic, 2-3 texts, 4 teacher, 5-7 pupils.
  Choose(2);
  // The answer list feeds the next question asked. The message's text and caption are still
  // recorded when No is answered.
  ui->answers = {mbNo};
  Tab().Layers->SBDelLayerClick();
  EXPECT_EQ(Prj().TextList().Count(), 2);
  EXPECT_EQ(ui->messages.back().text, MsgDeleteTextLayer);
  EXPECT_EQ(ui->messages.back().caption, QStringLiteral("Удалить"));

  // After this delete row 2 holds the remaining text "Вторая", so the canvas selection is layer 1
  // and the memo shows its text.
  ui->answers = {mbYes};
  Tab().Layers->SBDelLayerClick();
  ASSERT_EQ(Prj().TextList().Count(), 1);
  ExpectLayersMatchProject();
  // The next text is chosen, on the canvas and in the panels.
  EXPECT_EQ(Tab().lb5Files->currentRow(), 2);
  EXPECT_EQ(Canvas().SelectedIndex(), 1);
  EXPECT_EQ(Font().M5Scribe->toPlainText(), QStringLiteral("Вторая"));

  Choose(1);
  ui->answers = {mbYes};
  Tab().Layers->SBDelLayerClick();
  EXPECT_EQ(Prj().GraphList().Count(), 0);
  ExpectLayersMatchProject();
  // With the only graphic gone, the canvas selection and the list row still differ by one.
  EXPECT_EQ(Canvas().SelectedIndex(), Tab().lb5Files->currentRow() - 1);

  // A photo: both trees are built again and the placement question comes.
  const int first = Prj().FileListIndent();
  // The test treats entry first + 2 as Person(1)'s entry, which the caption check after the delete
  // confirms.
  Choose(first + 2);
  const QString gone = Person(1).Caption();
  // Two answers in order: Yes to the delete and No to the automatic-placement question that
  // follows.
  ui->answers = {mbYes, mbNo};
  ui->messages.clear();
  Tab().Layers->SBDelLayerClick();
  EXPECT_FALSE(ListCaptions(1).contains(gone));
  ASSERT_EQ(ui->messages.size(), 2u);
  EXPECT_EQ(ui->messages[0].text, MsgDeletePhotoLayer);
  EXPECT_EQ(ui->messages[1].caption, QStringLiteral("Авторазмещение"));
  // The window's context records that a photo layer was deleted.
  EXPECT_TRUE(form->Context().PhotoLayerDeleted);
  ExpectLayersMatchProject();
  ExpectTreeMatchesList(form->Trees().tv1_Files);
  ExpectTreeMatchesList(form->Trees().tv3_Files);
  ExpectSameAsFullRebuild();
}

// A key event sent to the list deletes the chosen layer only on a non-repeated release of Delete,
// and asks first. The cases run in order, so only the last one removes a text.
TEST_F(PanelsTest, DeleteReleasedOnTheListDeletesTheChosenLayer) {
  MakePanels();
  AddTextLayer(QStringLiteral("Вторая"), -0.5, -0.8);
  Tab().MakeEditView(true, false);
  // Entries: 0 ground, 1 graphic, 2-3 texts.
  struct TCase {
    QEvent::Type type;
    int key;
    bool autoRepeat;
    int textsLeft;
  };
  // Each case chooses entry 3, the second text "Вторая", so after the last case "Подпись" must
  // remain.
  const TCase cases[] = {
      {QEvent::KeyPress, Qt::Key_Delete, false, 2},    // only the release counts
      {QEvent::KeyRelease, Qt::Key_A, false, 2},       // another key
      {QEvent::KeyRelease, Qt::Key_Delete, true, 2},   // a held key's repeats
      {QEvent::KeyRelease, Qt::Key_Delete, false, 1},  // the release of Delete
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.textsLeft);
    Choose(3);
    ui->messages.clear();
    ui->answers = {mbYes};
    QKeyEvent key(c.type, c.key, Qt::NoModifier, QString(), c.autoRepeat);
    QApplication::sendEvent(Tab().lb5Files, &key);
    EXPECT_EQ(Prj().TextList().Count(), c.textsLeft);
    if (c.textsLeft == 1) {
      ASSERT_EQ(ui->messages.size(), 1u);
      EXPECT_EQ(ui->messages[0].text, MsgDeleteTextLayer);
      EXPECT_EQ(Prj().TextList().GetPhText(0)->Text, QStringList{QStringLiteral("Подпись")});
    } else {
      EXPECT_TRUE(ui->messages.empty());
    }
  }
  ExpectLayersMatchProject();
  // On the background entry the key deletes nothing and asks nothing.
  Choose(0);
  ui->messages.clear();
  QKeyEvent key(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
  QApplication::sendEvent(Tab().lb5Files, &key);
  EXPECT_TRUE(ui->messages.empty());
  // One graphic, the remaining text and four persons: the background entry deleted nothing.
  EXPECT_EQ(Prj().GraphList().Count() + Prj().TextList().Count() + Prj().FileList().Count(), 1 + 1 + 4);
}

// The slider buttons open the shared slider window under their field, with the field's range and
// value. Moving the slider and hiding it writes the position back to the field and then to the
// layer.
TEST_F(PanelsTest, SliderButtonsOpenTheSliderOnTheirFieldAndApplyItsPosition) {
  MakePanels();
  TFormTrack slider(form.get());
  // Making the window registers it in the FormTrack global, which the buttons use.
  ASSERT_EQ(FormTrack, &slider);
  qint64 now = 100000;
  // The slider's clock is replaced by a counter the test controls. It is advanced by 1000 before
  // each click.
  slider.Clock = [&now] { return now; };
  Choose(1);  // the turned graphic
  // A window away from the screen's edge, so that its own left edge is what
  // stops the slider.
  form->move(300, 40);
  struct TCase {
    QToolButton* button;
    QLineEdit* field;
    QString start;
    int min, max, moved;
  };
  const TCase cases[] = {
      {Props().btnTransparent, Props().ETransparent, "40", 0, 100, 20},
      {Props().SpeedButton7, Props().EAngle, "30", -180, 180, -90},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.field->objectName().toStdString() + std::to_string(c.max));
    c.field->setText(c.start);
    now += 1000;
    c.button->click();
    ASSERT_TRUE(slider.isVisible());
    EXPECT_EQ(slider.EditSender, c.field);
    EXPECT_EQ(slider.tbValue->minimum(), c.min);
    EXPECT_EQ(slider.tbValue->maximum(), c.max);
    EXPECT_EQ(slider.tbValue->value(), c.start.toInt());
    // The slider's top is the field's bottom edge in global coordinates.
    EXPECT_EQ(slider.y(), c.field->mapToGlobal(QPoint(0, c.field->height())).y()) << "just under the field";
    EXPECT_EQ(slider.x(), std::max(form->geometry().left(), c.field->mapToGlobal(QPoint(0, 0)).x() - 50))
        << "50 pixels left of the field, never left of the window";
    // The value reaches the field only through this setValue and hide. The loop checks the field
    // after both.
    slider.tbValue->setValue(c.moved);
    slider.hide();
    EXPECT_EQ(c.field->text(), QString::number(c.moved));
  }
  // After the two passes the graphic holds alpha for 20 percent and an angle of -90, on the
  // project and on the canvas.
  EXPECT_EQ(Graphic().Transparent, PercentToAlpha(20));
  EXPECT_EQ(Canvas().PageLayer(0)->Bitmap.MasterAlpha, PercentToAlpha(20));
  EXPECT_EQ(Graphic().Angle(), -90);
  EXPECT_TRUE(Prj().Changed());
  ExpectSameAsFullRebuild();
}

// The automatic-placement button opens a dialog with two check boxes. Cancel leaves every photo as
// it was. Accepting moves each photo to its computed place, with angle and size reset only where
// the boxes stay checked.
TEST_F(PanelsTest, AutomaticPlacementButtonPlacesThePhotosByTheTemplate) {
  MakePanels();
  // The template's row for the teachers and one for the pupils.
  TPline pupils(2);
  pupils.AddVertex({-0.8, -0.5});
  pupils.AddVertex({0.8, -0.5});
  Prj().Maket().AddTrack(std::move(pupils));
  Prj().Maket().Track.back().SetLevel(1);
  // The frame sizes the placement is expected to give level-1 photos when the size is reset.
  const TLayoutChoiceTab::TFrameSizes sizes = form->LayoutChoiceTab()->FrameSizes();
  struct TCase {
    bool accept, resetAngle, resetSize;
  };
  // Cancelled, accepted keeping the size, and accepted keeping the angle.
  const TCase cases[] = {{false, true, true}, {true, true, false}, {true, false, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.accept) + std::to_string(c.resetAngle) + std::to_string(c.resetSize));
    // Every photo off its place, turned and enlarged.
    for (int i = 0; i < Prj().FileList().Count(); ++i) {
      // Every pass starts from the same disturbed state and is rebuilt, so earlier passes do not
      // affect later ones.
      Person(i).X = 0.01 * i;
      Person(i).Y = -0.01 * i;
      Person(i).SetAngle(25);
      Person(i).Scale = 1.7;
      Person(i).SetMmSize(11, 13);
    }
    Prj().SetGlobalChanges();
    Tab().MakeEditView(true, false);
    bool grouped = false;
    // execModal stands in for running the dialog. It records whether both boxes start checked
    // inside the group, then sets them for the case and returns the case's answer.
    execModal = [&](QDialog* d) {
      auto* dlg = qobject_cast<TFormAutoCoords*>(d);
      EXPECT_NE(dlg, nullptr);
      if (!dlg) return int(QDialog::Rejected);
      grouped = dlg->gbActions->title() == QStringLiteral(" Выберите дополнительные действия ") &&
                dlg->cbxResetAngle->parentWidget() == dlg->gbActions &&
                dlg->cbxResetSize->parentWidget() == dlg->gbActions && dlg->cbxResetAngle->isChecked() &&
                dlg->cbxResetSize->isChecked();
      dlg->cbxResetAngle->setChecked(c.resetAngle);
      dlg->cbxResetSize->setChecked(c.resetSize);
      return int(c.accept ? QDialog::Accepted : QDialog::Rejected);
    };
    Canvas().SB5ReplaceFrames->click();
    EXPECT_TRUE(grouped) << "both check boxes, on, in their group";
    // Collects every photo's place. On acceptance all of them must differ.
    std::set<std::pair<double, double>> places;
    for (int i = 0; i < Prj().FileList().Count(); ++i) {
      const TalbPerson& p = Person(i);
      SCOPED_TRACE(i);
      places.insert({p.X, p.Y});
      if (!c.accept) {
        EXPECT_EQ(p.X, 0.01 * i);
        EXPECT_EQ(p.Angle(), 25);
        EXPECT_EQ(p.Scale, 1.7);
        continue;
      }
      // autoX and autoY are the places the placement computed.
      EXPECT_EQ(p.X, p.autoX);
      EXPECT_EQ(p.Y, p.autoY);
      EXPECT_EQ(p.Angle(), c.resetAngle ? 0 : 25);
      EXPECT_EQ(p.Scale, c.resetSize ? 1.0 : 1.7);
      // Only level-1 photos are compared with w1 and h1.
      if (c.resetSize && p.Level() == 1) {
        EXPECT_NEAR(p.Width_mm(), sizes.w1, 1e-9);
        EXPECT_NEAR(p.Height_mm(), sizes.h1, 1e-9);
      }
    }
    if (c.accept) {
      EXPECT_EQ(places.size(), size_t(Prj().FileList().Count())) << "each photo on a place of its own";
    }
    ExpectSameAsFullRebuild();
  }
}

// Each new layer becomes the chosen entry with its page. A file that cannot be read adds nothing
// and shows an error.
TEST_F(PanelsTest, NewLayers) {
  MakePanels();
  // A new layer becomes the chosen entry, with the page of its kind.
  Choose(1);
  ASSERT_EQ(Props().CurrentPage(), TLayerPropsPanel::pageGraph);
  Tab().Layers->SBAddTextLayerClick();
  // The new text goes after the existing text, as entry 3.
  EXPECT_EQ(Tab().Layers->EntryText(3), QStringLiteral("НОВЫЙ ТЕКСТ"));
  EXPECT_EQ(Tab().Layers->lb5Files->currentRow(), 3);
  EXPECT_EQ(Props().CurrentPage(), TLayerPropsPanel::pageFont);

  // A file that holds no readable picture adds nothing and says so.
  const QString broken = Root() + "/broken.png";
  // A file holding text instead of a picture.
  catfix::WriteBytes(broken, "not a picture");
  ui->fileNames = {broken};
  Tab().Layers->SBNewGrLayerClick();
  EXPECT_EQ(Prj().GraphList().Count(), 1);
  ASSERT_FALSE(ui->messages.empty());
  EXPECT_EQ(ui->messages.back().text, MsgGraphNotAdded);
  EXPECT_EQ(ui->messages.back().icon, TMsgIcon::Error);

  TBitmap32 b(50, 40);
  b.Clear(Color32(200, 10, 10));
  const QString good = Root() + "/красный.png";
  ASSERT_TRUE(b.ToQImage().save(good));
  ui->fileNames = {good};
  Tab().Layers->SBNewGrLayerClick();
  ASSERT_EQ(Prj().GraphList().Count(), 2);
  // The second graphic's entry carries index 1 and its file name. Graphics precede texts, so it is
  // entry 2.
  EXPECT_EQ(Tab().Layers->EntryText(2), QStringLiteral("Img1 красный.png"));
  EXPECT_EQ(Tab().Layers->lb5Files->currentRow(), 2);
  EXPECT_EQ(Props().CurrentPage(), TLayerPropsPanel::pageGraph);
  // The canvas selection is the new graphic's layer, 1.
  EXPECT_EQ(Tab().Canvas->GraphSelection(), Tab().Canvas->PageLayer(1));
  ExpectLayersMatchProject();
}

// A new font size redraws a text layer whole. For a photo only the caption bitmap is redrawn and
// the vignette is kept. The effect buttons, the glow distance and a custom font colour are checked
// too.
TEST_F(PanelsTest, StyleChangesRedrawATextWholeAndOnlyAPhotosCaption) {
  MakePanels();
  // A text: a larger size is drawn at once.
  Choose(2);
  // The text's ready bitmap must grow taller at once.
  const int textHeight = Text().ReadyBMP.Height();
  Font().SEFontSize->setValue(Font().SEFontSize->value() + 4);
  EXPECT_GT(Text().ReadyBMP.Height(), textHeight);
  EXPECT_TRUE(Prj().Changed());

  // A photo: the caption is drawn again, the vignette is the one kept.
  Choose(4);
  TalbPerson& p = Person(1);
  const TColor32 corner = p.ReadyBMP.Pixel(0, 0);
  // A marker pixel in the photo's vignette. If it survives the size change, the vignette was not
  // redrawn.
  p.ReadyBMP.SetPixel(0, 0, 0x12345678);
  const int captionHeight = p.TextBMP.Height();
  Font().SEFontSize->setValue(Font().SEFontSize->value() + 3);
  EXPECT_EQ(p.ReadyBMP.Pixel(0, 0), 0x12345678u);
  // The corner is restored so that the final rebuild comparison is not disturbed by the marker.
  p.ReadyBMP.SetPixel(0, 0, corner);
  EXPECT_GT(p.TextBMP.Height(), captionHeight);
  // The caption was redrawn directly, with nothing queued.
  EXPECT_EQ(Prj().ChangesList().Count(), 0);

  // The effects.
  struct TEffect {
    int id;
    bool shadow, glow, distanceShown;
  };
  // Button 1 sets shadow and shows the distance field, button 2 sets glow and hides it, and button
  // 0 clears both.
  for (const TEffect& e : {TEffect{1, true, false, true}, TEffect{2, false, true, false}, TEffect{0, false, false, false}}) {
    Font().RGFontEffects->button(e.id)->click();
    EXPECT_EQ(p.EFont.Shadow, e.shadow) << e.id;
    EXPECT_EQ(p.EFont.Glow, e.glow) << e.id;
    EXPECT_EQ(!Font().SEDistEffect->isHidden(), e.distanceShown) << e.id;
  }
  // The glow's distance is kept while hidden.
  p.EFont.GlowDist = 9;
  // Clicking glow again must show the stored distance of 9 and leave it unchanged.
  Font().RGFontEffects->button(2)->click();
  EXPECT_EQ(Font().SEDistEffect->value(), 9);
  EXPECT_EQ(p.EFont.GlowDist, 9);

  // A colour of one's own shows in the box and on the page.
  Tab().PickColor = [](const QColor&) { return QColor(10, 200, 30); };
  // PickColor stands in for the colour dialog. The chosen colour is stored as a Windows colour,
  // and the combo shows it under "Другой цвет".
  Font().SBFontColorClick();
  EXPECT_EQ(p.EFont.Color, Color32ToWinColor(Color32(10, 200, 30)));
  EXPECT_EQ(Font().ColorCBFont->Color(), p.EFont.Color);
  EXPECT_EQ(Font().ColorCBFont->currentText(), QStringLiteral("Другой цвет"));
  ExpectSameAsFullRebuild();
}

// Bend and caption angle are clamped or folded, and the move buttons shift the caption's centre.
// Entry 4 writes Person(1) and entry 6 writes the project's O2A_ values. The Changed flag is
// cleared before each step, so each step must mark the project changed on its own.
TEST_F(PanelsTest, BendCaptionAngleAndPositionFields) {
  MakePanels();
  Choose(2);
  // 150 clamps to 100 for a text layer.
  Font().edt5TextArc->setText("150");
  EXPECT_EQ(Font().edt5TextArc->text(), "100");
  EXPECT_EQ(Text().TextArc, 100);

  struct TCase {
    int entry;
    QString arc, arcShown, angle, angleShown;
  };
  // -101 clamps to -100. 190 folds to -170 and -200 to 160.
  for (const TCase& c : {TCase{4, "-101", "-100", "190", "-170"}, TCase{6, "40", "40", "-200", "160"}}) {
    SCOPED_TRACE(c.entry);
    Choose(c.entry);
    Prj().SetChanged(false);
    Font().edt5TextArc->setText(c.arc);
    EXPECT_EQ(Font().edt5TextArc->text(), c.arcShown);
    EXPECT_TRUE(Prj().Changed());
    Prj().SetChanged(false);
    Font().edt5TextAngle->setText(c.angle);
    EXPECT_EQ(Font().edt5TextAngle->text(), c.angleShown);
    EXPECT_TRUE(Prj().Changed());
    Prj().SetChanged(false);
    // One click of each moves the centre by 0.03: X from 0 and Y from 0.8 for Person(1), and X
    // from 0 for the slot.
    Font().sbO2A_MoveRight->click();
    Font().sbO2A_MoveDown->click();
    EXPECT_TRUE(Prj().Changed());
  }
  EXPECT_EQ(Person(1).TextArc, -100);
  EXPECT_EQ(Person(1).TextAngle, -170);
  EXPECT_NEAR(Person(1).TextCenterX, 0.03, 1e-12);
  EXPECT_NEAR(Person(1).TextCenterY, 0.8 + 0.03, 1e-12);
  EXPECT_EQ(Prj().O2A_TextArc, 40);
  EXPECT_EQ(Prj().O2A_TextAngle, 160);
  EXPECT_NEAR(Prj().O2A_TextCenterX, 0.03, 1e-12);
  // Editing entry 6 changed only the slot's O2A_ values, not Person(3)'s own fields.
  EXPECT_EQ(Person(3).TextArc, 0) << "the one-for-all pupil's own settings stay";
  ExpectSameAsFullRebuild();
}

// The memo's first line becomes the entry text. An empty memo makes the entry show the file name,
// and the photo is drawn without a caption.
TEST_F(PanelsTest, MemoRenamesTheEntryAndAnEmptyCaptionLeavesThePhoto) {
  MakePanels();
  Choose(4);
  // Each memo line is one caption line, and the entry takes the first.
  Font().M5Scribe->setPlainText(QStringLiteral("Петров\nПётр"));
  EXPECT_EQ(Person(1).Scribe, (QStringList{QStringLiteral("Петров"), QStringLiteral("Пётр")}));
  EXPECT_EQ(Tab().Layers->EntryText(4), QStringLiteral("Петров"));
  Font().M5Scribe->setPlainText(QString());
  EXPECT_TRUE(Person(1).Scribe.isEmpty());
  // The entry falls back to the photo's file name.
  EXPECT_EQ(Tab().Layers->EntryText(4), Person(1).FileName);
  // The canvas shows the vignette alone, as a full rebuild does.
  EXPECT_EQ(Person(1).ReadyWithText.Height(), Person(1).ReadyBMP.Height());
  ExpectSameAsFullRebuild();

  Choose(2);
  // The trailing newline does not make an empty second line.
  Font().M5Scribe->setPlainText(QStringLiteral("Выпуск\n"));
  EXPECT_EQ(Text().Text, QStringList{QStringLiteral("Выпуск")});
  EXPECT_EQ(Tab().Layers->EntryText(2), QStringLiteral("Выпуск"));
  EXPECT_TRUE(Prj().Changed());
  ExpectSameAsFullRebuild();
}

// The background page stores style, colour and turn, and loads or clears the picture. A picture
// that cannot be read keeps the old one. Colour correction asks only when a picture is loaded.
TEST_F(PanelsTest, BackgroundPage) {
  MakePanels();
  Choose(0);
  ASSERT_EQ(Props().CurrentPage(), TLayerPropsPanel::pageGround);
  Ground().CBGroundStyle->setCurrentIndex(4);
  EXPECT_EQ(Prj().GroundDrawStyle, 4);
  // The same colour again changes nothing; another one fills the page.
  Prj().SetChanged(false);
  // Setting the stored colour again must leave Changed false.
  Ground().CCB5Ground->SetColor(Prj().GroundColor);
  Ground().CCB5GroundChange();
  EXPECT_FALSE(Prj().Changed());
  Ground().CCB5Ground->SetColor(0x0000FF);
  Ground().CCB5GroundChange();
  EXPECT_EQ(Prj().GroundColor, 0x0000FF);
  EXPECT_EQ(Canvas().ivCanvas->Bitmap.Pixel(2, 2), 0xFFFF0000u);
  // A colour of one's own is the fill colour too.
  Tab().PickColor = [](const QColor&) { return QColor(1, 2, 3); };
  Ground().SpeedButton4Click();
  EXPECT_EQ(Prj().GroundColor, Color32ToWinColor(Color32(1, 2, 3)));
  EXPECT_EQ(Canvas().ivCanvas->Bitmap.Pixel(2, 2), Color32(1, 2, 3));

  for (int i = 0; i < 2; ++i) Ground().sb5RotateCW->click();
  EXPECT_EQ(Prj().GroundRotate, 1);
  Ground().sb5RotateCCW->click();
  EXPECT_EQ(Prj().GroundRotate, 3);

  // Colour correction without a background picture opens nothing.
  int asked = 0;
  // ChooseCorrections stands in for the correction dialog. It counts calls and sets R to 50 when
  // asked.
  Tab().ChooseCorrections = [&asked](const TBitmap32&, TColorCorrection& c) {
    ++asked;
    c.R = 50;
    return true;
  };
  // No background picture is loaded yet, so nothing is asked.
  Ground().sb5GroundColorCorrClick();
  EXPECT_EQ(asked, 0);

  // A picture that cannot be read keeps what was there; a good one replaces it.
  Ground().CBGroundStyle->setCurrentIndex(2);
  TBitmap32 b(64, 48);
  b.Clear(Color32(0, 0, 200));
  const QString good = Root() + "/фон.png";
  ASSERT_TRUE(b.ToQImage().save(good));
  // fileNames answers the next file dialog.
  ui->fileNames = {good};
  Ground().SB5LoadGroundClick();
  const QByteArray loaded = Prj().GroundJPEGBuf;
  ASSERT_FALSE(loaded.isEmpty());
  const QString broken = Root() + "/broken.jpg";
  catfix::WriteBytes(broken, "not a picture");
  ui->fileNames = {broken};
  ui->messages.clear();
  // The unreadable file leaves the loaded JPEG buffer untouched and shows one message.
  Ground().SB5LoadGroundClick();
  EXPECT_EQ(Prj().GroundJPEGBuf, loaded);
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_EQ(ui->messages[0].text, MsgGroundNotLoaded);

  // Now that a picture is loaded the hook is asked once, and its R of 50 is stored on the project.
  Ground().sb5GroundColorCorrClick();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Prj().RCorr(), 50);
  ExpectSameAsFullRebuild();

  // Clearing empties the stored picture, and the canvas goes back to a plain fill.
  Ground().SB5ClearGround->click();
  EXPECT_TRUE(Prj().GroundJPEGBuf.isEmpty());
  // Stretched without a picture: the grey that lets the view show through.
  EXPECT_EQ(Canvas().ivCanvas->Bitmap.Pixel(2, 2), 0x00C0C0C0u);
}

// The correction hook receives the graphic's original bitmap and its current values. Returning
// false applies nothing and leaves Changed false. Returning true stores the hook's values.
TEST_F(PanelsTest, GraphicColourCorrection) {
  MakePanels();
  Choose(1);
  TColorCorrection seen;
  bool answer = false;
  Tab().ChooseCorrections = [&](const TBitmap32& picture, TColorCorrection& c) {
    EXPECT_TRUE(picture == Graphic().OrigBMP);
    seen = c;
    c = TColorCorrection{10, -20, 30, 5};
    return answer;
  };
  // The hook must see these four values (1, 2, 3, 4) as its starting point.
  Graphic().SetRGBBright(1, 2, 3, 4);
  Props().Sb5ColorCorrectClick();  // cancelled
  EXPECT_EQ(seen.R, 1);
  EXPECT_EQ(seen.Bright, 4);
  EXPECT_EQ(Graphic().GCorr(), 2);
  EXPECT_FALSE(Prj().Changed());
  // This time the hook accepts, so its 10, -20, 30 and 5 are stored.
  answer = true;
  Props().Sb5ColorCorrectClick();
  EXPECT_EQ(Graphic().RCorr(), 10);
  EXPECT_EQ(Graphic().GCorr(), -20);
  EXPECT_EQ(Graphic().BCorr(), 30);
  EXPECT_EQ(Graphic().Bright(), 5);
  EXPECT_TRUE(Prj().Changed());
  ExpectSameAsFullRebuild();
}

// Runs the real correction dialog through execModal. It starts from the graphic's values, has a
// preview, and returns what its sliders show when accepted.
TEST_F(PanelsTest, ColourCorrectionDialogPreviewsThePictureAndGivesItsValues) {
  MakePanels();
  Choose(1);
  bool shown = false;
  execModal = [&](QDialog* d) {
    auto* dlg = qobject_cast<TFormFrmColor*>(d);
    EXPECT_NE(dlg, nullptr);
    if (!dlg) return int(QDialog::Rejected);
    shown = true;
    // The preview is the graphic fitted into it, through the values given.
    EXPECT_FALSE(dlg->Orig.Empty());
    EXPECT_EQ(dlg->GaugeBarR->value(), 7);
    dlg->GaugeBarG->setValue(-30);
    return int(QDialog::Accepted);
  };
  // R 7 must show on the dialog's R slider. Only G is changed there, so R stays 7 after
  // acceptance.
  Graphic().SetRGBBright(7, 0, 0, 0);
  Props().Sb5ColorCorrectClick();
  EXPECT_TRUE(shown);
  EXPECT_EQ(Graphic().RCorr(), 7);
  EXPECT_EQ(Graphic().GCorr(), -30);
  EXPECT_TRUE(Prj().Changed());
  ExpectSameAsFullRebuild();
}
