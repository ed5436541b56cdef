/*
 * Assembles the layout tab from its canvas, layer list, property panels and page compositor, and
 * passes the window's calls on to them. The constructor builds the page and installs the colour
 * picker and the colour-correction dialog as replaceable callbacks. On entering the tab,
 * AutoPlaceOnLayoutTab decides whether to offer automatic placement before the page is composed
 * again. A pending template change opens the options dialog. Otherwise deleted or exchanged
 * photos, a deleted photo layer, or persons without coordinates lead to a yes/no question.
 * Placement takes the frame sizes from the layout-choice tab.
 */
#include "mainwindow/tabs/layout_tab.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QScrollArea>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/page/page_routines.h"
#include "core/settings/appconsts.h"
#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layer_props_panel.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout/page_compositor.h"
#include "mainwindow/tabs/framing/frame_color_dialog.h"
#include "mainwindow/tabs/layout/text_props_panel.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/tab_page.h"

namespace {

// Whether the queue holds photos deleted or exchanged, which the tab offers
// to place anew by the template.
bool PhotosRearranged(const TChangeEventsList& queue) {
  for (int i = 0; i < queue.Count(); ++i) {
    const TChangeEvent* ev = queue.GetEvent(i);
    // One deleted or exchanged photo event is enough; events of other groups or states are
    // ignored.
    if (ev->Group == ggPhoto && (ev->State == csDelete || ev->State == csExchange)) return true;
  }
  return false;
}

}  // namespace

TLayoutTab::TLayoutTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx), fWindow(window) {
  BuildPage();
  // An invalid colour returned by the standard dialog is what callers take as a cancel.
  PickColor = [this](const QColor& start) {
    return QColorDialog::getColor(start, fWindow, QStringLiteral("Цвет"));
  };
  // The colour-correction dialog of the frames serves graphics and the
  // background alike.
  ChooseCorrections = [this](const TBitmap32& picture, TColorCorrection& values) {
    TFormFrmColor dlg(fWindow);
    dlg.setWindowTitle(QStringLiteral("Коррекция цвета"));
    // If the dialog refuses the picture, the call counts as a cancel and the caller's values are
    // left untouched.
    if (!dlg.SetPicture(picture)) return false;
    dlg.SetCorrections(values.R, values.G, values.B, values.Bright);
    if (fCtx.Shell.RunModal(&dlg) != QDialog::Accepted) return false;
    // The values are written back only after OK, so cancelling keeps the caller's correction as it
    // was.
    values = TColorCorrection{dlg.GaugeBarR->value(), dlg.GaugeBarG->value(), dlg.GaugeBarB->value(),
                              dlg.GaugeBarBright->value()};
    return true;
  };
}

// The compositor is the only part deleted here; the canvas and the panels are built with a widget
// passed as parent.
TLayoutTab::~TLayoutTab() { delete Compositor; }

void TLayoutTab::BuildPage() {
  QSplitter* split = nullptr;
  Page = SplitPage(QStringLiteral("TabSheet5"), split);

  // The left panel: the layer list above the layer's properties.
  QVBoxLayout* leftCol = nullptr;
  pnl4_Left = Column(split, leftCol);
  pnl4_Left->setObjectName(QStringLiteral("pnl4_Left"));
  // The canvas first: the panels show where its selected layer is.
  Canvas = new TLayoutCanvas(fCtx, *this, split);
  split->addWidget(Canvas->Panel);
  Layers = new TLayerListPanel(fCtx, *this, pnl4_Left);
  Props = new TLayerPropsPanel(fCtx, *this, pnl4_Left);
  auto* leftSplit = new QSplitter(Qt::Vertical, pnl4_Left);
  leftSplit->addWidget(Layers->Panel);
  leftSplit->addWidget(Props->Panel);
  leftSplit->setStretchFactor(0, 1);
  leftSplit->setStretchFactor(1, 1);
  leftCol->addWidget(leftSplit);

  // The left column keeps its width on resize and the canvas takes all the growth, starting from a
  // 300 : 900 split.
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({300, 900});

  Compositor = new TPageCompositor(fCtx, *this);

  // These aliases point at widgets owned by the parts, so they exist only after the parts are
  // built above.
  ivCanvas = Canvas->ivCanvas;
  lb5Files = Layers->lb5Files;
  sb5MoveUp = Layers->sb5MoveUp;
  sb5MoveDown = Layers->sb5MoveDown;
  sb5_DrawSight = Canvas->sb5_DrawSight;
  sb5_DrawSlices = Canvas->sb5_DrawSlices;
  sb5Grid = Canvas->SB5Grid;
  SBGridValue = Canvas->SBGridValue;
  M5Scribe = Props->FontPage->M5Scribe;

  connect(Canvas->SB5ReplaceFrames, &QToolButton::clicked, this,
          [this] { fCtx.Shell.RunCommand([this] { SB5ReplaceFramesClick(); }); });
}

void TLayoutTab::ApplyCanvasSettings() {
  sb5_DrawSight->setChecked(DrawSight);
  sb5_DrawSlices->setChecked(DrawSlices);
  // The grid always starts off whatever the settings say; its step is parsed from the button's
  // text, and text that is not a number gives 0.
  Canvas->SetGridOn(false);
  Canvas->Grid = SBGridValue->text().toInt();
}

void TLayoutTab::ClearView() {
  Canvas->ClearLayers();
  ivCanvas->Bitmap.Delete();
  ivCanvas->Changed();
  Layers->ClearEntries();
  for (QToolButton* b : {sb5MoveUp, sb5MoveDown}) b->setEnabled(false);
  // Forgets any rearrangement noted by earlier silent draws, so a new project is not asked about
  // it.
  fPhotosRearranged = false;
}

