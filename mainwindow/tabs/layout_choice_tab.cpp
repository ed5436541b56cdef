#include "mainwindow/tabs/layout_choice_tab.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QRadioButton>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/tab_page.h"
#include "mainwindow/widgets/app_art.h"

namespace {
QDoubleSpinBox* FrameSizeEdit(double value, QWidget* parent) {
  auto* e = new QDoubleSpinBox(parent);
  e->setRange(0, 500);
  e->setSingleStep(0.5);
  e->setDecimals(1);
  e->setValue(value);
  e->setSuffix(QStringLiteral(" мм"));
  e->setMinimumWidth(90);
  return e;
}

QLabel* Bold(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}
}  // namespace

TLayoutChoiceTab::TLayoutChoiceTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx) { BuildPage(); }

void TLayoutChoiceTab::BuildPage() {
  Page = SplitPage(QStringLiteral("TabSheet4"), spl2_Main);

  QVBoxLayout* leftCol = nullptr;
  pnl2_Left = Column(spl2_Main, leftCol);
  pnl2_Left->setObjectName(QStringLiteral("pnl2_Left"));
  leftCol->addWidget(MakeCaptionPanel(QStringLiteral("Параметры листа"), pnl2_Left));
  auto* body = new QVBoxLayout;
  body->setSpacing(10);

  auto* paperBox = new QGroupBox(QStringLiteral(" Формат бумаги "), pnl2_Left);
  auto* paperLay = new QVBoxLayout(paperBox);
  cbPaperSize = new QComboBox(paperBox);
  cbPaperSize->setObjectName(QStringLiteral("cbPaperSize"));
  paperLay->addWidget(cbPaperSize);
  body->addWidget(paperBox);

  RGOrientation = new QGroupBox(QStringLiteral(" Ориентация "), pnl2_Left);
  RGOrientation->setObjectName(QStringLiteral("RGOrientation"));
  RGOrientationButtons = new QButtonGroup(this);
  auto* orientLay = new QHBoxLayout(RGOrientation);
  auto* portrait = new QRadioButton(QStringLiteral("Книжная"), RGOrientation);
  auto* landscape = new QRadioButton(QStringLiteral("Альбомная"), RGOrientation);
  RGOrientationButtons->addButton(portrait, 0);
  RGOrientationButtons->addButton(landscape, 1);
  landscape->setChecked(true);
  orientLay->addWidget(portrait);
  orientLay->addWidget(landscape);
  orientLay->addStretch(1);
  body->addWidget(RGOrientation);

  gbFrameSizes = new QGroupBox(QStringLiteral(" Размеры рамок "), pnl2_Left);
  auto* sizes = new QGridLayout(gbFrameSizes);
  seFW0 = FrameSizeEdit(25, gbFrameSizes);
  seFH0 = FrameSizeEdit(35, gbFrameSizes);
  seFW1 = FrameSizeEdit(25, gbFrameSizes);
  seFH1 = FrameSizeEdit(35, gbFrameSizes);
  seFWOneForAll = FrameSizeEdit(25, gbFrameSizes);
  seFHOneForAll = FrameSizeEdit(35, gbFrameSizes);
  sizes->addWidget(new QLabel(QStringLiteral("ширина"), gbFrameSizes), 0, 1, Qt::AlignHCenter);
  sizes->addWidget(new QLabel(QStringLiteral("высота"), gbFrameSizes), 0, 2, Qt::AlignHCenter);
  sizes->addWidget(new QLabel(QStringLiteral("Педагоги:"), gbFrameSizes), 1, 0);
  sizes->addWidget(seFW0, 1, 1);
  sizes->addWidget(seFH0, 1, 2);
  sizes->addWidget(new QLabel(QStringLiteral("Ученики:"), gbFrameSizes), 2, 0);
  sizes->addWidget(seFW1, 2, 1);
  sizes->addWidget(seFH1, 2, 2);
  sizes->addWidget(new QLabel(QStringLiteral("Одна для всех:"), gbFrameSizes), 3, 0);
  sizes->addWidget(seFWOneForAll, 3, 1);
  sizes->addWidget(seFHOneForAll, 3, 2);
  body->addWidget(gbFrameSizes);

  gbDefaultFrames = new QGroupBox(QStringLiteral(" Рамки по умолчанию "), pnl2_Left);
  auto* frames = new QFormLayout(gbDefaultFrames);
  auto frameCombo = [this](const QString& name) {
    auto* c = new QComboBox(gbDefaultFrames);
    c->setObjectName(name);
    c->setIconSize(QSize(FrameIconSize, FrameIconSize));
    c->setMinimumWidth(160);
    return c;
  };
  cbFrames0 = frameCombo(QStringLiteral("cbFrames0"));
  cbFrames1 = frameCombo(QStringLiteral("cbFrames1"));
  cbFramesOneForAll = frameCombo(QStringLiteral("cbFramesOneForAll"));
  frames->addRow(QStringLiteral("Педагоги:"), cbFrames0);
  frames->addRow(QStringLiteral("Ученики:"), cbFrames1);
  frames->addRow(QStringLiteral("Одна для всех:"), cbFramesOneForAll);
  body->addWidget(gbDefaultFrames);

  auto* maketBox = new QGroupBox(QStringLiteral(" Макет "), pnl2_Left);
  auto* maket = new QVBoxLayout(maketBox);
  lblActiveMaketName = Bold(QString(), maketBox);
  lblActiveMaketName->setObjectName(QStringLiteral("lblActiveMaketName"));
  lblActiveMaketFile = new TPathLabel(maketBox);
  lblActiveMaketFile->setObjectName(QStringLiteral("lblActiveMaketFile"));
  btnChooseMaket = new QPushButton(QStringLiteral("Выбрать макет"), maketBox);
  btnChooseMaket->setIcon(AppIcon(TAppIcon::TabLayoutChoice));
  maket->addWidget(lblActiveMaketName);
  maket->addWidget(lblActiveMaketFile);
  maket->addWidget(btnChooseMaket);
  body->addWidget(maketBox);
  body->addStretch(1);
  leftCol->addWidget(Padded(body, pnl2_Left), 1);

  QVBoxLayout* rightCol = nullptr;
  pnl2_Right = Column(spl2_Main, rightCol);
  pnl2_Right->setObjectName(QStringLiteral("pnl2_Right"));
  pnlcaption_2 = MakeCaptionPanel(QStringLiteral("Вид макета"), pnl2_Right);
  rightCol->addWidget(pnlcaption_2);
  IPreMaket = ShrinkingView(QStringLiteral("IPreMaket"), QColor(0xE4, 0xE8, 0xED), pnl2_Right);
  rightCol->addWidget(IPreMaket, 1);
  spl2_Main->setStretchFactor(0, 0);
  spl2_Main->setStretchFactor(1, 1);
  spl2_Main->setSizes({340, 800});
  // The page preview follows the size of its panel.
  IPreMaket->installEventFilter(this);

  // The paper, orientation, frame sizes, default frames and the template are
  // changed by the layout-choice handlers; until they are wired the controls
  // only show the project's values.
  for (QWidget* w : std::initializer_list<QWidget*>{cbPaperSize, RGOrientation, gbFrameSizes, gbDefaultFrames, btnChooseMaket})
    w->setEnabled(false);
}

