/*
 * Builds the editor's brush option pages and the brush pop-up. TToolOptions stacks a brush page
 * and a fill page, each laid out from gauge rows, and ShowToolOptions picks and trims the page for
 * a tool id. TFormBrushes repeats the editor's size and pressure sliders. Popup copies their state
 * into its own gauges under a signal blocker. After that, each change to a pop-up gauge is written
 * back to the editor's slider, so the editor's own handlers do all the work.
 */
#include "editor/tool_options.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Tool ids whose pages differ from the brush page.
constexpr int kToolDodge = 2, kToolBurn = 5, kToolPaint = 10, kToolWand = 14, kToolFill = 15, kToolPicker = 17;

TGaugeBar* MakeGauge(int min, int max, int value, QWidget* parent) {
  auto* g = new TGaugeBar(Qt::Horizontal, parent);
  g->setRange(min, max);
  g->setValue(value);
  return g;
}

// A row of the pages: the label with the value panel at its right end, the
// gauge under them.
void AddGaugeRow(QGridLayout* grid, int row, QLabel* label, TGaugeBar* gauge, QLabel* panel) {
  // A fixed size keeps the value panels the same width on every row, whatever number they show.
  panel->setFixedSize(34, 17);
  // Each logical row uses two grid rows: label and panel on row 2r, the gauge across both columns
  // on row 2r + 1. The three brush rows therefore fill grid rows 0 to 5.
  grid->addWidget(label, row * 2, 0);
  grid->addWidget(panel, row * 2, 1, Qt::AlignRight);
  grid->addWidget(gauge, row * 2 + 1, 0, 1, 2);
}

}  // namespace

TToolOptions::TToolOptions(QWidget* parent) : QWidget(parent) {
  nbkInstruments = new QStackedWidget(this);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(nbkInstruments);

  pageDefault = new QWidget;
  auto* grid = new QGridLayout(pageDefault);
  lblBrushSize = new QLabel(QStringLiteral("Размер"), pageDefault);
  // The form's minimum of the three brush gauges is 5; the editor lowers it to 2.
  gbBrushSize = MakeGauge(5, 600, 40, pageDefault);
  pnlBrushSize = MakeValuePanel(gbBrushSize, pageDefault);
  lblExposure = new QLabel(QStringLiteral("Нажим"), pageDefault);
  gbExposure = MakeGauge(5, 99, 20, pageDefault);
  pnlExposure = MakeValuePanel(gbExposure, pageDefault);
  lblHardness = new QLabel(QStringLiteral("Жесткость"), pageDefault);
  gbHardness = MakeGauge(5, 99, 20, pageDefault);
  pnlHardness = MakeValuePanel(gbHardness, pageDefault);
  AddGaugeRow(grid, 0, lblBrushSize, gbBrushSize, pnlBrushSize);
  AddGaugeRow(grid, 1, lblExposure, gbExposure, pnlExposure);
  AddGaugeRow(grid, 2, lblHardness, gbHardness, pnlHardness);
  lblToneRange = new QLabel(QStringLiteral("Диапазон"), pageDefault);
  cbToneRange = new QComboBox(pageDefault);
  cbToneRange->addItems({QStringLiteral("Весь"), QStringLiteral("Тени"), QStringLiteral("Полутона"),
                         QStringLiteral("Блики")});
  cbToneRange->setCurrentIndex(0);
  // Rows 6 and 7 come right after the three gauge rows; the stretch on row 8 keeps everything at
  // the top of the page.
  grid->addWidget(lblToneRange, 6, 0, 1, 2);
  grid->addWidget(cbToneRange, 7, 0, 1, 2);
  grid->setRowStretch(8, 1);
  nbkInstruments->addWidget(pageDefault);

  pageFill = new QWidget;
  auto* fill = new QGridLayout(pageFill);
  lblTolerance = new QLabel(QStringLiteral("Порог"), pageFill);
  gbTolerance = MakeGauge(0, 99, 8, pageFill);
  pnlTolerance = MakeValuePanel(gbTolerance, pageFill);
  AddGaugeRow(fill, 0, lblTolerance, gbTolerance, pnlTolerance);
  cbAntiAliasing = new QCheckBox(QStringLiteral("Сглаживание"), pageFill);
  // The single tolerance row takes grid rows 0 and 1, so the check box goes on row 2 and the
  // stretch on row 3.
  fill->addWidget(cbAntiAliasing, 2, 0, 1, 2);
  fill->setRowStretch(3, 1);
  nbkInstruments->addWidget(pageFill);

  // Id 0 matches none of the listed tools, so the control starts on the brush page with the tone
  // range hidden.
  ShowToolOptions(0);
}

