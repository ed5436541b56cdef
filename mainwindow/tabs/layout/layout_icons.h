#pragma once
// The icons of the tab "Верстка": its canvas tools, layer buttons and panel
// buttons, drawn in code like the program's other icons.

#include <QIcon>

enum class TLayoutIcon {
  ZoomIn,
  ZoomOut,
  FitPage,
  Sight,
  Slices,
  Grid,
  AutoPlace,
  NewGraphLayer,
  NewTextLayer,
  DeleteLayer,
  Link,
  ColorCorrect,
  LoadPicture,
  ClearPicture,
  PickColor,
  ArrowLeft,
  ArrowRight,
  ArrowUp,
  ArrowDown,
  Slider,
};

QIcon LayoutIcon(TLayoutIcon kind);
