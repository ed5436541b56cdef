/*
 * Paints the status bar's progress gauge. SetPosition stores a clamped percentage and repaints at
 * once, and paintEvent hands the whole widget to StatusBarDrawPanel.
 */
#include "widgets/gauge_panel.h"

#include <QPainter>

TGaugePanel::TGaugePanel(QWidget* parent) : QWidget(parent) {
  setFixedWidth(200);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize TGaugePanel::sizeHint() const { return QSize(200, fontMetrics().height() + 4); }

void TGaugePanel::SetPosition(int percent) {
  percent = qBound(0, percent, 100);
  // An unchanged value skips the synchronous repaint, which would otherwise run on every call
  // during long work.
  if (percent == fPosition) return;
  fPosition = percent;
  repaint();
}

void TGaugePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  StatusBarDrawPanel(p, rect());
}

void TGaugePanel::StatusBarDrawPanel(QPainter& p, const QRect& r) {
  // The bar starts one pixel inside the left edge; at 50 % it ends at left + 100.
  if (fPosition != 0) {
    // Two pixels per percent, so 100 % fills the whole 200-pixel panel.
    p.fillRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.left() + 2 * fPosition, r.bottom() - 1)),
               palette().color(QPalette::Highlight));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r, Qt::AlignCenter, QString::number(fPosition) + QLatin1Char('%'));
  } else {
    // At 0 the panel is cleared to the window colour, so an earlier bar and its text disappear.
    p.fillRect(r.adjusted(1, 1, 0, -1), palette().color(QPalette::Window));
  }
}
