/*
 * Builds the page where the sheet's paper and orientation, the frame sizes of teachers, pupils and
 * the one-for-all vignette, the default frames and the template are chosen, and keeps it in step
 * with the current project. User edits run through the shell's RunCommand into handlers that write
 * the project and its template. PreDrawMaket then redraws the preview and lets the project take
 * the template's places. The LayoutTabUpdating and ControlsUpdating flags and signal blockers keep
 * the program's own writes to the controls from re-entering the handlers. Default-frame changes
 * are remembered while on the page, and LeaveLayoutChoiceTab refits crops once against the frames
 * that Refresh recorded on entry.
 */
#include "mainwindow/tabs/layout_choice_tab.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QLocale>
#include <QRadioButton>
#include <QScopeGuard>
#include <exception>
#include <utility>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/textcodec.h"
#include "core/document/project.h"
#include "core/settings/appconsts.h"
#include "mainwindow/frame_refit.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/maket_chooser.h"
#include "mainwindow/tabs/maket_pars_dialog.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/app_art.h"

namespace {

// A vignette is 4 wide by 5 high.
constexpr double kVignetteAspect = 0.8;

// Frame sizes in millimetres: stepped by half a millimetre, never typed.
TDovelFloatSpinEdit* FrameSizeEdit(const QString& name, double value, QWidget* parent) {
  // Ranges from 0 to 500 mm in half-millimetre steps. The editor is disabled, so values come only
  // from stepping or from the program.
  auto* e = new TDovelFloatSpinEdit(parent);
  e->setObjectName(name);
  e->SetMinValue(0);
  e->SetMaxValue(500);
  e->SetIncrement(0.5);
  e->SetEditorEnabled(false);
  e->SetValue(value);
  e->setMinimumWidth(90);
  return e;
}

// A label with the parent's font made bold. It names the active template.
QLabel* Bold(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Where the template puts each person, and which person is the one-for-all
// vignette: the arrangement of the page the template gives.
struct TArrangement {
  // One (autoX, autoY) pair per person, in list order. The defaulted == compares every pair and
  // the one-for-all index, so a moved person, a different count or another one-for-all choice all
  // count as a new arrangement.
  std::vector<std::pair<double, double>> places;
  int oneForAll = -1;
  bool operator==(const TArrangement&) const = default;
};

TArrangement ArrangementOf(const TalbProject& prj) {
  TArrangement a;
  for (int i = 0; i < prj.FileList().Count(); ++i) {
    const TalbPerson* p = prj.FileList().Get(i);
    a.places.emplace_back(p->autoX, p->autoY);
  }
  a.oneForAll = prj.O2A_Index;
  return a;
}

// "%0.2f" in the interface's number format.
QString Mm(double v) {
  // Uses the default locale without group separators, so 1234.5 gives "1234.50" with a point or
  // "1234,50" with a comma, depending on the locale.
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l.toString(v, 'f', 2);
}

}  // namespace

// sizes holds width/height pairs for teachers (0,1), pupils (2,3) and the one-for-all vignette
// (4,5). Lines end in "\r". A paper index outside the table gives an empty paper name, and any
// orientation other than landscape reads as portrait.
QString MaketParsText(int paperIndex, TPaperOrientation orientation, const std::array<double, 6>& sizes) {
  const QString paper = paperIndex >= 0 && paperIndex < PaperCount ? PaperNames[size_t(paperIndex)] : QString();
  const QString turn = orientation == TPaperOrientation::poLandScape ? QStringLiteral(" (Альбомная)")
                                                                     : QStringLiteral(" (Книжная)");
  auto line = [&](const QString& what, int i) {
    return what + Mm(sizes[size_t(i)]) + QStringLiteral(" x ") + Mm(sizes[size_t(i) + 1]) + QStringLiteral("\r");
  };
  return QStringLiteral("Размер листа: ") + paper + turn + QStringLiteral("\r") +
         line(QStringLiteral("Размер рамки педагога: "), 0) + line(QStringLiteral("Размер рамки ученика: "), 2) +
         line(QStringLiteral("Размер рамки \"Одна для всех\": "), 4);
}

TLayoutChoiceTab::TLayoutChoiceTab(TMainContext& ctx, QWidget* window) : QObject(window), fCtx(ctx) {
  BuildPage();
  Connect();
}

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
  // Landscape is the choice shown before a project is loaded.
  landscape->setChecked(true);
  orientLay->addWidget(portrait);
  orientLay->addWidget(landscape);
  orientLay->addStretch(1);
  body->addWidget(RGOrientation);

