/*
 * Builds a pop-up frame with two gauge rows that repeat two sliders held elsewhere, and sends
 * every change back to those sliders. The constructor lays out each label, value panel and gauge,
 * and connects each gauge to set its editor slider. Popup copies the editor sliders' state into
 * the gauges before each showing. Esc with no modifier hides the frame.
 */
#include "editor/brush_popup.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace {

TGaugeBar* MakeGauge(int min, int max, int value, QWidget* parent) {
  auto* g = new TGaugeBar(Qt::Horizontal, parent);
  g->setRange(min, max);
  g->setValue(value);
  return g;
}

// The label with the value panel at its right end, the gauge under them.
void AddGaugeRow(QGridLayout* grid, int row, QLabel* label, TGaugeBar* gauge, QLabel* panel) {
  // Each row index takes two layout rows: row 0 uses layout rows 0 and 1, and row 1 uses rows 2
  // and 3. The gauge spans both columns under its label and panel.
  panel->setFixedSize(34, 17);
  grid->addWidget(label, row * 2, 0);
  grid->addWidget(panel, row * 2, 1, Qt::AlignRight);
  grid->addWidget(gauge, row * 2 + 1, 0, 1, 2);
}

}  // namespace

TFormBrushes::TFormBrushes(QSlider* brushSize, QSlider* exposure, QWidget* owner)
    : QFrame(owner, Qt::Popup), EditorBrushSize(brushSize), EditorExposure(exposure) {
  setObjectName(QStringLiteral("FormBrushes"));
  setWindowTitle(QStringLiteral("Настройки кистей"));
  setFrameShape(QFrame::Panel);
  setFrameShadow(QFrame::Sunken);
  setFixedSize(195, 91);
  auto* grid = new QGridLayout(this);
  lblBrushSize = new QLabel(QStringLiteral("Размер"), this);
  // The range 2..600 and the value 40 only hold until the first Popup, which overwrites range and
  // value from the editor slider.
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
    // Blocking the gauge's signals keeps setRange and setValue from firing valueChanged, which
    // would write the value straight back to the editor slider.
    const QSignalBlocker block(to);
    to->setRange(from->minimum(), from->maximum());
    to->setValue(from->value());
    to->setEnabled(from->isEnabled());
    // Visibility is taken relative to the slider's parent, so a slider hidden only because its
    // window is not shown still counts as visible.
    const bool visible = from->isVisibleTo(from->parentWidget());
    to->setVisible(visible);
    label->setVisible(visible);
  };
  copy(EditorBrushSize, GBBrushSize, lblBrushSize);
  copy(EditorExposure, GBExposure, lblExposure);
  // The panel texts are written here because the blocked setValue calls above emitted no change
  // signals.
  pnlBrushSize->setText(QString::number(GBBrushSize->value()));
  pnlExposure->setText(QString::number(GBExposure->value()));
  move(screenPos);
  show();
}

void TFormBrushes::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
    hide();
    return;
  }
  QFrame::keyPressEvent(e);
}
