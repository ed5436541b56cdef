#include "mainwindow/tabs/layout_tab.h"

#include <QHBoxLayout>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/auto_coords_dialog.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout_choice_tab.h"
#include "mainwindow/tabs/tab_page.h"
#include "mainwindow/widgets/app_art.h"

TLayoutTab::TLayoutTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx), fWindow(window) {
  BuildPage();
}

void TLayoutTab::BuildPage() {
  QSplitter* split = nullptr;
  Page = SplitPage(QStringLiteral("TabSheet5"), split);

  QVBoxLayout* canvasCol = nullptr;
  QWidget* canvasPanel = Column(split, canvasCol);
  auto* tools = new QHBoxLayout;
  tools->setContentsMargins(4, 2, 4, 2);
  auto toggle = [canvasPanel](const QString& text, const QString& tip) {
    auto* b = new QToolButton(canvasPanel);
    b->setText(text);
    b->setToolTip(tip);
    b->setCheckable(true);
    b->setMinimumWidth(70);
    return b;
  };
  sb5_DrawSight = toggle(QStringLiteral("Прицел"), QStringLiteral("Показывать прицел"));
  sb5_DrawSlices = toggle(QStringLiteral("Границы"), QStringLiteral("Показывать продолжения границ выбранного слоя"));
  sb5Grid = toggle(QStringLiteral("Сетка"), QStringLiteral("Привязка к сетке"));
  SBGridValue = new QToolButton(canvasPanel);
  SBGridValue->setText(QStringLiteral("100"));
  SBGridValue->setToolTip(QStringLiteral("Шаг сетки"));
  SBGridValue->setAutoRaise(true);
  SBGridValue->setVisible(false);
  for (QToolButton* b : {sb5_DrawSight, sb5_DrawSlices, sb5Grid, SBGridValue}) tools->addWidget(b);
  tools->addStretch(1);
  canvasCol->addLayout(tools);
  ivCanvas = ShrinkingView(QStringLiteral("ivCanvas"), QColor(0x9A, 0xA3, 0xAE), canvasPanel);
  ivCanvas->setFocusPolicy(Qt::StrongFocus);
  canvasCol->addWidget(ivCanvas, 1);
  connect(sb5_DrawSight, &QToolButton::toggled, this, [](bool on) { DrawSight = on; });
  connect(sb5_DrawSlices, &QToolButton::toggled, this, [](bool on) { DrawSlices = on; });

  QVBoxLayout* rightCol = nullptr;
  QWidget* right = Column(split, rightCol);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Слои"), right));
  lb5Files = new QListWidget(right);
  lb5Files->setObjectName(QStringLiteral("lb5Files"));
  lb5Files->setIconSize(QSize(IconSmallSize, IconSmallSize));
  rightCol->addWidget(lb5Files, 2);
  auto* layerButtons = new QHBoxLayout;
  layerButtons->setContentsMargins(4, 2, 4, 2);
  sb5MoveUp = MakeListButton(fCtx, int(TAppIcon::MoveUp), QStringLiteral("Переместить слой выше"), nullptr, right);
  sb5MoveDown = MakeListButton(fCtx, int(TAppIcon::MoveDown), QStringLiteral("Переместить слой ниже"), nullptr, right);
  layerButtons->addWidget(sb5MoveUp);
  layerButtons->addWidget(sb5MoveDown);
  layerButtons->addStretch(1);
  rightCol->addLayout(layerButtons);
  rightCol->addWidget(MakeCaptionPanel(QStringLiteral("Текст"), right));
  M5Scribe = new QPlainTextEdit(right);
  M5Scribe->setObjectName(QStringLiteral("M5Scribe"));
  M5Scribe->setEnabled(false);  // enabled for a chosen text layer by the layer list
  rightCol->addWidget(M5Scribe, 1);

  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  split->setSizes({900, 260});
}

