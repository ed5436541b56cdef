/*
 * Connects the "Изображение" menu actions to the picture corrections and records each change in
 * the editor's undo history. The constructor prepares the tone tables, enables the seven actions
 * and connects each one to its command. The two dialog commands share RunDialog. It zeroes the
 * editor's six levels and installs a canvas display filter that passes every drawn pixel through
 * the current tables. It rebuilds the tables whenever the dialog reports new levels, and writes
 * them into the picture only on OK. The automatic corrections, sharpening and red-eye removal
 * change the picture directly. None of these commands runs while the stroke engine is painting.
 */
#include "editor/editor_image_menu.h"

#include <QApplication>
#include <QTimer>
#include <exception>

#include "editor/core/placement_file.h"
#include "editor/core/tone_tables.h"
#include "editor/correction_dialogs.h"
#include "editor/editor_canvas.h"
#include "editor/form_editor.h"

namespace {

// The hourglass while a command works; the cursor comes back in every case.
class TWaitCursor {
 public:
  // The override cursor is pushed in the constructor and popped in the destructor. An early return
  // or an exception out of the command therefore still restores the cursor. Copying is deleted so
  // one push is never popped twice.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Any kind other than contrast and levels gets the colour caption.
QString AutoCaption(TAutoCorrection kind) {
  switch (kind) {
    case TAutoCorrection::acContrast: return QStringLiteral("Авто контрастность");
    case TAutoCorrection::acLevels: return QStringLiteral("Авто уровни");
    default: return QStringLiteral("Авто цвет");
  }
}

}  // namespace

TEditorImageMenu::TEditorImageMenu(TFormEditor& editor) : QObject(&editor), fEd(editor) {
  InitEditorToneTables();
  // Each pair ties an action that the editor window created disabled to the command run on its
  // triggered signal.
  const std::pair<QAction*, std::function<void()>> commands[] = {
      {fEd.miBrightContrast, [this] { miBrightnessClick(); }},
      {fEd.miColorBalance, [this] { miColorCorrectionClick(); }},
      {fEd.miAutoContrast, [this] { AutoCorrect(TAutoCorrection::acContrast); }},
      {fEd.miAutoLevels, [this] { AutoCorrect(TAutoCorrection::acLevels); }},
      {fEd.miAutoColor, [this] { AutoCorrect(TAutoCorrection::acColour); }},
      {fEd.miSharpen, [this] { miSharpnessClick(); }},
      {fEd.miRedEye, [this] { N15Click(); }},
  };
  for (const auto& [action, command] : commands) {
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, command);
  }
}

// Recalc reports whether the tables changed, and only then is the canvas repainted. The repaint
// redraws the preview through the display filter.
void TEditorImageMenu::RecalcLUTS() {
  const TCorrectionLevels levels{fEd.aBright, fEd.aContrast, fEd.aSaturation, fEd.aR, fEd.aG, fEd.aB};
  if (fTables.Recalc(levels)) fEd.ImgEditor->update();
}

void TEditorImageMenu::miBrightnessClick() {
  TFormImage_BrCntr dlg(&fEd);
  RunDialog(dlg, fEd.miBrightContrast->text());
}

void TEditorImageMenu::miColorCorrectionClick() {
  TFormImage_Colors dlg(&fEd);
  RunDialog(dlg, fEd.miColorBalance->text());
}

