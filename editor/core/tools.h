#pragma once
// The photo editor's tool numbers and the names its undo steps carry. The
// numbers are the ones the tool buttons, the menu and the stroke engine share;
// 0 is "no tool" (the arrow).

#include <QString>
#include <cstdint>

enum TToolId : uint8_t {
  tlNone = 0,
  tlBlur = 1,
  tlDodge = 2,
  tlCloneStamp = 3,
  tlEraser = 4,
  tlBurn = 5,
  tlSponge = 6,
  tlSharpen = 7,
  tlSmudge = 8,  // has no button; a dab does nothing
  tlSelRect = 9,
  tlPaint = 10,
  tlLiquify = 11,
  tlSelOval = 12,
  tlSelPoly = 13,
  tlMagicWand = 14,  // never the current tool
  tlFill = 15,
  tlHistoryBrush = 16,
  tlPicker = 17,
};

inline constexpr int kToolCount = 18;

// The undo-step caption of each tool id (entry 0 is empty). Ids outside
// 0..17 give an empty string.
QString ToolName(int tool);

// Tools that paint with the brush settings: 1 to 8, 10, 11, 15 and 16.
bool IsBrushTool(int tool);
// The selection tools: 9, 12, 13 and 14.
bool IsSelectionTool(int tool);