bool TLayoutChoiceTab::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize && watched == IPreMaket && CurrentProject && IPreMaket->isVisible())
    fCtx.Shell.RunCommand([this] { PreDrawMaket(); });
  return QObject::eventFilter(watched, e);
}

void TLayoutChoiceTab::FillPaperList() {
  const QSignalBlocker block(cbPaperSize);
  cbPaperSize->clear();
  for (int i = 0; i < PaperCount; ++i)
    cbPaperSize->addItem(PaperNames[size_t(i)] + QStringLiteral(" (") + QString::number(PaperSizes[size_t(i)].Width) +
                         QStringLiteral(" x ") + QString::number(PaperSizes[size_t(i)].Height) + u')');
  cbPaperSize->setCurrentIndex(7);
}

void TLayoutChoiceTab::ShowFrameSizes() {
  if (!CurrentProject) return;
  const TalbProject& p = *CurrentProject;
  TFlagGuard updating(fCtx.LayoutTabUpdating);
  const QSignalBlocker b1(seFW0), b2(seFH0), b3(seFW1), b4(seFH1), b5(seFWOneForAll), b6(seFHOneForAll);
  seFW0->setValue(p.FrameWidth0());
  seFH0->setValue(p.FrameHeight0());
  seFW1->setValue(p.FrameWidth1());
  seFH1->setValue(p.FrameHeight1());
  seFWOneForAll->setValue(p.FrameWidth_O2A());
  seFHOneForAll->setValue(p.FrameHeight_O2A());
}

