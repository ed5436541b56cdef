#pragma once
// The gauge bars of the editor's panels and dialogs, and the small value panels
// beside them.
//
// A gauge bar runs its change handler (valueChanged) on every change of its
// position, by the user or by code, and keeps the position within its range.
// A value panel shows its gauge's value; a click moves the gauge by one (the
// right button down, any other up; five times with Ctrl) and a drag up or down
// moves it by half the mouse's travel in pixels.

#include <QLabel>
#include <QSlider>

class TGaugeBar : public QSlider {
  Q_OBJECT
 public:
  explicit TGaugeBar(Qt::Orientation orientation, QWidget* parent = nullptr);

  // 1: the handle drawn as a button-face box with two white triangles pointing
  // inward from its sides (the picker's hue gauge); 0: the usual handle.
  int HandleStyle = 0;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class TValuePanel : public QLabel {
  Q_OBJECT
 public:
  // `gauge` is moved by the panel; the panel shows the gauge's value.
  explicit TValuePanel(TGaugeBar* gauge, QWidget* parent = nullptr);

  TGaugeBar* Gauge() const { return fGauge; }
  // A drag started on this panel is under way.
  bool Dragging() const { return fDragging; }

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TGaugeBar* fGauge;
  bool fDragging = false;
  int fLastY = 0;
};

// The hint of every value panel.
inline const QString kValuePanelHint =
    QStringLiteral("Левая кнопка мыши - увеличить параметр на 1\r\nПравая кнопка мыши - уменьшить параметр на 1");
