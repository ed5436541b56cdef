#pragma once
// Geometry of the editor's colour picker: the hue strip, the square that runs
// from white through a hue to black, the search for the point of the square
// nearest to a given colour, and the hexadecimal RRGGBB field.

#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

#include "core/base/bitmap32.h"

// Sizes of the picker's controls.
inline constexpr int kPickerStripHeight = 259;
inline constexpr int kPickerSquareSide = 259;

// One colour per pixel row of the hue strip: row height-1-i holds the opaque
// colour of hue i / (height - 1), saturation 1, lightness 0.5, for i = 1 ..
// height - 2 (the two border rows stay 0). The hue runs from the bottom up.
std::vector<TColor32> BuildHueColors(int stripHeight);
// The hue gauge runs over 0..(rows - 3); position p shows HueColors[p + 1].
inline int PickerGaugeMax(int stripHeight) { return stripHeight - 3; }
// The gauge position of a colour's hue: Trunc((1 - hue) * max).
int PickerGaugeForColour(TColor32 colour, int gaugeMax);

// The n x n square of `hue`: row r has brightness b = 1 - r / (n - 1); each
// channel starts at b * 255 at the left and falls by (b * 255 - b * hue) / n per
// column, truncated. Top left white, bottom row black. Nothing unless n > 1.
void PickerBuildSquare(TColor32 hue, int n, TBitmap32& square);
// The point of that square nearest to `colour` (sum of the channel differences,
// computed without truncation; a later point at the same distance wins).
QPoint PickerNearestPoint(TColor32 hue, int n, TColor32 colour);

// The hex field: RRGGBB in upper case; parsing takes one to six hexadecimal
// digits and nothing else, so an empty or broken text gives nothing.
QString HexOfColour(TColor32 colour);
std::optional<TColor32> ParseHexColour(const QString& text);
// The characters typing may put into the field: control characters, the space,
// digits and the letters A to F in either case.
bool HexKeyAllowed(QChar c);

// The name a colour added to a set of `count` colours gets: "Цвет " + (count + 1).
QString NextColourName(int count);
