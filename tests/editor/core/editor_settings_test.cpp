// The editor's settings sections: defaults, the maximise rule, bounds on what
// is read, the colour set, the order of writing, and keeping the window on a
// screen.
#include <gtest/gtest.h>

#include "core/base/inifile.h"
#include "editor/core/editor_settings.h"

namespace {

TIniFile Ini(const char* text) {
  TIniFile ini(QString{});
  ini.SetText(QByteArray(text));
  return ini;
}

// Each row reads one text into a fresh TEditorSettings. The first row shows the defaults: left 0,
// width 673, size 40, exposure 20, tone 0, hardness 20, zoom 9. Those defaults stay, and the
// window is maximised, whenever l or w is missing or Maximized is set.
TEST(EditorSettings, ReadKeysAndTheMaximiseRule) {
  struct Row {
    const char* what;
    const char* text;
    bool maximized;
    int left, width, size, exposure, tone, hardness, zoom;
  };
  // The last row traces the clamping. v1 100000 becomes 600, v2 -5 becomes 2, v3 9 becomes 3, v4
  // 1000 becomes 99 and Sc -3 becomes 0, while l=1 and w=2 are taken as they are.
  const Row rows[] = {
      {"no section: maximised, control values kept", "", true, 0, 673, 40, 20, 0, 20, 9},
      {"l present but w missing also maximises", "[FormEditor]\nl=10\nt=20\nh=300\n", true, 0, 673, 40, 20, 0, 20, 9},
      {"a placed window", "[FormEditor]\nl=10\nt=20\nw=900\nh=700\nv1=120\nv2=33\nv3=2\nv4=77\nSc=12\n", false, 10,
       900, 120, 33, 2, 77, 12},
      {"Maximized wins over a place", "[FormEditor]\nl=10\nw=900\nMaximized=1\n", true, 0, 673, 40, 20, 0, 20, 9},
      {"out-of-range values are clamped", "[FormEditor]\nl=1\nw=2\nv1=100000\nv2=-5\nv3=9\nv4=1000\nSc=-3\n", false, 1,
       2, 600, 2, 3, 99, 0},
  };
  for (const Row& r : rows) {
    TEditorSettings s;
    ReadEditorSettings(Ini(r.text), s);
    EXPECT_EQ(s.maximized, r.maximized) << r.what;
    EXPECT_EQ(s.left, r.left) << r.what;
    EXPECT_EQ(s.width, r.width) << r.what;
    EXPECT_EQ(s.brushSize, r.size) << r.what;
    EXPECT_EQ(s.exposure, r.exposure) << r.what;
    EXPECT_EQ(s.toneRange, r.tone) << r.what;
    EXPECT_EQ(s.hardness, r.hardness) << r.what;
    EXPECT_EQ(s.zoomIndex, r.zoom) << r.what;
  }
}

TEST(EditorSettings, PanelsWindowsAndColours) {
  TEditorSettings s;
  s.colors = {{"old", 1}};
  // Both the decimal 255 and the $-prefixed hex form are read as colour values. Missing names get
  // a numbered default, and the earlier "old" entry is replaced rather than kept.
  ReadEditorSettings(Ini("[FormEditor]\nHstgr=1\nHistory=0\n[Panels]\ncpnlBrush=0\ncpnlZoom=1\n"
                         "[Colors]\nCount=2\nValue1=255\nValue2=$FF0000\n"),
                     s);
  EXPECT_TRUE(s.histogramWanted);
  EXPECT_FALSE(s.historyWanted);
  EXPECT_FALSE(s.brushPanelExpanded);
  EXPECT_TRUE(s.zoomPanelExpanded);
  EXPECT_EQ(s.colors, (std::vector<TNamedColor>{{QStringLiteral("Цвет 1"), 0x0000FF}, {QStringLiteral("Цвет 2"), 0xFF0000}}));

  // The same object is read again: the huge count is cut to kMaxEditorColors, Name3 and Value3
  // land at index 2, and a negative count empties the list.
  ReadEditorSettings(Ini("[Colors]\nCount=2000000000\nName3=Кожа\nValue3=123\n"), s);
  EXPECT_EQ(s.colors.size(), size_t(kMaxEditorColors)) << "the count is capped";
  EXPECT_EQ(s.colors[2], (TNamedColor{QStringLiteral("Кожа"), 123}));
  ReadEditorSettings(Ini("[Colors]\nCount=-4\n"), s);
  EXPECT_TRUE(s.colors.empty());
}

TEST(EditorSettings, WrittenInOrderAndReadBack) {
  TEditorSettings s;
  s.left = 5;
  s.top = 6;
  s.width = 700;
  s.height = 500;
  s.brushSize = 88;
  s.exposure = 44;
  s.toneRange = 1;
  s.hardness = 66;
  s.zoomIndex = 3;
  s.historyWanted = true;
  s.zoomPanelExpanded = false;
  TIniFile ini(QString{});
  WriteEditorSettings(ini, s);
  // Keys are written in this fixed order, with the panel flags going to their own section rather
  // than the editor section.
  EXPECT_EQ(ini.ReadSection(kEditorSection),
            (QStringList{"l", "t", "w", "h", "v1", "v2", "v3", "v4", "Sc", "Hstgr", "History", "Maximized"}));
  EXPECT_EQ(ini.ReadString(kEditorSection, "History", ""), "1");
  EXPECT_EQ(ini.ReadString(kPanelsSection, "cpnlZoom", ""), "0");
  TEditorSettings back;
  ReadEditorSettings(ini, back);
  EXPECT_FALSE(back.maximized);
  EXPECT_EQ(back.left, 5);
  EXPECT_EQ(back.height, 500);
  EXPECT_EQ(back.brushSize, 88);
  EXPECT_EQ(back.toneRange, 1);
  EXPECT_EQ(back.zoomIndex, 3);
  EXPECT_TRUE(back.historyWanted);
  EXPECT_FALSE(back.zoomPanelExpanded);
}

TEST(EditorSettings, WindowIsKeptOnAScreen) {
  // Two screens side by side. A far-off 800-wide window lands on the first screen at x = 1920 -
  // 800 = 1120, y = 0. A window over the second screen's right edge (3200) is moved to 3200 - 400
  // = 2800.
  const std::vector<QRect> screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  struct Row {
    const char* what;
    QRect window, expected;
  };
  const Row rows[] = {
      {"inside stays", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
      {"on the second screen stays", QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},
      {"far off is brought to the first", QRect(9000, -5000, 800, 600), QRect(1120, 0, 800, 600)},
      {"too large is shrunk", QRect(-50, -50, 5000, 3000), QRect(0, 0, 1920, 1080)},
      {"hanging over the right edge", QRect(3000, 100, 400, 300), QRect(2800, 100, 400, 300)},
  };
  for (const Row& r : rows) EXPECT_EQ(KeepOnScreen(r.window, screens), r.expected) << r.what;
  // With no screens the window is returned unchanged.
  EXPECT_EQ(KeepOnScreen(QRect(1, 2, 3, 4), {}), QRect(1, 2, 3, 4));
}

}  // namespace