void TEditorImageMenu::RunDialog(TCorrectionDialog& dlg, const QString& caption) {
  if (fEd.Session().Engine().Painting()) return;
  TEditorCanvas* canvas = fEd.ImgEditor;
  // Whatever happens, the canvas draws the picture as it is again afterwards.
  struct TRestoreCanvas {
    TEditorCanvas* canvas;
    ~TRestoreCanvas() {
      canvas->BitmapDisplayFilter = nullptr;
      canvas->update();
    }
  } restore{canvas};
  int result = QDialog::Rejected;
  try {
    // Every dialog starts from neutral levels: the six fields are zeroed and the tables rebuilt
    // before the preview filter goes on.
    fEd.aBright = fEd.aContrast = fEd.aSaturation = fEd.aR = fEd.aG = fEd.aB = 0;
    RecalcLUTS();
    fTables.SetLastLevels({});
    // The preview: the canvas shows each pixel through the tables as it draws it.
    canvas->BitmapDisplayFilter = [this](TColor32* px, int n) {
      const TEditorLUTs& luts = fTables.LUTs();
      for (int i = 0; i < n; ++i) px[i] = PreviewPixelCombine(px[i], luts);
    };
    canvas->update();
    // Each change reported by the dialog copies its six levels into the editor's fields and
    // rebuilds the tables. RecalcLUTS repaints only when the tables actually differ.
    dlg.OnLevelsChanged = [this](const TCorrectionLevels& l) {
      fEd.aBright = l.Bright;
      fEd.aContrast = l.Contrast;
      fEd.aSaturation = l.Saturation;
      fEd.aR = l.R;
      fEd.aG = l.G;
      fEd.aB = l.B;
      RecalcLUTS();
    };
    // Centred on the editor unless the placement file says otherwise.
    const QRect ed = fEd.frameGeometry();
    // For example, an editor frame centred at (600, 400) and a 300×200 dialog give a top-left
    // corner of (450, 300). LoadFormPlacement may then replace this from the placement file.
    TFormPos place{ed.center().x() - dlg.width() / 2, ed.center().y() - dlg.height() / 2, dlg.width(), dlg.height()};
    LoadFormPlacement(dlg.objectName(), place, true, true);
    dlg.move(place.Left, place.Top);
    // A zero-delay timer runs the callback from the event loop that exec() starts, so the modal
    // dialog is already showing.
    if (OnDialogShown) QTimer::singleShot(0, &dlg, [this, &dlg] { OnDialogShown(dlg); });
    result = dlg.exec();
    // The placement is saved after both OK and Cancel.
    SaveFormPlacement(dlg.objectName(), TFormPos{dlg.x(), dlg.y(), dlg.width(), dlg.height()}, true, true);
  } catch (const std::exception&) {
    result = QDialog::Rejected;  // an error counts as Cancel
  }
  if (result != QDialog::Accepted) return;
  TBitmap32& pic = fEd.ImgEditor->Picture();
  // The whole picture as it was before the tables are applied becomes the step's undo data.
  const TBitmap32 before = pic;
  ApplyCorrection(pic, fTables.LUTs());
  RecordWholePicture(caption, before);
}

void TEditorImageMenu::RecordWholePicture(const QString& caption, const TBitmap32& before) {
  // A whole-picture step covers the picture's full bounds, and all of it is repainted.
  const QRect all = fEd.ImgEditor->Picture().BoundsRect();
  fEd.AddHistoryStep(caption, all, before);
  fEd.RepaintPicture(all);
}

void TEditorImageMenu::AutoCorrect(TAutoCorrection kind) {
  TBitmap32& pic = fEd.ImgEditor->Picture();
  if (pic.Empty() || fEd.Session().Engine().Painting()) return;
  const TWaitCursor wait;
  const TBitmap32 before = pic;
  // When the automatic correction reports no change, nothing is recorded.
  if (!ApplyAutoCorrection(pic, kind)) return;
  fTables.ResetToIdentity();
  RecordWholePicture(AutoCaption(kind), before);
}

void TEditorImageMenu::miSharpnessClick() {
  TBitmap32& pic = fEd.ImgEditor->Picture();
  if (pic.Empty() || fEd.Session().Engine().Painting()) return;
  const TWaitCursor wait;
  try {
    // The copy is taken inside the try, so a failure while making it also ends the command
    // quietly.
    const TBitmap32 before = pic;
    SharpenPicture(pic);
    RecordWholePicture(QStringLiteral("Увеличить резкость"), before);
  } catch (const std::exception&) {
    // The command ends quietly.
  }
}

void TEditorImageMenu::N15Click() {
  TBitmap32& pic = fEd.ImgEditor->Picture();
  if (pic.Empty() || fEd.Session().Engine().Painting()) return;
  const TWaitCursor wait;
  // Each corrected eye is a step of its own, covering the eye's rectangle.
  struct TSteps : IRedEyeSteps {
    TFormEditor& ed;
    TBitmap32 before;
    explicit TSteps(TFormEditor& e) : ed(e) {}
    void BeforeEye(const QRect& r) override { before = ed.ImgEditor->Picture().Copy(r); }
    void AfterEye(const QRect& r, int n) override {
      ed.AddHistoryStep(QStringLiteral("Коррекция красного глаза (%1)").arg(n), r, before, r.topLeft());
      ed.RepaintPicture(r);
    }
  } steps(fEd);
  try {
    ::RemoveRedEyes(pic, Eyes, steps);
  } catch (const std::exception&) {
    // Eyes already corrected keep their steps.
  }
}
