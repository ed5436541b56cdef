#pragma once
// TEFont: the text style of captions, text layers and project defaults. A plain
// record shared by the settings, the caption renderer and the file formats.

#include <QString>

#include "core/base/wincolor.h"

enum class TTextAlign { taLeft = 0, taCenter = 1, taRight = 2 };

struct TEFont {
  QString Name = QStringLiteral("Arial");
  double Size = 5.0;  // character cell height in millimetres
  bool Italic = true;
  bool Bold = false;
  bool UnderLine = false;
  TColor Color = clBlack;
  bool AntiAliasing = true;  // kept and edited; drawing always anti-aliases
  bool Shadow = false;
  int ShadDist = 5;  // pixels of the drawing resolution; also the shadow's blur radius
  TColor ShadColor = clBlack;
  bool ShadBlur = false;
  bool Glow = false;
  int GlowDist = 5;  // pixels of the drawing resolution
  TColor GlowColor = clWhite;
  bool GlowBlur = false;  // kept and edited; the glow is always blurred
  TTextAlign TextAlign = TTextAlign::taLeft;

  bool operator==(const TEFont&) const = default;
};
