#pragma once
// The editor's zoom list: 17 steps from 5 % to 1600 %, and the fit of the
// picture to the view with the step the list then shows.

#include <QSize>
#include <QString>

inline constexpr int kZoomSteps = 17;
inline constexpr int kZoomIndex100 = 9;
// Keyboard and Ctrl+wheel zooming stop below this index (800 %); only the
// zoom-in button reaches 1600 %.
inline constexpr int kZoomKeyboardMax = 15;

// The step's factor as the view uses it (single precision); no step (index
// -1) and indices outside the list give 1.
float ZoomFactor(int index);
// "5%" .. "1600%"; empty outside the list.
QString ZoomCaption(int index);

// The scale that fits the picture into the view (the view's whole size,
// scroll bars included), aspect kept; 1 for an empty picture or view.
double FitScale(QSize view, QSize picture);
// The largest step whose factor is not above `scale` (0 below 10 %). The
// steps are compared as the decimal values they stand for, so a fitted
// scale of exactly 0.2 shows "20%".
int ZoomIndexForScale(double scale);