  gbFrameSizes = new QGroupBox(QStringLiteral(" Размеры рамок "), pnl2_Left);
  auto* sizes = new QGridLayout(gbFrameSizes);
  seFW0 = FrameSizeEdit(QStringLiteral("seFW0"), 25, gbFrameSizes);
  seFH0 = FrameSizeEdit(QStringLiteral("seFH0"), 35, gbFrameSizes);
  seFW1 = FrameSizeEdit(QStringLiteral("seFW1"), 25, gbFrameSizes);
  seFH1 = FrameSizeEdit(QStringLiteral("seFH1"), 35, gbFrameSizes);
  seFWOneForAll = FrameSizeEdit(QStringLiteral("seFWOneForAll"), 25, gbFrameSizes);
  seFHOneForAll = FrameSizeEdit(QStringLiteral("seFHOneForAll"), 35, gbFrameSizes);
  sizes->addWidget(new QLabel(QStringLiteral("ширина, мм"), gbFrameSizes), 0, 1, Qt::AlignHCenter);
  sizes->addWidget(new QLabel(QStringLiteral("высота, мм"), gbFrameSizes), 0, 2, Qt::AlignHCenter);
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
  btnChooseMaket->setObjectName(QStringLiteral("btnChooseMaket"));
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
  // On resize, the left column keeps its width and the preview takes the rest.
  spl2_Main->setStretchFactor(0, 0);
  spl2_Main->setStretchFactor(1, 1);
  spl2_Main->setSizes({340, 800});
  // The page preview follows the size of its panel.
  IPreMaket->installEventFilter(this);
}

void TLayoutChoiceTab::Connect() {
  // The boxes answer the user only, the radio group a change of its choice
  // (the program sets both with their signals blocked); the frame-size edits
  // answer every change of their text, which the guards silence while the
  // program writes them.
  auto command = [this](auto handler) { return [this, handler] { fCtx.Shell.RunCommand(handler); }; };
  connect(cbPaperSize, &QComboBox::activated, this, command([this] { cbPaperSizeChange(); }));
  // A click on the orientation already chosen changes nothing.
  connect(RGOrientationButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) fCtx.Shell.RunCommand([this] { cbPaperSizeChange(); });
  });
  connect(cbFrames0, &QComboBox::activated, this, command([this] { cbFrames0Change(); }));
  connect(cbFrames1, &QComboBox::activated, this, command([this] { cbFrames1Change(); }));
  connect(cbFramesOneForAll, &QComboBox::activated, this, command([this] { cbFramesOneForAllChange(); }));
  connect(btnChooseMaket, &QPushButton::clicked, this, command([this] { btnChooseMaketClick(); }));
  // Width and height of one level share a handler, and the edit that fired is passed on so the
  // handler knows which of the two was typed.
  for (TDovelFloatSpinEdit* e : {seFW0, seFH0})
    connect(e, &TDovelFloatSpinEdit::textChanged, this, command([this, e] { seFW0Change(e); }));
  for (TDovelFloatSpinEdit* e : {seFW1, seFH1})
    connect(e, &TDovelFloatSpinEdit::textChanged, this, command([this, e] { seFW1Change(e); }));
  for (TDovelFloatSpinEdit* e : {seFWOneForAll, seFHOneForAll})
    connect(e, &TDovelFloatSpinEdit::textChanged, this, command([this, e] { seFWOneForAllChange(e); }));
}

