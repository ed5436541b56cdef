/*
 * Paints the editor's gauge bars and ties value panels to them. A TGaugeBar is a QSlider that
 * reports every move; with HandleStyle 1 it paints its own handle over the style's groove.
 * MakeValuePanel builds a white boxed label and hands it to a TValuePanelDriver. The driver is
 * parented to the label and turns the label's mouse events into setValue calls on the gauge. The
 * gauge's valueChanged rewrites the label's text, so a change by code and a click on the panel
 * both show on it.
 */
#include "editor/gauge_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionSlider>

TGaugeBar::TGaugeBar(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {
  setTracking(true);
  // The bar never takes the keyboard focus, neither by click nor by Tab.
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
  // An empty handle rectangle leaves only the groove drawn.
  if (h.isEmpty()) return;
  h.adjust(1, 1, -1, -1);
  p.setPen(palette().color(QPalette::Dark));
  p.setBrush(palette().color(QPalette::Button));
  // The box is shrunk by one more pixel on the right and bottom so the pen's outline stays inside
  // h.
  p.drawRect(h.adjusted(0, 0, -1, -1));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const int mid = (h.top() + h.bottom()) / 2;
  // Each triangle's base is a whole side of the handle and its tip is 6 pixels inward at the
  // vertical middle; a handle from y 2 to y 12 puts both tips at y 7.
  const QPoint left[3] = {h.topLeft(), h.bottomLeft(), QPoint(h.left() + 6, mid)};
  const QPoint right[3] = {h.topRight(), h.bottomRight(), QPoint(h.right() - 6, mid)};
  p.drawPolygon(left, 3);
  p.drawPolygon(right, 3);
}

// Parented to the panel, so the driver is deleted with it.
TValuePanelDriver::TValuePanelDriver(QLabel* panel, QSlider* gauge) : QObject(panel), fPanel(panel), fGauge(gauge) {
  panel->setText(QString::number(gauge->value()));
  connect(gauge, &QSlider::valueChanged, panel, [panel](int v) { panel->setText(QString::number(v)); });
  panel->installEventFilter(this);
}

bool TValuePanelDriver::eventFilter(QObject* watched, QEvent* e) {
  if (watched != fPanel) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      const auto* m = static_cast<QMouseEvent*>(e);
      int step = m->button() == Qt::RightButton ? -1 : 1;
      if (m->modifiers() & Qt::ControlModifier) step *= 5;
      fGauge->setValue(fGauge->value() + step);  // the gauge keeps its range
      fDragging = true;
      // The press starts a drag from this y, and it is consumed so the label itself never sees it.
      fLastY = m->position().toPoint().y();
      return true;
    }
    case QEvent::MouseMove: {
      const auto* m = static_cast<QMouseEvent*>(e);
      const int y = m->position().toPoint().y();
      if (fDragging && (m->buttons() & Qt::LeftButton)) {
        // Upward increases; a slow drag of one pixel per move changes nothing.
        const int d = (fLastY - y) / 2;
        // Integer division truncates toward zero and fLastY still moves on, so the odd pixel is
        // lost: 5 pixels up gives +2, and 5 pixels down gives -2.
        if (d != 0) fGauge->setValue(fGauge->value() + d);
      }
      fLastY = y;
      return true;
    }
    // A release of any button ends the drag.
    case QEvent::MouseButtonRelease:
      fDragging = false;
      return true;
    default:
      // Other event types, and every event of an object other than the panel, pass on untouched.
      return false;
  }
}

QLabel* MakeValuePanel(QSlider* gauge, QWidget* parent) {
  auto* p = new QLabel(parent);
  p->setAlignment(Qt::AlignCenter);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, Qt::white);
  p->setPalette(pal);
  p->setFrameShape(QFrame::Box);
  // The hint's CRLF line break becomes a plain LF for the tooltip.
  p->setToolTip(QString(kValuePanelHint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // The pointer is not kept, because the label owns the driver.
  new TValuePanelDriver(p, gauge);
  return p;
}