void TLayoutTab::SetResamplerCode(int code) {
  // The canvas bitmap and every page layer get the same resampler, and each layer is marked
  // changed so it redraws.
  SetResampler(ivCanvas->Bitmap, code);
  for (int k = 0; k < Canvas->PageLayerCount(); ++k) {
    TBitmapLayer* layer = Canvas->PageLayer(k);
    SetResampler(layer->Bitmap, code);
    layer->Changed();
  }
  ivCanvas->Changed();
}

TBitmap32 TLayoutTab::FlattenedPage() const { return FlateLayers(*ivCanvas); }

bool TLayoutTab::MakeEditView(bool fullRepaint, bool silentMode) {
  return Compositor->MakeEditView(fullRepaint, silentMode);
}

bool TLayoutTab::DrawQueuedSilently() {
  // The flag is set here and cleared only on entering the tab or clearing the view, so a
  // rearrangement seen by any silent draw survives until the question is asked.
  if (CurrentProject && PhotosRearranged(CurrentProject->ChangesList())) fPhotosRearranged = true;
  return MakeEditView(true, true);
}

void TLayoutTab::Refresh() {
  if (!CurrentProject) return;
  // The page is painted before any modal question below.
  Page->repaint();
  AutoPlaceOnLayoutTab();
}

void TLayoutTab::AutoPlaceOnLayoutTab() {
  TalbProject& prj = *CurrentProject;
  const TLayoutChoiceTab::TFrameSizes sizes = fCtx.LayoutChoice->FrameSizes();
  // After a template change the options dialog replaces the yes/no question; cancelling it leaves
  // all positions as they were.
  if (fCtx.AutoPlacePending) {
    TFormAutoCoords dlg(fWindow);
    dlg.lblCaption->setText(QStringLiteral("Была выбрана другая схема расположения виньеток."));
    if (fCtx.Shell.RunModal(&dlg) == QDialog::Accepted)
      prj.AssignAutoCoords(sizes.w0, sizes.h0, sizes.w1, sizes.h1, dlg.cbxResetSize->isChecked(),
                           dlg.cbxResetAngle->isChecked());
  } else {
    // A rearrangement remembered from a silent draw or one still queued turns the question on; the
    // remembered flag is spent either way.
    if (fPhotosRearranged || PhotosRearranged(prj.ChangesList())) fCtx.AutoPlacePending = true;
    fPhotosRearranged = false;
    const bool ask = fCtx.AutoPlacePending || fCtx.PhotoLayerDeleted || prj.HaveUncoord();
    fCtx.AutoPlacePending = ask;
    if (ask &&
        Ui().MessageBox(QStringLiteral("Количество или порядок фотографий были изменены.\r\rПроизвести автоматическое "
                                       "размещение фотографий согласно макета?"),
                        QStringLiteral("Авторазмещение"), mbYes | mbNo, TMsgIcon::Question, mbYes) == mbYes) {
      fCtx.LayoutChoice->PreDrawMaket();
      prj.AssignAutoCoords(sizes.w0, sizes.h0, sizes.w1, sizes.h1, false, false);
      // Cleared only on Yes, so a declined deleted-layer question comes back on the next entry.
      fCtx.PhotoLayerDeleted = false;
    }
  }
  MakeEditView(true, false);
  // Cleared after every entry, whether placement was done, declined or cancelled.
  fCtx.AutoPlacePending = false;
  // An empty or out-of-range selection falls back to the last entry; with an empty list that is
  // row -1.
  if (lb5Files->currentRow() < 0 || lb5Files->currentRow() >= lb5Files->count()) SelectEntry(lb5Files->count() - 1);
  // Called explicitly because SelectEntry runs no handler, and the panels must follow the chosen
  // entry.
  lb5FilesClick();
  SBGridValue->setVisible(sb5Grid->isChecked());
}

void TLayoutTab::SB5ReplaceFramesClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  TFormAutoCoords dlg(fWindow);
  if (fCtx.Shell.RunModal(&dlg) != QDialog::Accepted) return;
  // The template preview is redrawn before the frame sizes are read and the positions assigned.
  fCtx.LayoutChoice->PreDrawMaket();
  const TLayoutChoiceTab::TFrameSizes sizes = fCtx.LayoutChoice->FrameSizes();
  prj->AssignAutoCoords(sizes.w0, sizes.h0, sizes.w1, sizes.h1, dlg.cbxResetSize->isChecked(),
                        dlg.cbxResetAngle->isChecked());
  MakeEditView(true, false);
}

void TLayoutTab::lb5FilesClick() { Layers->lb5FilesClick(); }

void TLayoutTab::FillFontPanel() { Props->FillFontPanel(); }

void TLayoutTab::SelectEntry(int row) { Layers->SelectEntry(row); }

int TLayoutTab::ChosenLayer() const {
  const TalbProject* prj = CurrentProject;
  const int k = lb5Files->currentRow();
  // Row 0 is the background, so row k stands for project layer k-1; for example, row 3 gives layer
  // 2 if it is a graphic, text or photo layer.
  if (!prj || k < 1 || k > Canvas->PageLayerCount()) return -1;
  const int layer = k - 1;
  if (!prj->isGraphLayer(layer) && !prj->isTextLayer(layer) && !prj->isPhotoLayer(layer)) return -1;
  return layer;
}

void TLayoutTab::ZoomInc() { Canvas->ZoomInc(); }

void TLayoutTab::ZoomDec() { Canvas->ZoomDec(); }

void TLayoutTab::SetCanvasScrollMode(bool on) { Canvas->SetEditorScrollMode(on); }
