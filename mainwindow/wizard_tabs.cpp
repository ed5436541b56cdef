/*
 * Tab bar and tab widget that turn a left click, an arrow key on the bar, or Ctrl+Tab, Ctrl+PgUp
 * or Ctrl+PgDn on the widget into a changeRequested signal carrying the wanted index, without
 * switching the page themselves. The widget forwards the bar's signal as its own. The owner
 * decides, then calls ShowTab, which switches with the widget's signals blocked. The wheel
 * switches nothing.
 */
#include "mainwindow/wizard_tabs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

void TWizardTabBar::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    const int i = tabAt(e->position().toPoint());
    if (i >= 0 && i != currentIndex()) emit changeRequested(i);
    e->accept();
    return;
  }
  QTabBar::mousePressEvent(e);
}

void TWizardTabBar::keyPressEvent(QKeyEvent* e) {
  const int step = (e->key() == Qt::Key_Left || e->key() == Qt::Key_Up)      ? -1
                   : (e->key() == Qt::Key_Right || e->key() == Qt::Key_Down) ? 1
                                                                             : 0;
  if (step == 0) {
    QTabBar::keyPressEvent(e);
    return;
  }
  int i = currentIndex() + step;
  while (i >= 0 && i < count() && !isTabVisible(i)) i += step;
  if (i >= 0 && i < count()) emit changeRequested(i);
  e->accept();
}

void TWizardTabBar::wheelEvent(QWheelEvent* e) { e->ignore(); }

TWizardTabs::TWizardTabs(QWidget* parent) : QTabWidget(parent), fBar(new TWizardTabBar(this)) {
  setTabBar(fBar);
  connect(fBar, &TWizardTabBar::changeRequested, this, &TWizardTabs::changeRequested);
}

void TWizardTabs::ShowTab(int index) {
  // Keeps the widget's own signals, such as currentChanged, from firing during the switch.
  const QSignalBlocker block(this);
  setCurrentIndex(index);
}

void TWizardTabs::keyPressEvent(QKeyEvent* e) {
  // Ctrl+Tab and Ctrl+PgUp/PgDn ask like a click does.
  const bool ctrl = e->modifiers() & Qt::ControlModifier;
  int step = 0;
  if (ctrl && (e->key() == Qt::Key_Tab || e->key() == Qt::Key_PageDown)) step = 1;
  if (ctrl && (e->key() == Qt::Key_Backtab || e->key() == Qt::Key_PageUp)) step = -1;
  if (step == 0) {
    QTabWidget::keyPressEvent(e);
    return;
  }
  // Wraps around without skipping hidden tabs: with 5 tabs, Ctrl+Tab on tab 4 asks for (4+1+5)%5 =
  // 0, and Ctrl+PgUp on tab 0 asks for 4.
  const int i = (currentIndex() + step + count()) % count();
  emit changeRequested(i);
  e->accept();
}