void TToolOptions::ShowToolOptions(int tool) {
  // The stack is shown again first, because the colour picker hides it and a later tool must bring
  // it back.
  nbkInstruments->setVisible(true);
  switch (tool) {
    case kToolDodge:
    case kToolBurn:
      nbkInstruments->setCurrentWidget(pageDefault);
      lblToneRange->setText(QStringLiteral("Диапазон"));
      lblToneRange->setVisible(true);
      cbToneRange->setVisible(true);
      break;
    case kToolWand:
    case kToolFill:
      nbkInstruments->setCurrentWidget(pageFill);
      // The wand shares the fill page, but only the fill uses anti-aliasing.
      cbAntiAliasing->setVisible(tool == kToolFill);
      break;
    case kToolPicker:
      nbkInstruments->setVisible(false);
      break;
    case kToolPaint:
    default:
      nbkInstruments->setCurrentWidget(pageDefault);
      lblToneRange->setText(QStringLiteral("Диапазон"));
      lblToneRange->setVisible(false);
      cbToneRange->setVisible(false);
      break;
  }
}

// As a Qt::Popup the frame closes when the user clicks outside it.
TFormBrushes::TFormBrushes(QSlider* brushSize, QSlider* exposure, QWidget* owner)
    : QFrame(owner, Qt::Popup), EditorBrushSize(brushSize), EditorExposure(exposure) {
  setWindowTitle(QStringLiteral("Настройки кистей"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setFixedSize(195, 91);
  auto* grid = new QGridLayout(this);
  lblBrushSize = new QLabel(QStringLiteral("Размер"), this);
  // The pop-up's own minimum differs from the panel's gauges. Popup replaces the range with the
  // editor's anyway.
  GBBrushSize = MakeGauge(2, 600, 40, this);
  pnlBrushSize = MakeValuePanel(GBBrushSize, this);
  lblExposure = new QLabel(QStringLiteral("Нажим"), this);
  GBExposure = MakeGauge(2, 99, 20, this);
  pnlExposure = MakeValuePanel(GBExposure, this);
  AddGaugeRow(grid, 0, lblBrushSize, GBBrushSize, pnlBrushSize);
  AddGaugeRow(grid, 1, lblExposure, GBExposure, pnlExposure);
  // Each change goes to the editor's own gauge, which runs the editor's handler.
  connect(GBBrushSize, &QSlider::valueChanged, this, [this](int v) { EditorBrushSize->setValue(v); });
  connect(GBExposure, &QSlider::valueChanged, this, [this](int v) { EditorExposure->setValue(v); });
}

void TFormBrushes::Popup(const QPoint& screenPos) {
  auto copy = [](const QSlider* from, TGaugeBar* to, QLabel* label) {
    // Without the blocker, setRange and setValue would emit valueChanged. The connected lambda
    // would then write the value back into the editor's slider and run the editor's handler for
    // nothing.
    const QSignalBlocker block(to);
    to->setRange(from->minimum(), from->maximum());
    to->setValue(from->value());
    to->setEnabled(from->isEnabled());
    // Visibility relative to the parent reflects the slider's own hidden flag, even while the
    // editor's panel itself is not on screen.
    const bool visible = from->isVisibleTo(from->parentWidget());
    to->setVisible(visible);
    label->setVisible(visible);
  };
  copy(EditorBrushSize, GBBrushSize, lblBrushSize);
  copy(EditorExposure, GBExposure, lblExposure);
  // The panels are set by hand, because the copy ran with the gauges' signals blocked.
  pnlBrushSize->setText(QString::number(GBBrushSize->value()));
  pnlExposure->setText(QString::number(GBExposure->value()));
  move(screenPos);
  show();
}

void TFormBrushes::keyPressEvent(QKeyEvent* e) {
  // Only a bare Esc hides the pop-up; every other key, including Esc with modifiers, goes to
  // QFrame.
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QFrame::keyPressEvent(e);
}
