#pragma once
// The pictures of the editor's tool buttons and tool menu, drawn in code.

#include <QIcon>

// The hand button (scrolling the view) has no tool number of its own.
inline constexpr int kToolIconHand = 100;

// The icon of a tool id (editor/core/tools.h) or of kToolIconHand.
QIcon ToolIcon(int kind);
