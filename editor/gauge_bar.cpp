#include "editor/gauge_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

TGaugeBar::TGaugeBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  setTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

void TGaugeBar::paintEvent(QPaintEvent* e) {
  if (HandleStyle != 1) {
    QSlider::paintEvent(e);
    return;
  }
  QStyleOptionSlider opt;
  initStyleOption(&opt);
  QPainter p(this);
  // The groove as the style draws it, the handle our own.
  opt.subControls = QStyle::SC_SliderGroove;
  style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
  QRect h = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
  if (h.isEmpty()) return;
  h.adjust(1, 1, -1, -1);
  p.setPen(palette().color(QPalette::Dark));
  p.setBrush(palette().color(QPalette::Button));
  p.drawRect(h.adjusted(0, 0, -1, -1));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const int mid = (h.top() + h.bottom()) / 2;
  const QPoint left[3] = {h.topLeft(), h.bottomLeft(), QPoint(h.left() + 6, mid)};
  const QPoint right[3] = {h.topRight(), h.bottomRight(), QPoint(h.right() - 6, mid)};
  p.drawPolygon(left, 3);
  p.drawPolygon(right, 3);
}

TValuePanel::TValuePanel(TGaugeBar* gauge, QWidget* parent) : QLabel(parent), fGauge(gauge) {
  setAlignment(Qt::AlignCenter);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setFrameShape(QFrame::Box);
  setToolTip(QString(kValuePanelHint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  setText(QString::number(gauge->value()));
  connect(gauge, &QSlider::valueChanged, this, [this](int v) { setText(QString::number(v)); });
}

void TValuePanel::mousePressEvent(QMouseEvent* e) {
  int step = e->button() == Qt::RightButton ? -1 : 1;
  if (e->modifiers() & Qt::ControlModifier) step *= 5;
  fGauge->setValue(fGauge->value() + step);  // the gauge keeps its range
  fDragging = true;
  fLastY = e->position().toPoint().y();
}

void TValuePanel::mouseMoveEvent(QMouseEvent* e) {
  const int y = e->position().toPoint().y();
  if (fDragging && (e->buttons() & Qt::LeftButton)) {
    // Upward increases; a slow drag of one pixel per move changes nothing.
    const int d = (fLastY - y) / 2;
    if (d != 0) fGauge->setValue(fGauge->value() + d);
  }
  fLastY = y;
}

void TValuePanel::mouseReleaseEvent(QMouseEvent*) { fDragging = false; }
