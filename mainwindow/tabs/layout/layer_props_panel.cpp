/*
 * Builds the layer properties panel and keeps it in step with the layer chosen in the list or on
 * the canvas. FillFontPanel reads the chosen entry into every field while PanelFilling is set, so
 * the change handlers, which all return while that flag is set, do not write back. Edits to the
 * X/Y fields, transparency and angle go straight to the project item and to its canvas layer.
 * UpdateAnchorPanel writes the fields from the canvas selection under AnchorPanelUpdating, and
 * ApplyAnchorXY checks that flag, so refreshed fields do not move the layer again. Every handler
 * is run through the shell's RunCommand.
 */
#include "mainwindow/tabs/layout/layer_props_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/numeric.h"
#include "core/document/project.h"
#include "core/page/page_items.h"
#include "core/page/page_person.h"
#include "core/page/page_routines.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "mainwindow/tabs/layout/ground_panel.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layout_canvas.h"
#include "mainwindow/tabs/layout/layout_geometry.h"
#include "mainwindow/tabs/layout/layout_icons.h"
#include "mainwindow/tabs/layout/text_props_panel.h"
#include "mainwindow/tabs/layout_tab.h"
#include "mainwindow/tabs/tab_page.h"
#include "widgets/form_track.h"
#include "widgets/value_edit.h"

namespace {
constexpr int kAnchorPanelHeight = 57;
// Grid places of the anchor points 1..9: top-left, top-centre, top-right,
// right-middle, bottom-right, bottom-centre, bottom-left, left-middle, centre.
constexpr int kAnchorRow[9] = {0, 0, 0, 1, 2, 2, 2, 1, 1};
constexpr int kAnchorCol[9] = {0, 1, 2, 2, 2, 1, 0, 0, 1};

// Clicks on one anchor square.
class TAnchorClick : public QObject {
 public:
  // Forwards left-button presses on one anchor square to `click`.
  TAnchorClick(QObject* parent, std::function<void()> click) : QObject(parent), fClick(std::move(click)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    // Returns false, so the square still gets the press after the callback has run.
    if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) fClick();
    return false;
  }

 private:
  std::function<void()> fClick;
};

// A right-aligned, fixed-width line edit for the numeric fields of this panel.
QLineEdit* NumberField(QWidget* parent, int width = 48) {
  auto* e = new QLineEdit(parent);
  e->setFixedWidth(width);
  e->setAlignment(Qt::AlignRight);
  return e;
}
}  // namespace