bool TLayoutChoiceTab::eventFilter(QObject* watched, QEvent* e) {
  // The event is passed on to the base filter, so the preview still gets its resize. Only the
  // redraw is added, as a command.
  if (e->type() == QEvent::Resize && watched == IPreMaket) fCtx.Shell.RunCommand([this] { pnl2_RightResize(); });
  return QObject::eventFilter(watched, e);
}

void TLayoutChoiceTab::pnl2_RightResize() {
  if (CurrentProject && IPreMaket->isVisible()) PreDrawMaket();
}

// Each entry reads as name (width x height). Signals are blocked, so selecting the initial entry
// does not run the paper-size handler.
void TLayoutChoiceTab::FillPaperList() {
  const QSignalBlocker block(cbPaperSize);
  cbPaperSize->clear();
  for (int i = 0; i < PaperCount; ++i)
    cbPaperSize->addItem(PaperNames[size_t(i)] + QStringLiteral(" (") + QString::number(PaperSizes[size_t(i)].Width) +
                         QStringLiteral(" x ") + QString::number(PaperSizes[size_t(i)].Height) + u')');
  cbPaperSize->setCurrentIndex(7);
}

// Uses both the flag and the blockers: blocked edits send no textChanged, and the flag covers
// anything reached indirectly.
void TLayoutChoiceTab::ShowFrameSizes() {
  if (!CurrentProject) return;
  const TalbProject& p = *CurrentProject;
  TFlagGuard updating(fCtx.LayoutTabUpdating);
  const QSignalBlocker b1(seFW0), b2(seFH0), b3(seFW1), b4(seFH1), b5(seFWOneForAll), b6(seFHOneForAll);
  seFW0->SetValue(p.FrameWidth0());
  seFH0->SetValue(p.FrameHeight0());
  seFW1->SetValue(p.FrameWidth1());
  seFH1->SetValue(p.FrameHeight1());
  seFWOneForAll->SetValue(p.FrameWidth_O2A());
  seFHOneForAll->SetValue(p.FrameHeight_O2A());
}

// Only the teacher and pupil sizes are returned; the one-for-all size is not part of this set.
TLayoutChoiceTab::TFrameSizes TLayoutChoiceTab::FrameSizes() const {
  return {seFW0->Value(), seFH0->Value(), seFW1->Value(), seFH1->Value()};
}

// Only boxes that have items are moved to entry 0, silently. The catalogue's three defaults are
// set to 0 in any case.
void TLayoutChoiceTab::ResetFrameChoice() {
  for (QComboBox* c : {cbFrames0, cbFrames1, cbFramesOneForAll})
    if (c->count() > 0) {
      const QSignalBlocker block(c);
      c->setCurrentIndex(0);
    }
  fCtx.Catalogue.DefFrameIndex0 = fCtx.Catalogue.DefFrameIndex1 = fCtx.Catalogue.DefFrameIndexO2A = 0;
}

// Fills the controls from the project under the flag. It then shows the catalogue's default frames
// and records the teacher and pupil ones as the baseline that LeaveLayoutChoiceTab compares
// against, and redraws the preview.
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
  {
    const QSignalBlocker c0(cbFrames0), c1(cbFrames1), c2(cbFramesOneForAll);
    cbFrames0->setCurrentIndex(cat.DefFrameIndex0);
    cbFrames1->setCurrentIndex(cat.DefFrameIndex1);
    cbFramesOneForAll->setCurrentIndex(cat.DefFrameIndexO2A);
  }
  fCtx.PrevFrameIndex0 = cat.DefFrameIndex0;
  fCtx.PrevFrameIndex1 = cat.DefFrameIndex1;
  PreDrawMaket();
}

