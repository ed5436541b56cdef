/*
 * Builds the two fixed-size correction dialogs by hand on one base. The base gives the value
 * panel, a gauge bound through a member pointer to one field of its levels, and the OK and Cancel
 * buttons. Each dialog lays out three rows of label or swatch, panel and gauge by looping over
 * parallel arrays of texts, pointers to its own member fields and level members. A gauge move
 * writes the panel text, then the level field, then calls OnLevelsChanged with the whole levels
 * struct.
 */
#include "editor/correction_dialogs.h"

#include <QPushButton>

namespace {

// A 15 x 15 square owned by its parent, so the caller may drop the returned pointer, as the
// colour-balance loop does.
QWidget* Swatch(QColor colour, QWidget* parent, int x, int y) {
  auto* w = new QWidget(parent);
  w->setGeometry(x, y, 15, 15);
  w->setAutoFillBackground(true);
  QPalette pal = w->palette();
  pal.setColor(QPalette::Window, colour);
  w->setPalette(pal);
  return w;
}

}  // namespace

TCorrectionDialog::TCorrectionDialog(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
}

QLabel* TCorrectionDialog::MakeValuePanel(QWidget* parent) {
  auto* p = new QLabel(QStringLiteral("0"), parent);
  p->setAlignment(Qt::AlignCenter);
  p->setFrameShape(QFrame::Box);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, Qt::white);
  p->setPalette(pal);
  return p;
}

TGaugeBar* TCorrectionDialog::MakeLevelGauge(int TCorrectionLevels::*level, QLabel* panel) {
  auto* g = new TGaugeBar(Qt::Horizontal, this);
  g->setRange(-100, 100);
  // The value is set before the connection exists, so building a dialog emits no level change.
  g->setValue(0);
  // The member pointer picks the field this gauge writes; the callback gets the levels with this
  // move already applied.
  connect(g, &QSlider::valueChanged, this, [this, level, panel](int v) {
    panel->setText(QString::number(v));
    fLevels.*level = v;
    if (OnLevelsChanged) OnLevelsChanged(fLevels);
  });
  return g;
}

void TCorrectionDialog::AddButtons() {
  auto* ok = new QPushButton(QStringLiteral("Ок"), this);
  auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
  ok->setObjectName(QStringLiteral("bbOk"));
  cancel->setObjectName(QStringLiteral("bbCancel"));
  // Placed from the dialog's current size, so AddButtons must come after setFixedSize: 394 x 180
  // puts OK at (224, 147).
  ok->setGeometry(width() - 170, height() - 33, 75, 25);
  cancel->setGeometry(width() - 88, height() - 33, 75, 25);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFormImage_BrCntr::TFormImage_BrCntr(QWidget* parent) : TCorrectionDialog(parent) {
  setObjectName(QStringLiteral("FormImage_BrCntr"));
  setWindowTitle(QStringLiteral("Яркость/Контрастность"));
  setFixedSize(394, 180);
  const QString labels[3] = {QStringLiteral("Яркость"), QStringLiteral("Контраст"), QStringLiteral("Насыщенность")};
  QLabel** panels[3] = {&pnlBrightness, &pnlContrast, &pnlSaturation};
  TGaugeBar** gauges[3] = {&GBBright, &GBContrast, &GBSaturation};
  // The arrays are parallel: row i uses label i, panel i, gauge i and level i.
  int TCorrectionLevels::*levels[3] = {&TCorrectionLevels::Bright, &TCorrectionLevels::Contrast,
                                       &TCorrectionLevels::Saturation};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(labels[i], this);
    // Rows are 44 pixels apart, with the label at the row's top and the gauge 18 pixels lower.
    label->setGeometry(12, 8 + i * 44, 200, 17);
    *panels[i] = MakeValuePanel(this);
    (*panels[i])->setGeometry(342, 8 + i * 44, 40, 17);
    *gauges[i] = MakeLevelGauge(levels[i], *panels[i]);
    (*gauges[i])->setGeometry(12, 26 + i * 44, 370, 16);
  }
  AddButtons();
}

TFormImage_Colors::TFormImage_Colors(QWidget* parent) : TCorrectionDialog(parent) {
  setObjectName(QStringLiteral("FormImage_Colors"));
  setWindowTitle(QStringLiteral("Цветовой баланс"));
  setFixedSize(430, 146);
  auto* caption = new QLabel(QStringLiteral("Уровни цвета:"), this);
  caption->setGeometry(12, 8, 100, 17);
  QLabel** panels[3] = {&pnl_R, &pnl_G, &pnl_B};
  TGaugeBar** gauges[3] = {&GB_R, &GB_G, &GB_B};
  int TCorrectionLevels::*levels[3] = {&TCorrectionLevels::R, &TCorrectionLevels::G, &TCorrectionLevels::B};
  // The swatches frame each gauge, with cyan, magenta and yellow on the left and red, green and
  // blue on the right.
  const QColor left[3] = {Qt::cyan, Qt::magenta, Qt::yellow};
  const QColor right[3] = {Qt::red, Qt::green, Qt::blue};
  for (int i = 0; i < 3; ++i) {
    *panels[i] = MakeValuePanel(this);
    (*panels[i])->setGeometry(116 + i * 46, 8, 40, 17);
    // Gauge rows start at y 34 and are 24 pixels apart, below the row of value panels.
    const int y = 34 + i * 24;
    Swatch(left[i], this, 12, y);
    *gauges[i] = MakeLevelGauge(levels[i], *panels[i]);
    (*gauges[i])->setGeometry(32, y, 366, 16);
    Swatch(right[i], this, 403, y);
  }
  AddButtons();
}
