/*
 * Builds the Ground page's widgets and routes every control through the shell's RunCommand to a
 * handler that edits the current project's background. Fill copies the project's draw style and
 * fill colour into the controls with their signals blocked. The style, colour and rotate handlers
 * store the new value and call Redraw, which queues a background event, sets the change flag and
 * rebuilds the edit view. Loading, clearing and colour correction rebuild the view themselves.
 * Every handler returns at once when no project is open.
 */
#include "mainwindow/tabs/layout/ground_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/image/image_error.h"
#include "core/image/image_file.h"
#include "core/settings/appconsts.h"
#include "mainwindow/guards.h"
#include "mainwindow/main_context.h"
#include "widgets/color_combo.h"
#include "mainwindow/tabs/layout/layer_list.h"
#include "mainwindow/tabs/layout/layout_icons.h"
#include "mainwindow/tabs/layout_tab.h"
#include "widgets/app_art.h"

TGroundPanel::TGroundPanel(TMainContext& ctx, TLayoutTab& tab, QWidget* parent)
    : QObject(parent), fCtx(ctx), fTab(tab) {
  Page = new QWidget(parent);
  auto* v = new QVBoxLayout(Page);
  v->setContentsMargins(6, 6, 6, 6);
  v->addWidget(new QLabel(QStringLiteral("Метод отображения фона:"), Page));
  CBGroundStyle = new QComboBox(Page);
  CBGroundStyle->addItems({QStringLiteral("замостить"), QStringLiteral("по центру"), QStringLiteral("растянуть"),
                           QStringLiteral("масштабировать"), QStringLiteral("залить цветом"), QStringLiteral("нет")});
  // Index 2 ("растянуть") is what the box shows before any project has been filled in.
  CBGroundStyle->setCurrentIndex(2);
  v->addWidget(CBGroundStyle);
  v->addWidget(new QLabel(QStringLiteral("Цвет заливки"), Page));
  auto* colourRow = new QHBoxLayout;
  CCB5Ground = new TColorComboBox(Page);
  SpeedButton4 = new QToolButton(Page);
  SpeedButton4->setIcon(LayoutIcon(TLayoutIcon::PickColor));
  SpeedButton4->setToolTip(QStringLiteral("Выбор нестандартного цвета"));
  SpeedButton4->setAutoRaise(true);
  colourRow->addWidget(CCB5Ground, 1);
  colourRow->addWidget(SpeedButton4);
  v->addLayout(colourRow);
  // Hints written with CRLF line breaks are turned into LF. A button without text is shown as an
  // icon only.
  auto tool = [this](const QIcon& icon, const QString& text, const QString& hint) {
    auto* b = new QToolButton(Page);
    b->setIcon(icon);
    b->setText(text);
    b->setToolTip(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
  };
  sb5RotateCCW = tool(AppIcon(TAppIcon::RotateCCW), QString(),
                      QStringLiteral("Повернуть фотографию на 90 градусов \r\nпротив часовой стрелки"));
  sb5RotateCW = tool(AppIcon(TAppIcon::RotateCW), QString(),
                     QStringLiteral("Повернуть фотографию на 90 градусов \r\nпо часовой стрелке"));
  sb5GroundColorCorr = tool(LayoutIcon(TLayoutIcon::ColorCorrect), QStringLiteral("Коррекция цвета"), QString());
  auto* turnRow = new QHBoxLayout;
  turnRow->addWidget(sb5RotateCCW);
  turnRow->addWidget(sb5RotateCW);
  turnRow->addWidget(sb5GroundColorCorr);
  turnRow->addStretch(1);
  v->addLayout(turnRow);
  SB5LoadGround = tool(LayoutIcon(TLayoutIcon::LoadPicture), QStringLiteral("Загрузить из файла"), QString());
  SB5ClearGround = tool(LayoutIcon(TLayoutIcon::ClearPicture), QStringLiteral("Очистить"), QString());
  v->addWidget(SB5LoadGround);
  v->addWidget(SB5ClearGround);
  v->addStretch(1);

  IMainShell& shell = fCtx.Shell;
  // Wraps a handler so that a click runs it inside shell.RunCommand instead of calling it
  // directly.
  auto run = [&shell](std::function<void()> f) { return [&shell, f] { shell.RunCommand(f); }; };
  connect(SB5LoadGround, &QToolButton::clicked, this, run([this] { SB5LoadGroundClick(); }));
  connect(SB5ClearGround, &QToolButton::clicked, this, run([this] { SB5ClearGroundClick(); }));
  connect(CBGroundStyle, &QComboBox::currentIndexChanged, this, run([this] { CBGroundStyleChange(); }));
  connect(CCB5Ground, &TColorComboBox::colorChosen, this, run([this] { CCB5GroundChange(); }));
  connect(SpeedButton4, &QToolButton::clicked, this, run([this] { SpeedButton4Click(); }));
  connect(sb5RotateCW, &QToolButton::clicked, this, run([this] { sb5RotateClick(true); }));
  connect(sb5RotateCCW, &QToolButton::clicked, this, run([this] { sb5RotateClick(false); }));
  connect(sb5GroundColorCorr, &QToolButton::clicked, this, run([this] { sb5GroundColorCorrClick(); }));
}

void TGroundPanel::Fill() {
  const TalbProject* prj = CurrentProject;
  if (!prj) return;
  const QSignalBlocker b1(CBGroundStyle), b2(CCB5Ground);
  // A stored style outside the list shows no selection (-1) rather than a wrong entry;
  // CBGroundStyleChange ignores index -1.
  CBGroundStyle->setCurrentIndex(prj->GroundDrawStyle >= 0 && prj->GroundDrawStyle < CBGroundStyle->count()
                                     ? prj->GroundDrawStyle
                                     : -1);
  CCB5Ground->SetColor(prj->GroundColor);
  // Colour correction is offered only when the tab provides a ChooseCorrections callback.
  sb5GroundColorCorr->setEnabled(bool(fTab.ChooseCorrections));
}

void TGroundPanel::Redraw() {
  TalbProject& prj = *CurrentProject;
  // The event is queued at index 0 for the ground group with csAll, so the whole background is
  // redrawn.
  prj.ChangesList().AddEvent(0, ggGround, csAll);
  prj.SetChanged(true);
  fTab.MakeEditView(true, false);
}

void TGroundPanel::SB5LoadGroundClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  const QString file = Ui().GetOpenFileName(QStringLiteral("Открыть"), QString(), ImageOpenFilter());
  if (file.isEmpty()) return;
  bool loaded = false;
  {
    TBusyCursor busy;
    try {
      // A false return and an EImageError from the loader are both treated as a failed load.
      loaded = prj->SetGround(file);
    } catch (const EImageError&) {
      loaded = false;
    }
  }
  // The background that was there stays.
  if (!loaded) Ui().MessageBox(MsgGroundNotLoaded, MsgError, mbOK, TMsgIcon::Error, mbOK);
  // The view is rebuilt whether or not the load succeeded.
  fTab.MakeEditView(true, false);
}