// For teachers (0) and pupils (1) only, and only if the default frame differs from the one at
// entry, every person of that level still on the default frame has its crop refitted from the old
// frame to the new one. For example, entering with pupil frame 2, trying 5 and leaving at 3 refits
// 2→3. Leaving at 2 refits nothing.
void TLayoutChoiceTab::LeaveLayoutChoiceTab() {
  const TFrameCatalogue& cat = fCtx.Catalogue;
  const int now[2] = {cat.DefFrameIndex0, cat.DefFrameIndex1};
  const int before[2] = {fCtx.PrevFrameIndex0, fCtx.PrevFrameIndex1};
  if (TalbProject* prj = CurrentProject) {
    // Only the frames at entering and at leaving count, not the ones tried
    // in between. The one-for-all frame refits nothing.
    for (int level = 0; level <= 1; ++level) {
      if (now[level] == before[level]) continue;
      for (int i = 0; i < prj->FileList().Count(); ++i) {
        const TalbPerson* p = prj->FileList().Get(i);
        if (p->Level() == level && p->isDefFileFrame) RefitCropToFrame(*prj, cat, i, now[level], before[level]);
      }
      prj->SetChanged(true);
    }
  }
  // The baseline moves to the current frames even with no project, so the next leave compares
  // against these.
  fCtx.PrevFrameIndex0 = now[0];
  fCtx.PrevFrameIndex1 = now[1];
}

// Fits the paper's aspect into the preview, fills a white sheet, and draws the template with the
// people of each level over it, using framed samples 0..2. The project takes the template's places
// even when the size was empty or drawing threw.
void TLayoutChoiceTab::PreDrawMaket() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  TAlboMaket& maket = prj.Maket();
  pnlcaption_2->setText(QStringLiteral("Вид макета ") + prj.FileMaket() + QStringLiteral(" (макет назначен проекту)"));
  try {
    // The preview's area less 4 pixels; a tab never shown yet has no real
    // size, so the usual size of the area stands in until it is shown.
    QSize area = IPreMaket->size();
    if (!IPreMaket->isVisible()) area = area.expandedTo(QSize(800, 560));
    const QSize size = PagePreviewSize(PaperAspect(prj.PaperSize(), prj.PaperOrientation()), area.width(),
                                       area.height());
    if (!size.isEmpty()) {
      maket.SetSize(size.width(), size.height());
      // A white sheet under the template's background and people.
      TBitmap32 page(size.width(), size.height());
      page.Clear(0xFFFFFFFFu);
      FrameCountsArr counts{};
      // Counts for all five levels, which the template uses to lay out its people.
      for (int level = 0; level < 5; ++level) counts[size_t(level)] = prj.CountInLevel(level);
      maket.MakeIconWithPeople(maket.FrameSizes, counts, page, fCtx.bmpLFramedPeople[0], fCtx.bmpLFramedPeople[1],
                               fCtx.bmpLFramedPeople[2], false, true);
      IPreMaket->Bitmap = std::move(page);
    }
  } catch (const std::exception&) {
    // The preview stays as far as it was drawn; the positions are given all the same.
  }
  prj.TakeTemplatePlaces();
  IPreMaket->Changed();
}

