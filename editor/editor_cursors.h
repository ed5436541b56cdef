#pragma once
// The editor canvas's cursors, drawn in code: 201 arrow, 202 arrow with a plus
// (add to the selection), 203 arrow with a minus (subtract), 204 arrow with a
// ring (the free-hand contour will close), 205 hand (scrolling the view), 206
// arrow with a four-way cross (move the selection), 207 paint bucket (fill),
// 208 thin cross (the brushes), 209 pipette (pick a colour). Any other number
// gives the standard arrow.

#include <QCursor>

enum TEditorCursor : int {
  crArrow = 201,
  crArrowPlus = 202,
  crArrowMinus = 203,
  crArrowClose = 204,
  crArrowMove = 205,
  crArrowMoveSelection = 206,
  crFill = 207,
  crCross = 208,
  crPicker = 209,
};

QCursor EditorCursor(int id);
