#pragma once
// The brush pop-up: the editor's size and pressure gauges repeated next to the
// mouse on a right click with a brush, each with its value panel. Clicking
// outside it or pressing Esc hides it.

#include <QFrame>
#include <QLabel>
#include <QSlider>

#include "editor/gauge_bar.h"

class TFormBrushes : public QFrame {
  Q_OBJECT
 public:
  // The editor's gauges (not owned) that the pop-up repeats and drives.
  TFormBrushes(QSlider* brushSize, QSlider* exposure, QWidget* owner = nullptr);

  // Copies range, position, enabled state and visibility of the editor's two
  // gauges, then shows the pop-up with its top-left at `screenPos`.
  void Popup(const QPoint& screenPos);

  QSlider* EditorBrushSize;
  QSlider* EditorExposure;
  QLabel* lblBrushSize;
  TGaugeBar* GBBrushSize;
  QLabel* pnlBrushSize;
  QLabel* lblExposure;
  TGaugeBar* GBExposure;
  QLabel* pnlExposure;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};