TLayerPropsPanel::TLayerPropsPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent)
    : QObject(parent), fCtx(ctx), fTab(tab) {
  Panel = new QWidget(parent);
  auto* v = new QVBoxLayout(Panel);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(2);
  v->addWidget(MakeCaptionPanel(QStringLiteral("Параметры слоя"), Panel));

  // The anchor panel.
  pnlAnchor = new QWidget(Panel);
  pnlAnchor->setFixedHeight(kAnchorPanelHeight);
  auto* anchorRow = new QHBoxLayout(pnlAnchor);
  anchorRow->setContentsMargins(6, 2, 6, 2);
  pnlCornerAnchor = new QWidget(pnlAnchor);
  auto* grid = new QGridLayout(pnlCornerAnchor);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(4);
  for (int n = 1; n <= 9; ++n) {
    auto* f = new QFrame(pnlCornerAnchor);
    f->setObjectName(QStringLiteral("p%1").arg(n));
    f->setFixedSize(8, 8);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    // Each square's filter belongs to the square, so Qt deletes it with the square; `n` is
    // captured by value so each square reports its own point 1..9.
    f->installEventFilter(new TAnchorClick(f, [this, n] { fCtx.Shell.RunCommand([this, n] { AnchorClick(n); }); }));
    grid->addWidget(f, kAnchorRow[n - 1], kAnchorCol[n - 1]);
    pAnchor[size_t(n - 1)] = f;
  }
  anchorRow->addWidget(pnlCornerAnchor);
  auto* fields = new QGridLayout;
  fields->setSpacing(2);
  edtX = NumberField(pnlAnchor);
  edtY = NumberField(pnlAnchor);
  edtW = NumberField(pnlAnchor);
  edtH = NumberField(pnlAnchor);
  // Width and height are shown but not edited here; they stay disabled for every layer kind filled
  // below.
  edtW->setEnabled(false);
  edtH->setEnabled(false);
  sb5LinkSize = new QToolButton(pnlAnchor);
  sb5LinkSize->setIcon(LayoutIcon(TLayoutIcon::Link));
  sb5LinkSize->setCheckable(true);
  sb5LinkSize->setChecked(true);
  sb5LinkSize->setEnabled(false);
  sb5LinkSize->setAutoRaise(true);
  fields->addWidget(new QLabel(QStringLiteral("X:"), pnlAnchor), 0, 0);
  fields->addWidget(edtX, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("W:"), pnlAnchor), 0, 2);
  fields->addWidget(edtW, 0, 3);
  fields->addWidget(sb5LinkSize, 0, 4, 2, 1);
  fields->addWidget(new QLabel(QStringLiteral("Y:"), pnlAnchor), 1, 0);
  fields->addWidget(edtY, 1, 1);
  fields->addWidget(new QLabel(QStringLiteral("H:"), pnlAnchor), 1, 2);
  fields->addWidget(edtH, 1, 3);
  anchorRow->addLayout(fields);
  anchorRow->addStretch(1);
  v->addWidget(pnlAnchor);

  // Transparency and rotation.
  pnlTransparentRotate = new QWidget(Panel);
  auto* tr = new QHBoxLayout(pnlTransparentRotate);
  tr->setContentsMargins(6, 2, 6, 2);
  ETransparent = NumberField(pnlTransparentRotate, 40);
  ETransparent->setToolTip(QStringLiteral("Непрозрачность, %"));
  btnTransparent = new QToolButton(pnlTransparentRotate);
  btnTransparent->setIcon(LayoutIcon(TLayoutIcon::Slider));
  btnTransparent->setAutoRaise(true);
  EAngle = NumberField(pnlTransparentRotate, 40);
  EAngle->setToolTip(QStringLiteral("Угол поворота, градусы"));
  SpeedButton7 = new QToolButton(pnlTransparentRotate);
  SpeedButton7->setIcon(LayoutIcon(TLayoutIcon::Slider));
  SpeedButton7->setAutoRaise(true);
  tr->addWidget(new QLabel(QStringLiteral("Непрозрачность:"), pnlTransparentRotate));
  tr->addWidget(ETransparent);
  tr->addWidget(btnTransparent);
  tr->addSpacing(8);
  tr->addWidget(new QLabel(QStringLiteral("Поворот:"), pnlTransparentRotate));
  tr->addWidget(EAngle);
  tr->addWidget(SpeedButton7);
  tr->addStretch(1);
  v->addWidget(pnlTransparentRotate);

  // The notebook.
  NBPars = new QStackedWidget(Panel);
  FontPage = new TTextPropsPanel(fCtx, fTab, NBPars);
  GroundPage = new TGroundPanel(fCtx, fTab, NBPars);
  GraphPage = new QWidget(NBPars);
  auto* gv = new QVBoxLayout(GraphPage);
  Sb5ColorCorrect = new QToolButton(GraphPage);
  Sb5ColorCorrect->setText(QStringLiteral("Коррекция цвета"));
  Sb5ColorCorrect->setIcon(LayoutIcon(TLayoutIcon::ColorCorrect));
  Sb5ColorCorrect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  gv->addWidget(Sb5ColorCorrect);
  gv->addStretch(1);
  // The pages must be added in the order of TPage (Font 0, Ground 1, Graph 2), because ShowPage
  // and CurrentPage treat the enum value as the stack index.
  NBPars->addWidget(FontPage->Page);
  NBPars->addWidget(GroundPage->Page);
  NBPars->addWidget(GraphPage);
  v->addWidget(NBPars, 1);

  IMainShell& shell = fCtx.Shell;
  // Wraps a handler so each signal runs it as a shell command; `shell` is captured by reference
  // and must outlive the panel.
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  // Typing in X moves the layer along X while keeping the current Y of the anchor point; Y works
  // the same way.
  connect(edtX, &QLineEdit::textChanged, this, run([this] { edtXChange(true); }));
  connect(edtY, &QLineEdit::textChanged, this, run([this] { edtXChange(false); }));
  // The four anchor fields get value-edit behaviour with no extra callback, while transparency and
  // angle get their change handler a second time through MakeValueEdit.
  for (QLineEdit* e : {edtX, edtY, edtW, edtH}) MakeValueEdit(e, {});
  connect(ETransparent, &QLineEdit::textChanged, this, run([this] { CETransparentChange(); }));
  connect(EAngle, &QLineEdit::textChanged, this, run([this] { CEAngleChange(); }));
  MakeValueEdit(ETransparent, run([this] { CETransparentChange(); }));
  MakeValueEdit(EAngle, run([this] { CEAngleChange(); }));
  connect(btnTransparent, &QToolButton::clicked, this, run([this] { BtnTransparentClick(); }));
  connect(SpeedButton7, &QToolButton::clicked, this, run([this] { CEAngleButtonClick(); }));
  connect(Sb5ColorCorrect, &QToolButton::clicked, this, run([this] { Sb5ColorCorrectClick(); }));
  // Marks anchor point 1 (top-left) as chosen before any layer exists; UpdateAnchorPanel returns
  // at once while nothing is selected.
  AnchorClick(1);
  ShowPage(pageGraph);
}