TLayoutChoiceTab::TFrameSizes TLayoutChoiceTab::FrameSizes() const {
  return {seFW0->value(), seFH0->value(), seFW1->value(), seFH1->value()};
}

void TLayoutChoiceTab::ResetFrameChoice() {
  for (QComboBox* c : {cbFrames0, cbFrames1, cbFramesOneForAll})
    if (c->count() > 0) {
      const QSignalBlocker block(c);
      c->setCurrentIndex(0);
    }
  fCtx.Catalogue.DefFrameIndex0 = fCtx.Catalogue.DefFrameIndex1 = fCtx.Catalogue.DefFrameIndexO2A = 0;
}

void TLayoutChoiceTab::Refresh() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  {
    TFlagGuard updating(fCtx.LayoutTabUpdating);
    try {
      lblActiveMaketName->setText(prj.Maket().Name);
      lblActiveMaketFile->SetPath(prj.FileMaket());
      const QSignalBlocker b1(cbPaperSize), b2(RGOrientationButtons);
      cbPaperSize->setCurrentIndex(prj.PaperSize());
      if (QAbstractButton* b = RGOrientationButtons->button(static_cast<int>(prj.PaperOrientation())))
        b->setChecked(true);
      ShowFrameSizes();
    } catch (...) {
      // A control that cannot show its value keeps its old one.
    }
  }
  const TFrameCatalogue& cat = fCtx.Catalogue;
  const QSignalBlocker c0(cbFrames0), c1(cbFrames1), c2(cbFramesOneForAll);
  cbFrames0->setCurrentIndex(cat.DefFrameIndex0);
  cbFrames1->setCurrentIndex(cat.DefFrameIndex1);
  cbFramesOneForAll->setCurrentIndex(cat.DefFrameIndexO2A);
  fCtx.PrevFrameIndex0 = cat.DefFrameIndex0;
  fCtx.PrevFrameIndex1 = cat.DefFrameIndex1;
  PreDrawMaket();
}

void TLayoutChoiceTab::LeaveLayoutChoiceTab() {
  // The crops of persons whose default frame was changed on the tab are
  // refitted here by the layout-choice handlers.
  fCtx.PrevFrameIndex0 = fCtx.Catalogue.DefFrameIndex0;
  fCtx.PrevFrameIndex1 = fCtx.Catalogue.DefFrameIndex1;
}

void TLayoutChoiceTab::PreDrawMaket() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  pnlcaption_2->setText(QStringLiteral("Вид макета ") + prj.FileMaket() + QStringLiteral(" (макет назначен проекту)"));
  try {
    // The page's aspect by its paper and orientation.
    const TPaperSize paper = PaperSizes[size_t(qBound(0, prj.PaperSize(), PaperCount - 1))];
    double r = double(paper.Width) / paper.Height;
    if (prj.PaperOrientation() == TPaperOrientation::poLandScape) r = 1.0 / r;
    // The preview's client area less 4 pixels; a tab never shown yet has no
    // real size, so the usual size of the area stands in until it is shown.
    QSize area = IPreMaket->size();
    if (!IPreMaket->isVisible()) area = area.expandedTo(QSize(800, 560));
    const int W = area.width() - 4, H = area.height() - 4;
    if (W > 0 && H > 0) {
      const int w = double(W) / H >= r ? Trunc(H * r) : W;
      const int h = double(W) / H >= r ? H : Trunc(W / r);
      TAlboMaket& maket = prj.Maket();
      maket.SetSize(w, h);
      IPreMaket->Bitmap.SetSize(w, h);
      FrameCountsArr counts{};
      for (int level = 0; level < 5; ++level) counts[size_t(level)] = prj.CountInLevel(level);
      maket.MakeIconWithPeople(maket.FrameSizes, counts, IPreMaket->Bitmap, fCtx.bmpLFramedPeople[0],
                               fCtx.bmpLFramedPeople[1], fCtx.bmpLFramedPeople[2], false, true);
    }
  } catch (...) {
    // The preview stays as far as it was drawn; the positions are given all the same.
  }
  prj.DefineAutoCoords();
  prj.O2A_Index = prj.Maket().O2A_Number();
  IPreMaket->Changed();
}