void TGroundPanel::SB5ClearGroundClick() {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  prj->ClearGround();
  // The view is rebuilt directly here, not through Redraw.
  fTab.MakeEditView(true, false);
}

void TGroundPanel::CBGroundStyleChange() {
  TalbProject* prj = CurrentProject;
  // PanelFilling keeps the handler from writing to the project while the panels are being filled
  // from it.
  if (!prj || fCtx.PanelFilling || CBGroundStyle->currentIndex() < 0) return;
  prj->GroundDrawStyle = CBGroundStyle->currentIndex();
  Redraw();
}

void TGroundPanel::CCB5GroundChange() {
  TalbProject* prj = CurrentProject;
  if (!prj || fCtx.PanelFilling) return;
  // An unchanged colour returns early, so picking the current colour again does not mark the
  // project changed.
  if (CCB5Ground->Color() == prj->GroundColor) return;
  prj->GroundColor = CCB5Ground->Color();
  Redraw();
}

void TGroundPanel::SpeedButton4Click() {
  // PickColor is an optional callback. An invalid QColor means nothing was picked.
  if (!CurrentProject || !fTab.PickColor) return;
  const QColor c = fTab.PickColor(QColor::fromRgb(WinColorToColor32(CurrentProject->GroundColor)));
  if (!c.isValid()) return;
  // The colour picked is the fill colour, as one picked in the box.
  CCB5Ground->SetColor(Color32ToWinColor(c.rgb()));
  // The handler compares the box's colour with the project's, so a picked colour equal to the
  // current one changes nothing.
  CCB5GroundChange();
}

void TGroundPanel::sb5RotateClick(bool clockwise) {
  TalbProject* prj = CurrentProject;
  if (!prj) return;
  // The value is assigned, not added to: 1 for clockwise, 3 for counter-clockwise. Pressing the
  // same button twice stores the same value.
  prj->GroundRotate = clockwise ? 1 : 3;
  Redraw();
}

void TGroundPanel::sb5GroundColorCorrClick() {
  TalbProject* prj = CurrentProject;
  // Runs only while row 0 of the layer list, the background row, is selected.
  if (!prj || fTab.Layers->lb5Files->currentRow() != 0 || !fTab.ChooseCorrections) return;
  TBitmap32 picture;
  // Without a readable, non-empty background picture there is nothing to correct.
  if (!prj->GetGround(picture) || picture.Empty()) return;
  TColorCorrection c{prj->RCorr(), prj->GCorr(), prj->BCorr(), prj->Bright()};
  if (fTab.ChooseCorrections(picture, c)) {
    // The change flag is set only when some value differs. The values are stored and the event
    // queued whenever the dialog is accepted.
    if (c.R != prj->RCorr() || c.G != prj->GCorr() || c.B != prj->BCorr() || c.Bright != prj->Bright())
      prj->SetChanged(true);
    prj->SetRGBBright(c.R, c.G, c.B, c.Bright);
    prj->ChangesList().AddEvent(0, ggGround, csAll);
  }
  // The view is rebuilt even when the dialog is cancelled.
  fTab.MakeEditView(true, false);
}