void TLayerPropsPanel::ShowPage(TPage page) { NBPars->setCurrentIndex(int(page)); }

int TLayerPropsPanel::ChosenLayer() const { return fTab.ChosenLayer(); }

// ---- Filling ----

void TLayerPropsPanel::FillFontPanel() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  // Sets PanelFilling for the whole fill, so the setText calls below, which fire textChanged,
  // leave the model untouched.
  TFlagGuard filling(fCtx.PanelFilling);
  TLayerListPanel& list = *fTab.Layers;
  // Entry k is the background for 0 and project layer k - 1 otherwise.
  const int k = list.lb5Files->currentRow();
  // Stops when no entry is chosen or when the entry's layer has no canvas layer yet.
  if (k < 0 || k - 1 >= fTab.Canvas->PageLayerCount()) return;
  const int G = prj->GraphList().Count(), T = prj->TextList().Count(), P = prj->FileList().Count();
  const int C0 = prj->CountInLevel(0);
  // Layers move only inside their group. Up is off for the background, the first graphic and the
  // first text and photo entries (k = 1, G + 1, G + T + 1) and the entry after the first C0
  // photos. With G = 2, T = 1, P = 3, C0 = 1, up is off for k = 0, 1, 3, 4, 5.
  list.sb5MoveUp->setEnabled(!(k < 2 || k == G + 1 || k == G + T + 1 || k == C0 + G + T + 1));
  // Down is off for the background and for the last graphic, the last text, the last photo and the
  // last of the first C0 photos. With the same numbers that is k = 0, 2, 3, 4, 6; with G = 0 the k
  // == G test only repeats the background case.
  list.sb5MoveDown->setEnabled(!(k == 0 || k == G || k == G + T || k == G + T + P || k == C0 + G + T));
  // For the background the anchor panel shrinks to one pixel instead of being hidden.
  pnlAnchor->setFixedHeight(k != 0 ? kAnchorPanelHeight : 1);

  // Stays null for graphics and the background, which leaves the caption controls disabled and
  // skips FillFrom below.
  const TEFont* font = nullptr;
  if (k != 0) {
    const int layer = k - 1;
    ETransparent->setEnabled(true);
    pnlTransparentRotate->setVisible(true);
    NBPars->setVisible(true);
    if (prj->isGraphLayer(layer)) {
      const TalbImage* g = prj->GraphList().GetPhFile(layer);
      ShowPage(pageGraph);
      Sb5ColorCorrect->setEnabled(bool(fTab.ChooseCorrections));
      ETransparent->setText(QString::number(AlphaToPercent(g->Transparent)));
      EAngle->setText(QString::number(g->Angle()));
    } else if (prj->isTextLayer(layer)) {
      // Text layers follow the G graphics in the layer order, so text index = layer - G.
      const TalbText* t = prj->TextList().GetPhText(layer - G);
      FontPage->pnlTextProps->setVisible(false);
      ShowPage(pageFont);
      ETransparent->setText(QString::number(AlphaToPercent(t->Transparent)));
      EAngle->setText(QString::number(t->Angle()));
      FontPage->edt5TextArc->setText(QString::number(t->TextArc));
      font = &t->EFont;
      FontPage->SetLines(t->Text);
    } else if (prj->isPhotoLayer(layer)) {
      const int i = layer - G - T;
      const TalbPerson* p = prj->FileList().GetPhFile(i);
      // Photos show the extra caption controls that a plain text layer hides.
      FontPage->pnlTextProps->setVisible(true);
      ShowPage(pageFont);
      // For isO2A photos the transparency, angle, font and caption arc and angle come from the
      // project's shared O2A_ fields instead of the photo's own.
      if (prj->isO2A(i)) {
        ETransparent->setText(QString::number(AlphaToPercent(prj->O2A_Transparent)));
        EAngle->setText(QString::number(prj->O2A_Angle));
        font = &prj->O2A_EFont;
        FontPage->edt5TextArc->setText(QString::number(prj->O2A_TextArc));
        FontPage->edt5TextAngle->setText(QString::number(prj->O2A_TextAngle));
      } else {
        ETransparent->setText(QString::number(AlphaToPercent(p->Transparent)));
        EAngle->setText(QString::number(p->Angle()));
        font = &p->EFont;
        FontPage->edt5TextArc->setText(QString::number(p->TextArc));
        FontPage->edt5TextAngle->setText(QString::number(p->TextAngle));
      }
      FontPage->SetLines(p->Scribe);
    }
    sb5LinkSize->setChecked(true);
    sb5LinkSize->setEnabled(false);
    edtW->setEnabled(false);
    edtH->setEnabled(false);
  } else {
    pnlTransparentRotate->setVisible(false);
    ShowPage(pageGround);
    GroundPage->Fill();
  }
  // Only fills the font controls when the Font page is the one shown.
  if (CurrentPage() == pageFont && font) FontPage->FillFrom(*font);
  FontPage->M5Scribe->setEnabled(font != nullptr);
  UpdateAnchorPanel();
}

