#pragma once
// The font boxes of the project, caption and text panels: the system's font
// families, and a style's font shown even when this system lacks it.

#include <QString>

class QComboBox;

// Fills the box with the installed families in alphabetical order, none chosen.
void FillFontFamilies(QComboBox* box);

// Chooses the entry of the style's font. A font this system lacks (a project
// made elsewhere) gets an entry of its own at the top, so the box shows what
// the style holds and taking its text back never renames the font. An empty
// name chooses nothing.
void ShowFontName(QComboBox* box, const QString& name);
