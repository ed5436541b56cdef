#pragma once
// The gauge bars of the editor's panels and dialogs, and the small value panels
// beside them.
//
// A gauge bar runs its change handler (valueChanged) on every change of its
// position, by the user or by code, and keeps the position within its range.
// A value panel shows its gauge's value; a click moves the gauge by one (the
// right button down, any other up; five times with Ctrl) and a drag up or down
// moves it by half the mouse's travel in pixels. Any label can be made one.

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

// Makes `panel` (a label beside `gauge`) a value panel: it shows the gauge's
// value, and clicks and drags on it move the gauge. The driver lives as long as
// the panel.
class TValuePanelDriver : public QObject {
  Q_OBJECT
 public:
  TValuePanelDriver(QLabel* panel, QSlider* gauge);
  QSlider* Gauge() const { return fGauge; }
  // A drag started on the panel is under way.
  bool Dragging() const { return fDragging; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QLabel* fPanel;
  QSlider* fGauge;
  bool fDragging = false;
  int fLastY = 0;
};

// A new white value panel for `gauge`, driven as above, with the usual hint.
QLabel* MakeValuePanel(QSlider* gauge, QWidget* parent);

// The hint of every value panel.
inline const QString kValuePanelHint =
    QStringLiteral("Левая кнопка мыши - увеличить параметр на 1\r\nПравая кнопка мыши - уменьшить параметр на 1");