// ---- Anchor panel ----

QPointF TLayerPropsPanel::GetAnchorPoint() const {
  const TRubberbandLayer* band = fTab.Canvas->GraphRBLayer();
  // The chosen anchor point of the band's current rectangle, in page pixels; (0, 0) when no band
  // exists.
  return band ? AnchorPoint(band->Location, Anchor) : QPointF();
}

void TLayerPropsPanel::UpdateAnchorPanel() {
  const TRubberbandLayer* band = fTab.Canvas->GraphRBLayer();
  // The AnchorPanelUpdating test stops re-entry through the fields' textChanged handlers while
  // they are being written.
  if (!band || !fTab.Canvas->GraphSelection() || AnchorPanelUpdating) return;
  // Cleared again when the guard leaves scope, including on an early return.
  TFlagGuard updating(AnchorPanelUpdating);
  const QPointF a = GetAnchorPoint();
  const QRectF& r = band->Location;
  SetFieldText(edtX, QString::number(Round(a.x())));
  SetFieldText(edtY, QString::number(Round(a.y())));
  SetFieldText(edtW, QString::number(Round(r.width())));
  SetFieldText(edtH, QString::number(Round(r.height())));
  pnlAnchor->update();
}

void TLayerPropsPanel::AnchorClick(int n) {
  {
    // Holds repaints of the grid while all nine palettes change, so it redraws once.
    TUpdatesLock lock(pnlCornerAnchor);
    Anchor = n;
    for (int i = 0; i < 9; ++i) {
      QPalette pal = pAnchor[size_t(i)]->palette();
      // Only the chosen square is black; the other eight are set to white.
      pal.setColor(QPalette::Window, i + 1 == n ? Qt::black : Qt::white);
      pAnchor[size_t(i)]->setPalette(pal);
    }
  }
  // X and Y are refilled from the newly chosen point; the layer itself does not move.
  UpdateAnchorPanel();
}

void TLayerPropsPanel::edtXChange(bool isX) {
  // Does nothing during a canvas drag, when the drag's own end step refills these fields.
  if (!fTab.Canvas->GraphRBLayer() || !fTab.Canvas->GraphSelection() || fTab.Canvas->LayerDragActive) return;
  const QPointF a = GetAnchorPoint();
  bool ok = false;
  const int v = (isX ? edtX : edtY)->text().trimmed().toInt(&ok);
  // Text that is not a whole number, such as an empty field while typing, changes nothing.
  if (!ok) return;
  if (isX)
    ApplyAnchorXY(v, a.y());
  else
    ApplyAnchorXY(a.x(), v);
}

void TLayerPropsPanel::ApplyAnchorXY(double x, double y) {
  const TRubberbandLayer* band = fTab.Canvas->GraphRBLayer();
  if (AnchorPanelUpdating || !band || !fTab.Canvas->GraphSelection()) return;
  const QRectF& r = band->Location;
  // Keeps the band's current width and height and places the rectangle so the chosen anchor point
  // lands on (x, y).
  ApplyLayerBounds(BoundsAtAnchor(Anchor, x, y, r.width(), r.height()));
}

