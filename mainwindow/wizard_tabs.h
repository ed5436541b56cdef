#pragma once
// The page control of the wizard. A click, a key or the wheel on its tab bar
// only asks for another tab; the window decides whether the page may be left.

#include <QTabBar>
#include <QTabWidget>

class TWizardTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TWizardTabBar(QWidget* parent = nullptr) : QTabBar(parent) {}
 signals:
  void changeRequested(int index);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
};

class TWizardTabs : public QTabWidget {
  Q_OBJECT
 public:
  explicit TWizardTabs(QWidget* parent = nullptr);
  TWizardTabBar* Bar() const { return fBar; }
  // Shows a tab without asking anyone (the program's own changes).
  void ShowTab(int index);
 signals:
  void changeRequested(int index);

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TWizardTabBar* fBar;
};
