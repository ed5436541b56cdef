#pragma once
// The crawling outline of the selection: every contour drawn as an open dotted
// line of three white pixels and three pixels of a second colour (black; red
// for the one repaint at which a free-hand contour closes). The editor advances
// the phase every 200 ms, so the dots creep along the contours.

#include <QColor>
#include <QPainter>
#include <QPointF>

#include "editor/core/selection.h"

// The phases of the outline's timer: 0..7, then 0 again. The pattern has six
// steps, so phases 6 and 7 look like 0 and 1.
inline constexpr int kOutlinePhases = 8;
inline constexpr int kOutlinePeriodMs = 200;
inline int NextOutlinePhase(int phase) { return phase >= kOutlinePhases - 1 ? 0 : phase + 1; }

// Draws the contours over a view that shows picture point (x, y) at
// (origin.x + x * scale, origin.y + y * scale).
void DrawSelectionOutline(QPainter& painter, const TContours& contours, double scale, QPointF origin, int phase,
                          QColor second = Qt::black);