void TLayerPropsPanel::ApplyLayerBounds(const QRectF& bounds) {
  TalbProject* prj = CurrentProject;
  TLayoutCanvas& canvas = *fTab.Canvas;
  // Uses the canvas selection rather than the list's chosen entry.
  const int k = canvas.SelectedIndex();
  if (!prj || k < 0) return;
  const int W = canvas.PageWidth(), H = canvas.PageHeight();
  if (W <= 0 || H <= 0) return;
  // Converts the bounds' centre to page units from -1 to 1, with Y pointing up. With W = H = 1000
  // and bounds from (400, 0) to (600, 200): x = 500 / 1000 * 2 - 1 = 0 and y = 1 - 100 / 1000 * 2
  // = 0.8.
  const double x = (bounds.left() + bounds.right()) / 2 / W * 2 - 1;
  const double y = 1 - (bounds.top() + bounds.bottom()) / 2 / H * 2;
  // Only the centre moves: a turned graphic keeps its size (its place is the
  // box of the turned picture, not its size).
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  // Layer k counts graphics first, then texts, then photos; the same sums pick the list and the
  // index inside it.
  TalbPrimitive* item = k < G       ? static_cast<TalbPrimitive*>(prj->GraphList().GetPhFile(k))
                        : k < G + T ? static_cast<TalbPrimitive*>(prj->TextList().GetPhText(k - G))
                                    : static_cast<TalbPrimitive*>(prj->FileList().GetPhFile(k - G - T));
  if (!item) return;
  item->X = x;
  item->Y = y;
  // The layer goes where the compositor would put it: the bounds' place.
  canvas.SetSelectionLocation(canvas.PlaceOfLayer(k));
  prj->SetChanged(true);
  // Corners and frame are recomputed from the project after the move, so the overlay follows the
  // new centre.
  canvas.RefreshSelCorners(1.0);
  canvas.RefreshSelFrame();
  canvas.ivCanvas->update();
}

// ---- Transparency ----

void TLayerPropsPanel::CETransparentChange() {
  TalbProject* prj = CurrentProject;
  if (!prj || fCtx.PanelFilling) return;
  const int layer = ChosenLayer();
  if (layer < 0) return;
  // An unreadable field counts as 0; the clamped percentage is written back so the field shows the
  // value actually used.
  const int p = ClampPercent(FieldInt(ETransparent, 0));
  SetFieldText(ETransparent, QString::number(p));
  const uint8_t v = PercentToAlpha(p);
  // The canvas layer's master alpha changes at once, so the view shows the new opacity without
  // redrawing the layer.
  if (TBitmapLayer* l = fTab.Canvas->PageLayer(layer)) {
    l->Bitmap.MasterAlpha = v;
    l->Changed();
  }
  const int G = prj->GraphList().Count(), T = prj->TextList().Count();
  bool changed = false;
  // Writes the alpha into one model field and records whether it differed, so an unchanged value
  // leaves the project's changed flag alone.
  auto set = [&](uint8_t& field) {
    if (field != v) {
      field = v;
      changed = true;
    }
  };
  if (layer < G) {
    set(prj->GraphList().GetPhFile(layer)->Transparent);
  } else if (layer < G + T) {
    set(prj->TextList().GetPhText(layer - G)->Transparent);
  } else {
    const int i = layer - G - T;
    if (prj->isO2A(i)) {
      if (prj->O2A_Transparent != v) {
        prj->O2A_Transparent = v;
        changed = true;
      }
    } else {
      set(prj->FileList().GetPhFile(i)->Transparent);
    }
  }
  if (changed) prj->SetChanged(true);
}

namespace {

// The layer panel's sliders open under their field with the left edge 50
// pixels left of it, but never left of the main window.
void KeepSliderOnTheWindow(const QWidget* field) {
  // Returns when the slider did not open; only the left edge is clamped.
  if (!FormTrack || !FormTrack->isVisible()) return;
  const int windowLeft = field->window()->geometry().left();
  if (FormTrack->x() < windowLeft) FormTrack->move(windowLeft, FormTrack->y());
}

}  // namespace

void TLayerPropsPanel::BtnTransparentClick() {
  if (!CurrentProject || !FormTrack) return;
  // The slider edits the field over 0..100; each slider move runs CETransparentChange as a
  // command.
  if (FormTrack->OpenForEdit(ETransparent, 0, 100, 0,
                             [this] { fCtx.Shell.RunCommand([this] { CETransparentChange(); }); }))
    KeepSliderOnTheWindow(ETransparent);
}

// ---- Rotation ----

