#pragma once
// The editor's menu "Изображение": the brightness/contrast and colour-balance
// dialogs with their live preview, the automatic corrections, sharpening and
// red-eye removal. Each command that changes the picture is one step of the
// undo history.
//
// The preview recolours the picture only as the canvas shows it (the canvas's
// display filter); the picture itself, and so anything saved, changes only
// when a dialog ends with OK.

#include <QObject>
#include <QString>
#include <functional>

#include "editor/core/redeye.h"
#include "editor/core/tone_correct.h"

class TFormEditor;
class TCorrectionDialog;

class TEditorImageMenu : public QObject {
  Q_OBJECT
 public:
  explicit TEditorImageMenu(TFormEditor& editor);

  // The menu's commands.
  void miBrightnessClick();
  void miColorCorrectionClick();
  void AutoCorrect(TAutoCorrection kind);
  void miSharpnessClick();
  void N15Click();

  // Rebuilds the correction tables from the editor's six levels when one of
  // them changed, and repaints the preview.
  void RecalcLUTS();
  const TCorrectionTables& Tables() const { return fTables; }

  // Eye positions and widths a caller may give before the editor is shown;
  // not given (the face layer finds the eyes) unless all four coordinates are 0
  // or more.
  TGivenEyes Eyes{{QPoint(-1, -1), 0}, {QPoint(-1, -1), 0}};

  // Called with each correction dialog after it is set up and before it runs
  // (the tests drive the modal dialog from here).
  std::function<void(TCorrectionDialog&)> OnDialogShown;

 private:
  void RunDialog(TCorrectionDialog& dlg, const QString& caption);
  // Records a whole-picture command: `before` is the picture as it was.
  void RecordWholePicture(const QString& caption, const TBitmap32& before);

  TFormEditor& fEd;
  TCorrectionTables fTables;
};
