#pragma once
// What the editor window keeps in the main settings file between sessions:
// section "FormEditor" (window place, brush gauges, tone range, zoom step,
// tool windows wanted, maximised), section "Panels" (the two collapsible
// panels) and section "Colors" (the named colour set, read only).
//
// Values read from the file are kept within their controls' ranges: gauges
// and list indices are clamped and the colour set holds at most
// kMaxEditorColors entries, so a damaged or hand-edited file cannot put the
// controls out of range or make the editor read without end.

#include <QRect>
#include <QString>
#include <vector>

#include "core/base/wincolor.h"

class TIniFile;

inline const QString kEditorSection = QStringLiteral("FormEditor");
inline const QString kPanelsSection = QStringLiteral("Panels");
inline const QString kColorsSection = QStringLiteral("Colors");
inline constexpr int kMaxEditorColors = 256;

struct TNamedColor {
  QString name;
  TColor value = 0;  // a Windows colour value (red in the low byte)
  bool operator==(const TNamedColor&) const = default;
};

struct TEditorSettings {
  // Window place; with `maximized` the window opens maximised. A section
  // missing "l" or "w" also means maximised.
  int left = 0, top = 0, width = 673, height = 708;
  bool maximized = false;
  int brushSize = 40;   // "v1", 2..600
  int exposure = 20;    // "v2", 2..99
  int toneRange = 0;    // "v3", 0..3
  int hardness = 20;    // "v4", 2..99
  int zoomIndex = 9;    // "Sc", 0..16
  bool histogramWanted = false;  // "Hstgr"
  bool historyWanted = false;    // "History"
  bool brushPanelExpanded = true;  // "Panels"/"cpnlBrush" = 1
  bool zoomPanelExpanded = true;   // "Panels"/"cpnlZoom" = 1
  std::vector<TNamedColor> colors;
};

// Reads every key with the value already in `s` as its default (the colour
// set is replaced by the file's).
void ReadEditorSettings(const TIniFile& ini, TEditorSettings& s);
// Writes every key but the colour set, in the order the window writes them.
void WriteEditorSettings(TIniFile& ini, const TEditorSettings& s);

// A window rectangle moved (and, if need be, shrunk) so that it lies on one of
// the screens' available areas: the screen it overlaps most, or the first.
// An empty list leaves it as it is.
QRect KeepOnScreen(const QRect& window, const std::vector<QRect>& screens);
