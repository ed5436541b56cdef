/*
 * Reads the editor window's settings from an ini file into a TEditorSettings, writes them back,
 * and fits a window rectangle onto a screen. ReadEditorSettings treats the values already in the
 * struct as defaults, so a caller fills in its current state first and the file only overrides
 * what it holds. Gauges, the zoom index and the colour count are clamped on reading.
 * WriteEditorSettings stores the same keys but leaves the colour section alone. KeepOnScreen is
 * independent of the ini code.
 */
#include "editor/core/editor_settings.h"

#include <algorithm>

#include "core/base/inifile.h"
#include "core/base/numeric.h"

namespace {
// Default for "l" and "w" that tells an absent key apart; a stored value of exactly -99999 is read
// the same way and opens the window maximised.
constexpr int kMissing = -99999;
}

void ReadEditorSettings(const TIniFile& ini, TEditorSettings& s) {
  const QString& e = kEditorSection;
  const int l = ini.ReadInteger(e, QStringLiteral("l"), kMissing);
  const int w = ini.ReadInteger(e, QStringLiteral("w"), kMissing);
  // When maximised, left, top, width and height keep whatever `s` already held, so the previous
  // normal place survives for the next write.
  if (ini.ReadBool(e, QStringLiteral("Maximized"), false) || l == kMissing || w == kMissing) {
    s.maximized = true;
  } else {
    s.maximized = false;
    s.left = l;
    s.top = ini.ReadInteger(e, QStringLiteral("t"), s.top);
    s.width = w;
    s.height = ini.ReadInteger(e, QStringLiteral("h"), s.height);
  }
  // Example: "v1" = 1000 is read as 600 and "v1" = 0 as 2.
  s.brushSize = ClampInt(ini.ReadInteger(e, QStringLiteral("v1"), s.brushSize), 2, 600);
  s.exposure = ClampInt(ini.ReadInteger(e, QStringLiteral("v2"), s.exposure), 2, 99);
  s.toneRange = ClampInt(ini.ReadInteger(e, QStringLiteral("v3"), s.toneRange), 0, 3);
  s.hardness = ClampInt(ini.ReadInteger(e, QStringLiteral("v4"), s.hardness), 2, 99);
  s.zoomIndex = ClampInt(ini.ReadInteger(e, QStringLiteral("Sc"), s.zoomIndex), 0, 16);
  s.histogramWanted = ini.ReadBool(e, QStringLiteral("Hstgr"), false);
  s.historyWanted = ini.ReadBool(e, QStringLiteral("History"), false);
  // Only a stored 1 expands a panel; 0, 2 or any other number collapses it.
  s.brushPanelExpanded = ini.ReadInteger(kPanelsSection, QStringLiteral("cpnlBrush"), 1) == 1;
  s.zoomPanelExpanded = ini.ReadInteger(kPanelsSection, QStringLiteral("cpnlZoom"), 1) == 1;

  s.colors.clear();
  // A negative count reads no colours, and a count above kMaxEditorColors reads only that many
  // entries.
  const int count = ClampInt(ini.ReadInteger(kColorsSection, QStringLiteral("Count"), 0), 0, kMaxEditorColors);
  for (int i = 1; i <= count; ++i) {
    const QString n = QString::number(i);
    TNamedColor c;
    // Keys are numbered from 1, and a missing name gets the default label followed by the number.
    c.name = ini.ReadString(kColorsSection, QStringLiteral("Name") + n, QStringLiteral("Цвет ") + n);
    // The mask drops the top byte, so only the three colour bytes remain; a missing value gives 0.
    c.value = ini.ReadInteger(kColorsSection, QStringLiteral("Value") + n, 0) & 0x00FFFFFF;
    s.colors.push_back(c);
  }
}

void WriteEditorSettings(TIniFile& ini, const TEditorSettings& s) {
  const QString& e = kEditorSection;
  ini.WriteInteger(e, QStringLiteral("l"), s.left);
  ini.WriteInteger(e, QStringLiteral("t"), s.top);
  ini.WriteInteger(e, QStringLiteral("w"), s.width);
  ini.WriteInteger(e, QStringLiteral("h"), s.height);
  ini.WriteInteger(e, QStringLiteral("v1"), s.brushSize);
  ini.WriteInteger(e, QStringLiteral("v2"), s.exposure);
  ini.WriteInteger(e, QStringLiteral("v3"), s.toneRange);
  ini.WriteInteger(e, QStringLiteral("v4"), s.hardness);
  ini.WriteInteger(e, QStringLiteral("Sc"), s.zoomIndex);
  ini.WriteBool(e, QStringLiteral("Hstgr"), s.histogramWanted);
  ini.WriteBool(e, QStringLiteral("History"), s.historyWanted);
  ini.WriteInteger(kPanelsSection, QStringLiteral("cpnlBrush"), s.brushPanelExpanded ? 1 : 0);
  ini.WriteInteger(kPanelsSection, QStringLiteral("cpnlZoom"), s.zoomPanelExpanded ? 1 : 0);
  ini.WriteBool(e, QStringLiteral("Maximized"), s.maximized);
}

QRect KeepOnScreen(const QRect& window, const std::vector<QRect>& screens) {
  if (screens.empty()) return window;
  // Starting at -1 makes the first screen win when no screen overlaps the window, since every area
  // is then 0 and later screens need a strictly larger one; ties also go to the earlier screen.
  const QRect* best = &screens.front();
  int64_t bestArea = -1;
  for (const QRect& s : screens) {
    const QRect i = s.intersected(window);
    // The product is taken in 64 bits so very large rectangles cannot overflow int.
    const int64_t area = i.isEmpty() ? 0 : int64_t(i.width()) * i.height();
    if (area > bestArea) {
      bestArea = area;
      best = &s;
    }
  }
  const QRect& scr = *best;
  QRect r = window;
  // Shrinking first guarantees that the upper bound of the clamps below is never less than the
  // lower one, which std::clamp requires.
  r.setWidth(std::clamp(r.width(), 1, std::max(1, scr.width())));
  r.setHeight(std::clamp(r.height(), 1, std::max(1, scr.height())));
  // Example: a screen from x 0 with width 1920 and a window of width 800 at left 1500 gives the
  // range 0..1120, so the window moves to 1120.
  r.moveLeft(std::clamp(r.left(), scr.left(), scr.left() + scr.width() - r.width()));
  r.moveTop(std::clamp(r.top(), scr.top(), scr.top() + scr.height() - r.height()));
  return r;
}