void TLayerPropsPanel::CEAngleChange() {
  TalbProject* prj = CurrentProject;
  if (!prj || fCtx.PanelFilling) return;
  const int layer = ChosenLayer();
  if (layer < 0) return;
  TLayoutCanvas& canvas = *fTab.Canvas;
  // Corners are refreshed both before and after the rebuild, so the overlay matches whichever
  // angle the layer ends with.
  canvas.RefreshSelCorners(1.0);
  // The field is brought into range by AngleIn180 and written back.
  const int a = AngleIn180(FieldInt(EAngle, 0));
  SetFieldText(EAngle, QString::number(a));
  // An unchanged angle skips the rebuild, leaving only the overlay and anchor refresh.
  if (a != prj->GetLayerAngle(layer)) {
    const int G = prj->GraphList().Count(), T = prj->TextList().Count();
    const int W = canvas.PageWidth(), H = canvas.PageHeight();
    TPageLayer picture;
    if (layer < G) {
      TalbImage* g = prj->GraphList().GetPhFile(layer);
      g->SetAngle(a);
      // Each kind rebuilds its untouched page picture at the new angle: graphics from the image
      // with linear resampling, texts and photos from their ready bitmaps.
      picture = MakeGraphLayer(*g, W, H, TResamplerKind::rkLinear);
    } else if (layer < G + T) {
      TalbText* t = prj->TextList().GetPhText(layer - G);
      t->SetAngle(a);
      picture = TextLayerOf(*t, t->ReadyBMP, W, H);
    } else {
      const int i = layer - G - T;
      TalbPerson* p = prj->FileList().GetPhFile(i);
      // isO2A photos store the angle in the project's shared field; the picture is built from the
      // photo's ReadyWithText either way.
      if (prj->isO2A(i))
        prj->O2A_Angle = a;
      else
        p->SetAngle(a);
      picture = PersonLayerOf(*prj, i, p->ReadyWithText, W, H);
    }
    prj->SetChanged(true);
    if (TBitmapLayer* l = canvas.PageLayer(layer)) {
      // The canvas layer takes the turned picture and its opacity, blend mode and editor
      // resampler.
      l->Bitmap = TurnedLayer(picture);
      l->Bitmap.DrawMode = TDrawMode::dmBlend;
      l->Bitmap.MasterAlpha = picture.Opacity;
      SetResampler(l->Bitmap, resamplerEditor);
      l->Changed();
      // The selected layer is moved through the selection, so the band carrying it takes the new
      // place too.
      if (canvas.GraphSelection() == l)
        canvas.SetSelectionLocation(picture.Location());
      else
        l->SetLocation(picture.Location());
    }
  }
  canvas.RefreshSelCorners(1.0);
  UpdateAnchorPanel();
  canvas.ivCanvas->update();
}

void TLayerPropsPanel::CEAngleButtonClick() {
  if (!CurrentProject || !FormTrack) return;
  if (FormTrack->OpenForEdit(EAngle, -180, 180, 0, [this] { fCtx.Shell.RunCommand([this] { CEAngleChange(); }); }))
    KeepSliderOnTheWindow(EAngle);
}

// ---- Colour correction of a graphic ----

void TLayerPropsPanel::Sb5ColorCorrectClick() {
  TalbProject* prj = CurrentProject;
  const int layer = ChosenLayer();
  // Only graphic layers can be corrected, and only when the tab has a correction dialog.
  if (!prj || layer < 0 || !prj->isGraphLayer(layer) || !fTab.ChooseCorrections) return;
  TalbImage* g = prj->GraphList().GetPhFile(layer);
  if (g->OrigBMP.Empty()) return;
  // Current corrections are passed in; the dialog edits `c` in place and returns whether it was
  // accepted.
  TColorCorrection c{g->RCorr(), g->GCorr(), g->BCorr(), g->Bright()};
  const bool ok = fTab.ChooseCorrections(g->OrigBMP, c);
  if (ok) {
    // The project is marked changed only if a value differs, but an accepted dialog always
    // reapplies the values and queues a full redraw of the graphic.
    if (c.R != g->RCorr() || c.G != g->GCorr() || c.B != g->BCorr() || c.Bright != g->Bright()) prj->SetChanged(true);
    g->SetRGBBright(c.R, c.G, c.B, c.Bright);
    prj->ChangesList().AddEvent(layer, ggGraph, csAll);
  }
  // The edit view is rebuilt even when the dialog was cancelled.
  fTab.MakeEditView(true, false);
}
