// The editor window: its first opening, its settings, the close question,
// saving, the keys and the wheel, the history window and the brush outline.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "core/base/inifile.h"
#include "core/image/image_file.h"
#include "editor/category_panel.h"
#include "editor/core/tools.h"
#include "editor/core/zoom_steps.h"
#include "editor/history_window.h"
#include "tests/editor/editor_test_env.h"

namespace {

using albumora::test::CanvasPos;
using albumora::test::SendKey;
using albumora::test::SendMouse;
using albumora::test::SendWheel;
using albumora::test::Stroke;
using albumora::test::TestPortrait;

// The base fixture opens the portrait at 100 % without a file name and keeps the data folders and
// the message recorder for the whole test.
class EditorWindow : public albumora::test::TEditorWindowTest {
 protected:
  // A short eraser stroke across the face.
  static void Paint(TFormEditor& ed, int y = 70) {
    // Four points 20 pixels apart on row `y`, from x 60 to 120. At the default y of 70 this
    // crosses the oval face, which spans x 55 to 145 on its centre row.
    ed.SelectTool(tlEraser);
    Stroke(ed, {QPoint(60, y), QPoint(80, y), QPoint(100, y), QPoint(120, y)});
  }
};

TEST_F(EditorWindow, FirstOpeningIsMaximisedWithDefaultBrushAndFittedPicture) {
  // Built directly instead of through Open: there is no resize and no zoom step, so the first show
  // alone decides the maximised state and the fitted scale.
  TFormEditor ed;
  ed.SrcImg = TestPortrait();
  ed.show();
  EXPECT_TRUE(ed.windowState() & Qt::WindowMaximized);
  EXPECT_EQ(ed.gbBrushSize->value(), 40);
  EXPECT_EQ(ed.gbExposure->value(), 20);
  EXPECT_EQ(ed.gbHardness->value(), 20);
  EXPECT_EQ(ed.cbToneRange->currentText(), QStringLiteral("Весь"));
  EXPECT_FALSE(ed.HistoryWindow()->isVisible());
  // FileName is empty, so Save As stays hidden and closing with OK only hands the picture back.
  EXPECT_FALSE(ed.bbSaveAs->isVisible()) << "no file name: the picture is handed back";
  EXPECT_EQ(ed.ImgEditor->Picture(), ed.SrcImg);
  // The combo box shows the zoom step nearest to the scale that fits 200 x 160 into the canvas.
  const double fit = FitScale(ed.ImgEditor->size(), QSize(200, 160));
  EXPECT_DOUBLE_EQ(ed.ImgEditor->ViewScale(), fit);
  EXPECT_EQ(ed.cbScale->currentIndex(), ZoomIndexForScale(fit));
  EXPECT_EQ(ed.windowTitle(), QStringLiteral("Редактор LUMENTA"));
}

TEST_F(EditorWindow, SettingsAreReadAtTheFirstShowAndWrittenAtClose) {
  {
    TIniFile ini(MainIniFileName());
    // w and h give the window size, v1 to v4 the brush size, exposure, tone range and hardness,
    // and History=1 shows the history window. cpnlBrush=0 means collapsed, which matches the 0
    // written for the zoom panel at close.
    ini.SetText("[FormEditor]\nl=10\nt=20\nw=700\nh=500\nv1=80\nv2=30\nv3=2\nv4=60\nSc=3\nHistory=1\n"
                "[Panels]\ncpnlBrush=0\n[Colors]\nCount=1\nName1=Кожа\nValue1=$7090C0\n");
    ASSERT_TRUE(ini.UpdateFile());
  }
  auto ed = std::make_unique<TFormEditor>();
  ed->SrcImg = TestPortrait();
  ed->show();
  EXPECT_FALSE(ed->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(ed->size(), QSize(700, 500));
  EXPECT_EQ(ed->gbBrushSize->value(), 80);
  EXPECT_EQ(ed->Session().Engine().Brush.size, 80);
  EXPECT_EQ(ed->gbExposure->value(), 30);
  EXPECT_EQ(ed->Session().Engine().Brush.toneRange, 2);
  EXPECT_EQ(ed->gbHardness->value(), 60);
  EXPECT_TRUE(ed->HistoryWindow()->isVisible());
  EXPECT_TRUE(ed->cpnlBrush->Collapsed());
  EXPECT_FALSE(ed->cpnlZoom->Collapsed());
  ASSERT_EQ(ed->ColorSet.size(), 1u);
  EXPECT_EQ(ed->ColorSet[0].name, QStringLiteral("Кожа"));

  // Gauge and panel changes are not edits, so no close question follows. They are still written
  // when the window closes.
  ed->gbBrushSize->setValue(123);
  ed->cpnlZoom->SetCollapsed(true);
  ed->reject();  // nothing changed: no question
  EXPECT_EQ(ed->result(), QDialog::Rejected);
  EXPECT_TRUE(env.Ui().messages.empty());
  const TIniFile ini(MainIniFileName());
  EXPECT_EQ(ini.ReadInteger("FormEditor", "v1", 0), 123);
  EXPECT_EQ(ini.ReadInteger("FormEditor", "w", 0), 700);
  EXPECT_EQ(ini.ReadString("FormEditor", "Maximized", ""), "0");
  EXPECT_EQ(ini.ReadString("FormEditor", "History", ""), "1");
  EXPECT_EQ(ini.ReadInteger("Panels", "cpnlZoom", 1), 0);
  // The colour set stays at the one entry written above.
  EXPECT_EQ(ini.ReadInteger("Colors", "Count", 0), 1) << "the colour set is not written by the editor";
}

TEST_F(EditorWindow, CloseQuestionAfterAStroke) {
  struct Row {
    const char* what;
    int answer;
    bool open;
    int result;
  };
  // Each answer to the close question is queued for the recorder. Cancel keeps the window open,
  // and that row's result is never checked.
  const Row rows[] = {
      {"No: Cancel, nothing handed back", mbNo, false, QDialog::Rejected},
      {"Cancel: the editor stays", mbCancel, true, -1},
      {"Yes: OK with the picture", mbYes, false, QDialog::Accepted},
  };
  for (const Row& r : rows) {
    auto ed = Open();
    Paint(*ed);
    // The eraser stroke sets the change flag, which is what makes reject ask.
    ASSERT_TRUE(ed->Edited()) << r.what;
    // The earlier messages are cleared, so only the close question is counted.
    env.Ui().messages.clear();
    env.Ui().answers = {r.answer};
    ed->reject();
    ASSERT_EQ(env.Ui().messages.size(), 1u) << r.what;
    EXPECT_EQ(env.Ui().messages[0].text, kMsgEditorChanged);
    EXPECT_EQ(env.Ui().messages[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(ed->isVisible(), r.open) << r.what;
    if (r.open) continue;
    EXPECT_EQ(ed->result(), r.result) << r.what;
    if (r.result == QDialog::Accepted) {
      // Yes hands back the canvas picture with every alpha forced to 255. No hands back an empty
      // picture.
      ASSERT_EQ(ed->ResultPicture().Width(), 200);
      EXPECT_NE(ed->ResultPicture(), ed->SrcImg);
      TBitmap32 expected = ed->ImgEditor->Picture();
      expected.SetAlpha(255);
      EXPECT_EQ(ed->ResultPicture(), expected);
    } else {
      EXPECT_TRUE(ed->ResultPicture().Empty());
    }
  }
}

TEST_F(EditorWindow, HandedBackPictureIsOpaqueAndHasNoOutline) {
  auto ed = Open();
  // Both the source and the canvas get a fully transparent 10 x 10 corner, so an opaque result
  // proves the alpha is forced on hand-back.
  ed->SrcImg.FillRect(QRect(0, 0, 10, 10), 0x00000000u);  // transparent corner
  ed->ImgEditor->Picture().FillRect(QRect(0, 0, 10, 10), 0x00000000u);
  ed->SelectTool(tlEraser);
  // Entering the canvas over pixel (100, 80) shows the brush outline while the picture is taken.
  QEnterEvent enter(CanvasPos(*ed, QPoint(100, 80)), CanvasPos(*ed, QPoint(100, 80)), QPointF());
  QApplication::sendEvent(ed->ImgEditor, &enter);
  ASSERT_TRUE(ed->ImgEditor->OutlineShown());
  Paint(*ed);
  // Without a file name, Save and Close accepts and hands the picture back.
  ed->bbSaveAndCloseClick();
  ASSERT_EQ(ed->result(), QDialog::Accepted);
  const TBitmap32& r = ed->ResultPicture();
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) ASSERT_EQ(AlphaOf(r.Pixel(x, y)), 255) << x << "," << y;
  // The handed-back pixel must equal the canvas picture's own pixel, with no outline pixels in it.
  EXPECT_EQ(r.Pixel(150, 120), ed->ImgEditor->Picture().Pixel(150, 120)) << "no outline drawn into the picture";
}

TEST_F(EditorWindow, FailedSaveKeepsTheWindowAndTheChanges) {
  QTemporaryDir dir;
  // An ordinary file named "file" is created, so a path below it cannot be written.
  const QString blocked = dir.filePath("file");
  {
    QFile f(blocked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  auto ed = Open(blocked + "/photo.jpg");  // a folder that is a file: cannot be written
  EXPECT_TRUE(ed->bbSaveAs->isVisible());
  Paint(*ed);
  // A failed save shows one message from the writer and keeps the window open and the change flag
  // set.
  ed->bbSaveAndClose->click();
  EXPECT_TRUE(ed->isVisible());
  EXPECT_TRUE(ed->Edited());
  EXPECT_EQ(env.Ui().messages.size(), 1u) << "the writer's message";
  env.Ui().answers = {mbYes};
  // Yes to the close question saves again. The question plus the second writer message brings the
  // count to three.
  ed->reject();  // Yes saves, fails again, and the window stays
  EXPECT_TRUE(ed->isVisible());
  EXPECT_EQ(env.Ui().messages.size(), 3u) << "the question and the writer's message";
  env.Ui().answers = {mbNo};
  ed->reject();
  EXPECT_FALSE(ed->isVisible());
  EXPECT_EQ(ed->result(), QDialog::Rejected);
}

TEST_F(EditorWindow, SaveAsWritesTheChosenFileAndRefusesOtherFormats) {
  QTemporaryDir dir;
  auto ed = Open();
  Paint(*ed);
  // The file names are queued answers for the save dialog. A .png name is refused with a warning:
  // no file is written and FileName stays empty.
  env.Ui().fileNames = {dir.filePath("photo.png")};
  ed->bbSaveAsClick();
  ASSERT_EQ(env.Ui().messages.size(), 1u);
  EXPECT_EQ(env.Ui().messages[0].text, QStringLiteral("Сохранение файла в формате .PNG не возможно."));
  EXPECT_EQ(env.Ui().messages[0].caption, QStringLiteral("Внимание!"));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("photo.png")));
  EXPECT_TRUE(ed->FileName.isEmpty());
  EXPECT_TRUE(ed->Edited());

  // A name without an extension gets ".jpg". The file is written, the change flag is cleared and
  // the window stays open.
  env.Ui().fileNames = {dir.filePath("photo")};
  ed->bbSaveAsClick();
  EXPECT_EQ(ed->FileName, dir.filePath("photo.jpg"));
  EXPECT_FALSE(ed->Edited());
  EXPECT_TRUE(ed->isVisible()) << "save as keeps the window open";
  TBitmap32 back;
  ASSERT_TRUE(LoadImageFile(dir.filePath("photo.jpg"), back));
  EXPECT_EQ(back.Width(), 200);
  // The filter lists .jpg at index 0, .jpeg at 1 and Bitmaps at 2.
  ASSERT_EQ(env.Ui().dialogs.size(), 2u);
  EXPECT_EQ(env.Ui().dialogs[1].filter,
            QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp"));
  // Nothing changed since: closing asks nothing.
  ed->reject();
  EXPECT_EQ(env.Ui().messages.size(), 1u);
}

TEST_F(EditorWindow, SaveAsWithAPcxNameWritesTheChosenType) {
  // The user types photo.PCX with "Bitmaps" (then JPEG) chosen in the dialog.
  struct Row {
    int type;
    const char* file;
    QByteArray magic;
  };
  // Filter index 2 (Bitmaps) writes a .bmp, whose file starts with "BM", and index 0 writes a
  // .jpg, which starts with FF D8. In both rows the typed .PCX extension is replaced.
  const Row rows[] = {{2, "photo.bmp", "BM"}, {0, "photo.jpg", "\xFF\xD8"}};
  QTemporaryDir dir;
  auto ed = Open();
  for (const Row& r : rows) {
    // Painting in each row sets the change flag again before the save.
    Paint(*ed);
    env.Ui().fileNames = {dir.filePath("photo.PCX")};
    env.Ui().filterIndexes = {r.type};
    ed->bbSaveAsClick();
    EXPECT_EQ(ed->FileName, dir.filePath(r.file)) << r.file;
    EXPECT_FALSE(ed->Edited()) << r.file;
    QFile f(dir.filePath(r.file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.file;
    EXPECT_TRUE(f.readAll().startsWith(r.magic)) << r.file;
  }
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("photo.PCX")));
  EXPECT_TRUE(env.Ui().messages.empty());
}

TEST_F(EditorWindow, BracketKeysWheelAndZoomLimits) {
  auto ed = Open();
  QWidget* c = ed->ImgEditor;
  struct SizeRow {
    int start;
    int key;
    int expected;
  };
  // The bracket keys move the size by 2 only while the result stays within 2 to 600. So 3 with "["
  // stays 3, while 4 goes to 2, and 598 with "]" goes to 600, while 599 stays.
  const SizeRow keys[] = {{3, Qt::Key_BracketLeft, 3},   {4, Qt::Key_BracketLeft, 2},
                          {599, Qt::Key_BracketRight, 599}, {598, Qt::Key_BracketRight, 600}};
  for (const SizeRow& r : keys) {
    ed->gbBrushSize->setValue(r.start);
    SendKey(c, r.key);
    EXPECT_EQ(ed->gbBrushSize->value(), r.expected) << r.start;
  }
  // Alt+wheel keeps the same limits: 598 up one notch gives 600, while 599 stays, and 6 down one
  // notch gives 2, while 2 stays.
  const SizeRow altWheel[] = {{599, 1, 599}, {598, 1, 600}, {6, -1, 2}, {2, -1, 2}};
  for (const SizeRow& r : altWheel) {
    ed->gbBrushSize->setValue(r.start);
    SendWheel(c, r.key, Qt::AltModifier);
    EXPECT_EQ(ed->gbBrushSize->value(), r.expected) << r.start;
  }
  ed->gbBrushSize->setValue(50);
  // A plain wheel notch over the size panel or the hardness gauge steps that value by 1.
  SendWheel(ed->pnlBrushSize, 1);
  EXPECT_EQ(ed->gbBrushSize->value(), 51);
  SendWheel(ed->gbHardness, -1);
  EXPECT_EQ(ed->gbHardness->value(), 19);

  // Ctrl+wheel stops at step 15. The Button1 tool button still reaches step 16, a scale of 16.
  ed->SetZoomIndex(15);  // 800 %
  SendWheel(c, 1, Qt::ControlModifier);
  EXPECT_EQ(ed->ZoomIndex(), 15) << "the wheel stops at 800 %";
  SendKey(c, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(ed->ZoomIndex(), 15) << "Ctrl+PgUp scrolls instead";
  ed->findChild<QToolButton*>("Button1")->click();
  EXPECT_EQ(ed->ZoomIndex(), 16);
  EXPECT_DOUBLE_EQ(ed->ImgEditor->ViewScale(), 16.0);
  // Ctrl+wheel down and Ctrl+Minus each lower the zoom by one step.
  SendWheel(c, -1, Qt::ControlModifier);
  EXPECT_EQ(ed->ZoomIndex(), 15);
  SendKey(c, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(ed->ZoomIndex(), 14);
  ed->findChild<QToolButton*>("btnFitAll")->click();
  EXPECT_DOUBLE_EQ(ed->ImgEditor->ViewScale(), FitScale(ed->ImgEditor->size(), QSize(200, 160)));
}

TEST_F(EditorWindow, BracketKeysChangeTheSizeInAnyKeyboardLayout) {
  // The two keys right of "P" as X11 reports them: the Russian layout types
  // "х" and "ъ" there (key codes of the capital letters, Cyrillic keysyms);
  // Shift with the US layout gives braces. Other keys leave the size alone.
  struct Row {
    const char* what;
    int key;
    QString text;
    quint32 scanCode, keysym;
    Qt::KeyboardModifiers mods;
    int expected;  // from 40
  };
  // Scan codes 34 and 35 are the two keys right of "P" and change 40 by 2 in either direction. The
  // row without a scan code relies on its key code. Scan code 47 is another key and leaves 40.
  const Row rows[] = {
      {"Russian [", 0x0425, QStringLiteral("х"), 34, 0x6c8, Qt::NoModifier, 38},
      {"Russian ]", 0x042A, QStringLiteral("ъ"), 35, 0x6df, Qt::NoModifier, 42},
      {"Shift+[ in the US layout", Qt::Key_BraceLeft, QStringLiteral("{"), 34, 0x7b, Qt::ShiftModifier, 38},
      {"US ] without a scan code", Qt::Key_BracketRight, QStringLiteral("]"), 0, 0, Qt::NoModifier, 42},
      {"Russian \"ж\" next to them", 0x0416, QStringLiteral("ж"), 47, 0x6d6, Qt::NoModifier, 40},
  };
  auto ed = Open();
  for (const Row& r : rows) {
    ed->gbBrushSize->setValue(40);
    // The event carries the native scan code, the keysym as the native virtual key, no native
    // modifiers, and the typed text.
    QKeyEvent e(QEvent::KeyPress, r.key, r.mods, r.scanCode, r.keysym, 0, r.text);
    QApplication::sendEvent(ed->ImgEditor, &e);
    EXPECT_EQ(ed->gbBrushSize->value(), r.expected) << r.what;
    EXPECT_EQ(ed->pnlBrushSize->text(), QString::number(r.expected)) << r.what;
  }
}

TEST_F(EditorWindow, SpaceStartsHandScrollOnlyWithoutModifiers) {
  auto ed = Open();
  ed->SelectTool(tlEraser);
  // Shift+Space does not start hand scrolling. A plain Space does and switches the canvas cursor
  // to 205.
  SendKey(ed->ImgEditor, Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_FALSE(ed->HandScrollActive());
  SendKey(ed->ImgEditor, Qt::Key_Space);
  EXPECT_TRUE(ed->HandScrollActive());
  EXPECT_EQ(ed->ImgEditor->CanvasCursor(), 205);
  // A drag now scrolls and paints nothing.
  const TBitmap32 before = ed->ImgEditor->Picture();
  // During hand scrolling the drag moves the view and leaves the picture as it was.
  Stroke(*ed, {QPoint(50, 50), QPoint(90, 60)});
  EXPECT_EQ(ed->ImgEditor->Picture(), before);
  // Releasing Space ends the scrolling, restores cursor 208 and keeps the eraser selected.
  SendKey(ed->ImgEditor, Qt::Key_Space, Qt::NoModifier, false);
  EXPECT_FALSE(ed->HandScrollActive());
  EXPECT_EQ(ed->ImgEditor->CanvasCursor(), 208);
  EXPECT_EQ(ed->CurrentTool(), tlEraser);
}

TEST_F(EditorWindow, HistoryWindowFollowsUndoAndRedo) {
  auto ed = Open();
  // Five strokes on rows 20, 45, 70, 95 and 120 are followed by two undos, which leaves step 2
  // current.
  for (int i = 0; i < 5; ++i) Paint(*ed, 20 + i * 25);
  ed->MakeUndo(2);
  TFormEditor_History* h = ed->HistoryWindow();
  ASSERT_EQ(h->lbHistory->count(), 6);
  EXPECT_EQ(h->lbHistory->item(0)->text(), QStringLiteral("Открытие файла"));
  EXPECT_EQ(h->lbHistory->item(1)->text(), QStringLiteral("стирание"));
  EXPECT_EQ(h->CurrentLine(), 3) << "the fourth line, the third step, is the current one";

  const TBitmap32 atThree = ed->ImgEditor->Picture();
  env.Ui().answers = {mbNo};
  emit h->LineClicked(0);  // undo all, refused
  ASSERT_EQ(env.Ui().messages.size(), 1u);
  EXPECT_EQ(env.Ui().messages[0].text, QStringLiteral("Вы действительно хотите отменить все изменения?"));
  EXPECT_EQ(ed->ImgEditor->Picture(), atThree);
  emit h->LineClicked(3);  // the current line: nothing
  EXPECT_EQ(ed->Session().History().Current(), 2);
  emit h->LineClicked(5);  // a grey line: redo up to it
  EXPECT_EQ(ed->Session().History().Current(), 4);
  EXPECT_EQ(h->CurrentLine(), 5);
  emit h->LineClicked(1);
  EXPECT_EQ(ed->Session().History().Current(), 0);

  env.Ui().answers = {mbYes};
  // Confirmed, undo all restores the source picture and leaves only the opening line, but the
  // change flag stays set.
  emit h->LineClicked(0);
  EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg);
  EXPECT_EQ(h->lbHistory->count(), 1);
  EXPECT_TRUE(ed->Edited()) << "undo all keeps the change flag";

  EXPECT_FALSE(h->isVisible());
  // The history window starts hidden here. The menu item shows it, and its close box only hides it
  // again and clears the menu check and the flag.
  ed->miHistory->trigger();
  EXPECT_TRUE(h->isVisible());
  EXPECT_TRUE(ed->aEditorHistoryVisible);
  h->close();  // the close box only hides it
  EXPECT_FALSE(h->isVisible());
  EXPECT_FALSE(ed->miHistory->isChecked());
  EXPECT_FALSE(ed->aEditorHistoryVisible);
}

TEST_F(EditorWindow, UndoKeysAndButtonsWaitForTheStroke) {
  auto ed = Open();
  Paint(*ed);
  const TBitmap32 after = ed->ImgEditor->Picture();
  // A second stroke in progress: Ctrl+Z is ignored until it ends.
  QWidget* c = ed->ImgEditor;
  // The press opens a second stroke. Ctrl+Z during it is ignored, and the step is recorded only at
  // release.
  SendMouse(c, QEvent::MouseButtonPress, CanvasPos(*ed, QPoint(40, 120)), Qt::LeftButton, Qt::LeftButton);
  SendKey(c, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed->Session().History().Count(), 1);
  SendMouse(c, QEvent::MouseButtonRelease, CanvasPos(*ed, QPoint(40, 120)), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(ed->Session().History().Count(), 2);
  // Ctrl+Z undoes the second stroke, the RxSpeedButton10 button undoes the first, and Ctrl+R
  // redoes one step back to `after`.
  SendKey(c, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ed->ImgEditor->Picture(), after);
  ed->findChild<QToolButton*>("RxSpeedButton10")->click();
  EXPECT_EQ(ed->ImgEditor->Picture(), ed->SrcImg);
  SendKey(c, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(ed->ImgEditor->Picture(), after);
}

TEST_F(EditorWindow, ToolsShowTheirOptionsAndOutline) {
  auto ed = Open();
  // The mouse must be inside the canvas for any outline to be shown.
  QEnterEvent enter(CanvasPos(*ed, QPoint(100, 80)), CanvasPos(*ed, QPoint(100, 80)), QPointF());
  QApplication::sendEvent(ed->ImgEditor, &enter);
  struct Row {
    int tool;
    bool outline;
    int page;
    bool toneList;
    bool options;
    int cursor;
  };
  // Per tool: whether the brush outline shows, the options page, whether the tone list is visible,
  // whether the options are visible, and the cursor id. Only dodge and burn show the tone list,
  // fill uses page 1, and the picker hides the options.
  const Row rows[] = {
      {tlDodge, true, 0, true, true, 208},    {tlBurn, true, 0, true, true, 208},
      {tlEraser, true, 0, false, true, 208},  {tlPaint, true, 0, false, true, 208},
      {tlFill, false, 1, false, true, 207},   {tlPicker, false, 0, false, false, 209},
      {tlLiquify, true, 0, false, true, 208}, {tlNone, false, 0, false, true, 201},
  };
  for (const Row& r : rows) {
    ed->SelectTool(r.tool);
    EXPECT_EQ(ed->CurrentTool(), r.tool);
    EXPECT_EQ(ed->ImgEditor->OutlineShown(), r.outline) << r.tool;
    EXPECT_EQ(ed->ImgEditor->CanvasCursor(), r.cursor) << r.tool;
    if (r.tool == tlNone) continue;  // the arrow leaves the options as they were
    EXPECT_EQ(ed->nbkInstruments->isVisible(), r.options) << r.tool;
    if (!r.options) continue;
    EXPECT_EQ(ed->nbkInstruments->currentIndex(), r.page) << r.tool;
    EXPECT_EQ(ed->cbToneRange->isVisible(), r.toneList) << r.tool;
  }
  // The selection tools are chosen through their buttons; none of them shows an outline, and all
  // use cursor 201.
  for (int tool : {tlSelRect, tlSelOval, tlSelPoly}) {
    ASSERT_TRUE(ed->ToolButton(tool) && ed->ToolButton(tool)->isEnabled()) << tool;
    ed->ToolButton(tool)->click();
    EXPECT_EQ(ed->CurrentTool(), tool);
    EXPECT_FALSE(ed->ImgEditor->OutlineShown()) << tool;
    EXPECT_EQ(ed->ImgEditor->CanvasCursor(), 201) << tool;
  }
}

TEST_F(EditorWindow, BrushOutlineIsAVectorCircleOverThePicture) {
  auto ed = Open();
  ed->resize(600, 500);
  ed->SelectTool(tlEraser);
  ed->gbBrushSize->setValue(20);
  // A size of 20 at 8 view pixels per picture pixel gives 20 * 8 = 160 control pixels across.
  ed->SetZoomIndex(15);  // 800 %: a circle of 160 control pixels
  TEditorCanvas* c = ed->ImgEditor;
  const QPointF centre(c->ViewportSize().width() / 2.0, c->ViewportSize().height() / 2.0);
  QEnterEvent enter(centre, c->mapToGlobal(centre), c->mapToGlobal(centre));
  QApplication::sendEvent(c, &enter);
  SendMouse(c, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
  ASSERT_TRUE(c->OutlineShown());
  EXPECT_EQ(c->OutlineRect().size(), QSizeF(160, 160));
  // The outline is no picture of its own: the canvas keeps its three layers,
  // and the picture's pixels are untouched.
  EXPECT_EQ(c->Layers.Count(), 3);
  EXPECT_EQ(c->Layers.BitmapLayer(BrushOutlineLayerIndex), nullptr);
  EXPECT_EQ(c->Picture(), ed->SrcImg);

  // The circle's top lies 80 pixels, its radius, above the centre. A 7 x 7 patch there is rendered
  // with the outline on and again with it off.
  const QPoint top = (centre - QPointF(0, 80)).toPoint();
  const QImage with = c->Render().copy(QRect(top - QPoint(3, 3), QSize(7, 7)));
  c->SetOutline(20, false);
  const QImage without = c->Render().copy(QRect(top - QPoint(3, 3), QSize(7, 7)));
  EXPECT_NE(with, without) << "the circle's top is drawn over the picture";

  // Ten times the view: drawing it costs no more than the view itself.
  ed->gbBrushSize->setValue(600);
  // At step 16 a 600 brush spans 600 * 16 = 9600 control pixels, yet the render stays the size of
  // the viewport.
  ed->findChild<QToolButton*>("Button1")->click();  // 1600 %
  c->SetOutline(600, true);
  EXPECT_GT(c->OutlineRect().width(), 9000);
  EXPECT_EQ(c->Render().size(), c->ViewportSize());
}

TEST_F(EditorWindow, StrokeEndsWhenTheButtonTurnsOutToBeUp) {
  auto ed = Open();
  ed->SelectTool(tlEraser);
  QWidget* c = ed->ImgEditor;
  // The press starts a stroke; the following move reports no button held, which ends the stroke
  // and records it as one step.
  SendMouse(c, QEvent::MouseButtonPress, CanvasPos(*ed, QPoint(50, 60)), Qt::LeftButton, Qt::LeftButton);
  // The release went elsewhere: the next move comes with no button held.
  SendMouse(c, QEvent::MouseMove, CanvasPos(*ed, QPoint(90, 60)), Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(ed->Session().Engine().ButtonHeld());
  EXPECT_EQ(ed->Session().History().Count(), 1);
  const TBitmap32 after = ed->ImgEditor->Picture();
  // A later move that claims the button is down paints nothing, because no new press started a
  // stroke.
  SendMouse(c, QEvent::MouseMove, CanvasPos(*ed, QPoint(120, 60)), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(ed->ImgEditor->Picture(), after) << "moves after the end paint nothing";
}

TEST_F(EditorWindow, PickerSetsTheBrushSwatch) {
  auto ed = Open();
  ed->SelectTool(tlPicker);
  Stroke(*ed, {QPoint(100, 70)});
  // Pixel (100, 70) is inside the face, colour (200, 150, 120), which is 0xC89678 with alpha 0xFF.
  // Picking does not set the change flag.
  EXPECT_EQ(ed->Session().Engine().Brush.color, 0xFFC89678u);
  EXPECT_EQ(ed->pnlBrushColor->palette().color(QPalette::Window), QColor(200, 150, 120));
  EXPECT_FALSE(ed->Edited());

  // Alt held with the paint brush picks instead of painting; released, it paints.
  ed->SelectTool(tlPaint);
  const TBitmap32 before = ed->ImgEditor->Picture();
  // With Alt held, the paint brush picks the background pixel at (10, 10) with full alpha instead
  // of painting.
  SendKey(ed->ImgEditor, Qt::Key_Alt, Qt::AltModifier);
  Stroke(*ed, {QPoint(10, 10)}, Qt::AltModifier);
  EXPECT_EQ(ed->ImgEditor->Picture(), before);
  EXPECT_EQ(ed->Session().Engine().Brush.color, before.Pixel(10, 10) | 0xFF000000u);
  SendKey(ed->ImgEditor, Qt::Key_Alt, Qt::NoModifier, false);
  // After Alt is released, the same tool paints again.
  Stroke(*ed, {QPoint(100, 70)});
  EXPECT_NE(ed->ImgEditor->Picture(), before);
}

}  // namespace