void TLayoutTab::ApplyCanvasSettings() {
  sb5_DrawSight->setChecked(DrawSight);
  sb5_DrawSlices->setChecked(DrawSlices);
  sb5Grid->setChecked(false);
  SBGridValue->setVisible(false);
  Grid = SBGridValue->text().toInt();
}

void TLayoutTab::ClearView() {
  ivCanvas->Bitmap.Delete();
  ivCanvas->ClearLayers();
  ivCanvas->Changed();
  lb5Files->clear();
  lb5Files->setCurrentRow(-1);
  for (QToolButton* b : {sb5MoveUp, sb5MoveDown}) b->setEnabled(false);
}

void TLayoutTab::SetResamplerCode(int code) { ivCanvas->Bitmap.Resampler = ResamplerFromCode(code); }

TBitmap32 TLayoutTab::FlattenedPage() const { return FlattenView(*ivCanvas); }

void TLayoutTab::Refresh() {
  if (!CurrentProject) return;
  Page->repaint();
  AutoPlaceOnLayoutTab();
}

void TLayoutTab::AutoPlaceOnLayoutTab() {
  TalbProject& prj = *CurrentProject;
  const TLayoutChoiceTab::TFrameSizes sizes = fCtx.LayoutChoice->FrameSizes();
  if (fCtx.AutoPlacePending) {
    TFormAutoCoords dlg(fWindow);
    dlg.lblCaption->setText(QStringLiteral("Была выбрана другая схема расположения виньеток."));
    if (fCtx.Shell.RunModal(&dlg) == QDialog::Accepted)
      prj.AssignAutoCoords(sizes.w0, sizes.h0, sizes.w1, sizes.h1, dlg.cbxResetSize->isChecked(),
                           dlg.cbxResetAngle->isChecked());
  } else {
    const TChangeEventsList& queue = prj.ChangesList();
    for (int i = 0; i < queue.Count(); ++i) {
      const TChangeEvent* ev = queue.GetEvent(i);
      if (ev->Group == ggPhoto && (ev->State == csDelete || ev->State == csExchange)) fCtx.AutoPlacePending = true;
    }
    const bool ask = fCtx.AutoPlacePending || fCtx.PhotoLayerDeleted || prj.HaveUncoord();
    fCtx.AutoPlacePending = ask;
    if (ask &&
        Ui().MessageBox(QStringLiteral("Количество или порядок фотографий были изменены.\r\rПроизвести автоматическое "
                                       "размещение фотографий согласно макета?"),
                        QStringLiteral("Авторазмещение"), mbYes | mbNo, TMsgIcon::Question, mbYes) == mbYes) {
      fCtx.LayoutChoice->PreDrawMaket();
      prj.AssignAutoCoords(sizes.w0, sizes.h0, sizes.w1, sizes.h1, false, false);
      fCtx.PhotoLayerDeleted = false;
    }
  }
  MakeEditView(true, false);
  fCtx.AutoPlacePending = false;
  if (lb5Files->currentRow() < 0 || lb5Files->currentRow() >= lb5Files->count())
    lb5Files->setCurrentRow(lb5Files->count() - 1);
  lb5FilesClick();
  FillFontPanel();
  SBGridValue->setVisible(sb5Grid->isChecked());
}

bool TLayoutTab::MakeEditView(bool, bool) {
  // The page compositor plugs in here; without it no page can be built.
  return false;
}

void TLayoutTab::lb5FilesClick() {
  // The layer list's selection shows the chosen layer's panels here.
}

void TLayoutTab::FillFontPanel() {
  // The text-layer properties plug in here.
}

void TLayoutTab::ZoomInc() {
  // The canvas's zoom comes with the canvas.
}

void TLayoutTab::ZoomDec() {}

void TLayoutTab::SetCanvasScrollMode(bool on) {
  Editor_ScrollMode = on;
  ivCanvas->setCursor(on ? Qt::OpenHandCursor : Qt::ArrowCursor);
}
