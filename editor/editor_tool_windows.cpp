/*
 * Creates the editor window's extra windows and helpers and connects them to its menu items,
 * signals and controls. The histogram window follows the editor's aEditorHistogramVisible flag,
 * which the menu item and the window's own close both keep up to date. While that flag is set, the
 * window recounts after each history change. A right press with a brush tool opens the brush
 * pop-up beside the mouse. A left press on either colour swatch is caught by the event filter and
 * opens the colour chooser. The chosen colour goes to the swatch and to the brush or background
 * colour.
 */
#include "editor/editor_tool_windows.h"

#include <QMouseEvent>
#include <exception>

#include "editor/brush_popup.h"
#include "editor/colour_dialog.h"
#include "editor/core/tools.h"
#include "editor/editor_canvas.h"
#include "editor/form_editor.h"
#include "editor/gauge_bar.h"
#include "editor/histogram_window.h"

namespace {

void ShowSwatchColour(QLabel* swatch, TColor32 c) {
  QPalette pal = swatch->palette();
  // The alpha byte is forced to 0xFF, so the swatch always shows the colour opaque.
  pal.setColor(QPalette::Window, QColor::fromRgb(c | 0xFF000000u));
  swatch->setPalette(pal);
}

}  // namespace

TEditorToolWindows::TEditorToolWindows(TFormEditor& editor) : QObject(&editor), fEd(editor) {
  // The histogram window: hidden until wanted; its close box only hides it.
  fHistogram = new TFormEditor_Histogram(&fEd);
  // The histogram reads the canvas's picture in place through this pointer.
  fHistogram->aBitmap = &fEd.ImgEditor->Picture();
  // Closing the histogram window only hides it. This keeps the editor's flag and the menu check in
  // step with that.
  fHistogram->OnHiddenByUser = [this] {
    fEd.aEditorHistogramVisible = false;
    fEd.miHistogram->setChecked(false);
  };
  fHistogram->OnFocusCanvas = [this] { fEd.ImgEditor->setFocus(); };
  fEd.miHistogram->setEnabled(true);
  connect(fEd.miHistogram, &QAction::triggered, this, &TEditorToolWindows::miHistogramClick);
  // Every recorded, undone or redone step lets a wanted window recount.
  connect(&fEd, &TFormEditor::HistoryChanged, this, [this] {
    if (fEd.aEditorHistogramVisible) fHistogram->UpdateHistogram();
  });

  fPopup = new TFormBrushes(fEd.gbBrushSize, fEd.gbExposure, &fEd);
  connect(fEd.ImgEditor, &TImgView32::mouseDown, this, &TEditorToolWindows::MouseDown);

  for (auto [panel, gauge] : {std::pair{fEd.pnlBrushSize, fEd.gbBrushSize}, std::pair{fEd.pnlExposure, fEd.gbExposure},
                              std::pair{fEd.pnlHardness, fEd.gbHardness}, std::pair{fEd.pnlTolerance, fEd.gbTolerance}})
    new TValuePanelDriver(panel, gauge);

  // A QLabel has no click signal, so presses on the swatches are caught by this object's
  // eventFilter instead.
  fEd.pnlBrushColor->installEventFilter(this);
  fEd.pnlGroundColor->installEventFilter(this);
}

void TEditorToolWindows::FirstShow() {
  fHistogram->setVisible(fEd.aEditorHistogramVisible);
  fHistogram->UpdateHistogram();
}

void TEditorToolWindows::miHistogramClick() {
  fEd.aEditorHistogramVisible = !fEd.aEditorHistogramVisible;
  fEd.miHistogram->setChecked(fEd.aEditorHistogramVisible);
  fHistogram->setVisible(fEd.aEditorHistogramVisible);
  // Repainting right after showing draws the histogram at once.
  if (fEd.aEditorHistogramVisible) fHistogram->repaint();
}

void TEditorToolWindows::MouseDown(const TLayerMouseEvent& e) {
  // Only a right press opens the pop-up, and never while the pop-up is already open.
  if (e.Button != Qt::RightButton || fPopup->isVisible()) return;
  const int tool = fEd.CurrentTool();
  if (!IsBrushTool(tool) || tool == tlFill) return;
  // The pop-up opens 10 pixels right of and 5 below the press. For example, a press at control
  // (100, 50) places it at the screen point of (110, 55).
  fPopup->Popup(fEd.ImgEditor->mapToGlobal(e.ControlPos.toPoint()) + QPoint(10, 5));
}

bool TEditorToolWindows::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
      (watched == fEd.pnlBrushColor || watched == fEd.pnlGroundColor)) {
    ChooseColour(watched == fEd.pnlBrushColor);
    // Returning true keeps the press from reaching the swatch itself. Any other event passes on
    // untouched.
    return true;
  }
  return false;
}

void TEditorToolWindows::ChooseColour(bool brushSwatch) {
  QLabel* swatch = brushSwatch ? fEd.pnlBrushColor : fEd.pnlGroundColor;
  // The brush swatch starts from the engine's brush colour and the background swatch from the
  // editor's GroundColor.
  const TColor32 current = brushSwatch ? fEd.Session().Engine().Brush.color : fEd.GroundColor;
  try {
    TfrmCreateColor dlg(&fEd);
    // The chooser works with the converted colour value, so the colour is converted going in and
    // converted back coming out.
    dlg.ResultColor = Color32ToWinColor(current);
    dlg.PrepareForShow(false);
    dlg.cbColorsGrnd = &fEd.ColorSet;
    dlg.FirstShow = true;
    // Both swatches open the chooser at the brush swatch's bottom-right corner,
    // moved up when it would reach below the editor.
    QPoint at = fEd.pnlBrushColor->mapToGlobal(QPoint(fEd.pnlBrushColor->width(), fEd.pnlBrushColor->height()));
    const int editorBottom = fEd.mapToGlobal(QPoint(0, fEd.height())).y();
    // For example, a corner at screen y 700, a dialog 300 high and the editor's bottom at 900:
    // 1000 is past 900, so y becomes 600.
    if (at.y() + dlg.height() > editorBottom) at.setY(editorBottom - dlg.height());
    dlg.move(at);
    // Cancel leaves both the swatch and the colour unchanged.
    if (dlg.exec() != QDialog::Accepted) return;
    const TColor32 chosen = WinColorToColor32(dlg.ResultColor);
    ShowSwatchColour(swatch, chosen);
    if (brushSwatch)
      fEd.Session().Engine().Brush.color = chosen;
    else
      fEd.GroundColor = chosen;
  } catch (const std::exception&) {
    // The swatches keep their colours.
  }
}
