#pragma once
// The option pages of the editor's brush panel ("Параметры кисти"): brush size,
// pressure, hardness and tone range for the brushes (page "Default"), tolerance
// and anti-aliasing for the fill (page "Fill"), each gauge with its value panel;
// and the borderless brush pop-up that repeats the size and pressure gauges
// next to the mouse.
//
// The editor connects to the gauges' valueChanged (every change, by the user or
// by code) and to the tone-range list's activation.

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QStackedWidget>

#include "editor/gauge_bar.h"

class TToolOptions : public QWidget {
  Q_OBJECT
 public:
  explicit TToolOptions(QWidget* parent = nullptr);

  // Shows the page of `tool`: dodge and burn show the tone range, the fill its
  // tolerance with anti-aliasing, the magic wand its tolerance alone, the colour
  // picker no page at all; every other tool (and none) the brush page without
  // the tone range.
  void ShowToolOptions(int tool);

  QStackedWidget* nbkInstruments;
  QWidget* pageDefault;
  QWidget* pageFill;
  QLabel* lblBrushSize;
  TGaugeBar* gbBrushSize;
  QLabel* pnlBrushSize;
  QLabel* lblExposure;
  TGaugeBar* gbExposure;
  QLabel* pnlExposure;
  QLabel* lblHardness;
  TGaugeBar* gbHardness;
  QLabel* pnlHardness;
  QLabel* lblToneRange;
  QComboBox* cbToneRange;
  QLabel* lblTolerance;
  TGaugeBar* gbTolerance;
  QLabel* pnlTolerance;
  QCheckBox* cbAntiAliasing;
};

// The brush pop-up: the editor's size and pressure gauges repeated next to the
// mouse on a right click with a brush. Clicking outside it or pressing Esc
// hides it.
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
