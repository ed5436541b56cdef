#pragma once
// Old ini projects: projects of an earlier generation kept as ini text
// (Windows-1251 or UTF-8) whose photos and pictures are files in the picture
// folder beside the project (the project file name without its extension).
// They are only read: TalbProject::Open falls back to this format when a file
// does not begin with the binary magic. The reader lives in ini_project.cpp.
//
// Sections: [Project] Name, FileMaket, FileFrame0, FileFrame1, FileFrame_O2A;
// [Paper] Orient, DPI, PrnDPI, GroundFN, GDS, GCol, Size, PageWidth,
// PageHeight; [DefFont] text-style keys; [Ground] RLut, GLut, BLut, Bright;
// [Files] FilesCount, FrameWidth, FrameHeight (decimal text), FrameWidth0,
// FrameHeight0, FrameWidth1, FrameHeight1, FrameWidthOneForAll,
// FrameHeightOneForAll; [Graph] GraphCount; [Texts] TextLayerCount; then
// "File" + i, "Graph" + i and "TextLayer" + i for the items.

#include <QString>

// Decimal text with either "," or "." as the separator. When the text is no
// number, `value` keeps what it held and the result is false.
bool StrToFloatAnySep(const QString& text, double& value);