// Sends the tab's paper, orientation and six frame sizes to the project. If no orientation is
// checked, the project's own orientation is kept. withTemplateGround also hands over the
// template's background bitmap; otherwise null is passed. It returns at once while
// LayoutTabUpdating is set.
void TLayoutChoiceTab::ApplyMaketPars(bool withTemplateGround) {
  if (fCtx.LayoutTabUpdating || !CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  {
    TFlagGuard updating(fCtx.LayoutTabUpdating);
    const TAlboMaket& maket = prj.Maket();
    const int orientation = RGOrientationButtons->checkedId();
    prj.SetMaketPars(cbPaperSize->currentIndex(),
                     orientation >= 0 ? orientation : static_cast<int>(prj.PaperOrientation()), seFW0->Value(),
                     seFH0->Value(), seFW1->Value(), seFH1->Value(), seFWOneForAll->Value(), seFHOneForAll->Value(),
                     withTemplateGround ? &maket.GroundBMP : nullptr, maket.GroundRotate);
  }
  // Sizes the project refused (none or zero) are not left showing.
  ShowFrameSizes();
  PreDrawMaket();
}

void TLayoutChoiceTab::seFW0Change(TDovelFloatSpinEdit* sender) { FrameSizeChange(0, sender); }
void TLayoutChoiceTab::seFW1Change(TDovelFloatSpinEdit* sender) { FrameSizeChange(1, sender); }
void TLayoutChoiceTab::seFWOneForAllChange(TDovelFloatSpinEdit* sender) { FrameSizeChange(2, sender); }

// Keeps the 4:5 vignette shape. Typing width 24 sets height 30, and typing height 40 sets width
// 32. The template's FrameSizes are read back from the project after setting, so they hold
// whatever values the project accepted, and the edits are then refreshed from it.
void TLayoutChoiceTab::FrameSizeChange(int level, TDovelFloatSpinEdit* sender) {
  if (fCtx.LayoutTabUpdating || fCtx.ControlsUpdating || !CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  // Indexed by level: 0 teachers, 1 pupils, 2 the one-for-all vignette.
  TDovelFloatSpinEdit* const widths[3] = {seFW0, seFW1, seFWOneForAll};
  TDovelFloatSpinEdit* const heights[3] = {seFH0, seFH1, seFHOneForAll};
  TDovelFloatSpinEdit* w = widths[level];
  TDovelFloatSpinEdit* h = heights[level];
  {
    // The other edit of the level is written under the guard: its own
    // handler does not run a second time.
    TFlagGuard updating(fCtx.ControlsUpdating);
    if (sender == w)
      h->SetValue(w->Value() / kVignetteAspect);
    else if (sender == h)
      w->SetValue(h->Value() * kVignetteAspect);
    TAlboMaket& maket = prj.Maket();
    switch (level) {
      case 0:
        prj.SetFrameSize0(w->Value(), h->Value());
        // Template slots 0 and 1 hold the teacher size, 2 and 3 the pupil size, 8 and 9 the
        // one-for-all size.
        maket.FrameSizes[0] = prj.FrameWidth0();
        maket.FrameSizes[1] = prj.FrameHeight0();
        break;
      case 1:
        prj.SetFrameSize1(w->Value(), h->Value());
        maket.FrameSizes[2] = prj.FrameWidth1();
        maket.FrameSizes[3] = prj.FrameHeight1();
        break;
      default:
        prj.SetFrameSize_O2A(w->Value(), h->Value());
        maket.FrameSizes[8] = prj.FrameWidth_O2A();
        maket.FrameSizes[9] = prj.FrameHeight_O2A();
        break;
    }
    ShowFrameSizes();
    PreDrawMaket();
  }
}

// The catalogue default is stored even for an index out of range, such as -1 from an empty box.
// The project changes only for a valid frame whose name differs from the current one, and then the
// preview person of that level is swapped.
void TLayoutChoiceTab::TakeDefaultFrame(int level, int index) {
  TalbProject& prj = *CurrentProject;
  TFrameCatalogue& cat = fCtx.Catalogue;
  int& def = level == 0 ? cat.DefFrameIndex0 : (level == 1 ? cat.DefFrameIndex1 : cat.DefFrameIndexO2A);
  def = index;
  if (index < 0 || index >= cat.FrameCount()) return;
  const QString& name = cat.AllFrames()[index];
  const QString& current = level == 0 ? prj.DefFileFrame0() : (level == 1 ? prj.DefFileFrame1() : prj.DefFileFrame_O2A());
  if (name == current) return;
  if (level == 0)
    prj.SetDefFileFrame0(name);
  else if (level == 1)
    prj.SetDefFileFrame1(name);
  else
    prj.SetDefFileFrame_O2A(name);
  prj.SetChanged(true);
  // The preview people: teachers over the teacher sample, pupils and the
  // one-for-all vignette over the pupil sample.
  const std::vector<TBitmap32>& previews = level == 0 ? cat.bmpLFrameMaster() : cat.bmpLFrameSlave();
  // Checked against the preview list, since that list may be shorter than the frame list.
  if (index < static_cast<int>(previews.size())) fCtx.bmpLFramedPeople[size_t(level)] = previews[size_t(index)];
}

void TLayoutChoiceTab::cbFrames0Change() {
  if (fCtx.LayoutTabUpdating || !CurrentProject) return;
  // Shows a busy cursor while the frame is taken and the preview drawn.
  TBusyCursor busy;
  TakeDefaultFrame(0, cbFrames0->currentIndex());
  PreDrawMaket();
}

void TLayoutChoiceTab::cbFrames1Change() {
  if (fCtx.LayoutTabUpdating || !CurrentProject) return;
  TBusyCursor busy;
  try {
    TakeDefaultFrame(1, cbFrames1->currentIndex());
    PreDrawMaket();
  } catch (const std::exception&) {
    // The pupils' frame stays as far as it was set.
  }
}

void TLayoutChoiceTab::cbFramesOneForAllChange() {
  if (fCtx.LayoutTabUpdating || !CurrentProject) return;
  TBusyCursor busy;
  try {
    TakeDefaultFrame(2, cbFramesOneForAll->currentIndex());
    PreDrawMaket();
  } catch (const std::exception&) {
    // The one-for-all frame stays as far as it was set.
  }
}

// Any orientation id other than 1, including -1, is described as portrait.
QString TLayoutChoiceTab::TabParsText() const {
  const int orientation = RGOrientationButtons->checkedId();
  return MaketParsText(cbPaperSize->currentIndex(),
                       orientation == 1 ? TPaperOrientation::poLandScape : TPaperOrientation::poPortrait,
                       {seFW0->Value(), seFH0->Value(), seFW1->Value(), seFH1->Value(), seFWOneForAll->Value(),
                        seFHOneForAll->Value()});
}

// Lists the templates with counts per level. With no template files, nothing is shown. After
// acceptance, the chosen file becomes the project's template. A second dialog compares the tab's
// parameters with the template's, and the user either takes the template's values or keeps the
// tab's with the template background.
void TLayoutChoiceTab::btnChooseMaketClick() {
  if (!CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  FrameCountsArr counts{};
  for (int level = 0; level < 5; ++level) counts[size_t(level)] = prj.CountInLevel(level);
  // Every template file is read anew, not taken from the catalogue.
  TFormMakets chooser(fCtx.Shell.Window(), counts);
  if (chooser.AddMakets(ListAdditionFiles(QStringLiteral(".ALM"))) == 0) return;
  chooser.lvMakets->setCurrentRow(0);
  // Whatever happens once the chooser was shown, the labels name the
  // project's template afterwards.
  const auto showMaket = qScopeGuard([this] {
    if (!CurrentProject) return;
    lblActiveMaketName->setText(CurrentProject->Maket().Name);
    lblActiveMaketFile->SetPath(CurrentProject->FileMaket());
  });
  if (fCtx.Shell.RunModal(&chooser) != QDialog::Accepted) return;
  const TAlboMaket* chosen = chooser.SelectedMaket();
  if (!chosen) return;

  // The template the project had and the places it gave its persons, to
  // tell afterwards whether the choice changed the arrangement.
  const QString before = prj.FileMaket();
  const TArrangement arrangedBefore = ArrangementOf(prj);

  prj.SetFileMaket(chosen->FileName);
  // A template file the catalogue does not list (index -1) selects catalogue entry 0.
  fCtx.Catalogue.MaketIndex = std::max(0, fCtx.Catalogue.MaketIndexOf(prj.FileMaket()));
  // The template's own parameters are the file's, as the chooser read it:
  // the project's copy of a template it already had carries the project's
  // paper and frame sizes instead. Only a template the project could not
  // take (and replaced by its default one) is shown as loaded.
  const bool took = prj.FileMaket().compare(chosen->FileName, Qt::CaseInsensitive) == 0;
  const TAlboMaket& maket = took ? *chosen : prj.Maket();
  TFormSetMaketPars ask(fCtx.Shell.Window());
  ask.lblOld->setText(DisplayText(TabParsText()));
  ask.lblNew->setText(DisplayText(MaketParsText(
      maket.PaperSize, maket.PaperOrientation,
      {maket.FrameSizes[0], maket.FrameSizes[1], maket.FrameSizes[2], maket.FrameSizes[3], maket.FrameSizes[8],
       maket.FrameSizes[9]})));
  fCtx.Shell.RunModal(&ask);
  // rbDoChange takes the template's own paper, sizes and frames. Otherwise the tab's current
  // values stay and only the template background is applied.
  if (ask.rbDoChange->isChecked())
    cbUseMaketValueClick();
  else
    ApplyMaketPars(true);
  // The layout tab offers to place the photos anew only for another
  // template, or when the same one, with the parameters it now has, puts the
  // persons elsewhere.
  if (prj.FileMaket().compare(before, Qt::CaseInsensitive) != 0 || ArrangementOf(prj) != arrangedBefore)
    fCtx.AutoPlacePending = true;
}

// Loads the project's template file again and shows its paper, orientation, sizes and frames with
// signals blocked. The default frames are then taken through TakeDefaultFrame. Any exception is
// held until the flag is released, so ApplyMaketPars still runs, and it is then rethrown.
void TLayoutChoiceTab::cbUseMaketValueClick() {
  if (fCtx.LayoutTabUpdating || !CurrentProject) return;
  TalbProject& prj = *CurrentProject;
  std::exception_ptr failure;
  {
    TFlagGuard updating(fCtx.LayoutTabUpdating);
    try {
      // Looked up like every template name: the user's Additions folder first.
      prj.SetFileMaketForced(prj.FileMaket());
      const TAlboMaket& maket = prj.Maket();
      {
        const QSignalBlocker b1(cbPaperSize), b2(RGOrientationButtons);
        cbPaperSize->setCurrentIndex(maket.PaperSize);
        if (QAbstractButton* b = RGOrientationButtons->button(static_cast<int>(maket.PaperOrientation)))
          b->setChecked(true);
      }
      {
        const QSignalBlocker b1(seFW0), b2(seFH0), b3(seFW1), b4(seFH1), b5(seFWOneForAll), b6(seFHOneForAll);
        seFW0->SetValue(maket.FrameSizes[0]);
        seFH0->SetValue(maket.FrameSizes[1]);
        seFW1->SetValue(maket.FrameSizes[2]);
        seFH1->SetValue(maket.FrameSizes[3]);
        seFWOneForAll->SetValue(maket.FrameSizes[8]);
        seFHOneForAll->SetValue(maket.FrameSizes[9]);
      }
      // The template's frames of teachers, pupils and the one-for-all vignette.
      QComboBox* const boxes[3] = {cbFrames0, cbFrames1, cbFramesOneForAll};
      // Template frame-file slots 0, 1 and 4 map to the three boxes. A name the catalogue does not
      // know leaves its box as it was.
      const QString names[3] = {maket.FramesFileName[0], maket.FramesFileName[1], maket.FramesFileName[4]};
      for (int level = 0; level < 3; ++level) {
        const int index = fCtx.Catalogue.FrameIndexOf(names[level]);
        if (index < 0) continue;
        const QSignalBlocker quiet(boxes[level]);
        boxes[level]->setCurrentIndex(index);
      }
      // TakeDefaultFrame does not check LayoutTabUpdating, so the frames are taken even under the
      // flag.
      for (int level = 0; level < 3; ++level)
        if (boxes[level]->currentIndex() >= 0) TakeDefaultFrame(level, boxes[level]->currentIndex());
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // Also after a failure the tab's values go to the project.
  ApplyMaketPars(true);
  if (failure) std::rethrow_exception(failure);
}
