#pragma once
// The small second settings file in which the editor's correction dialogs
// keep their places: "<executable>.ini" in the folder "Tarnwell/Quillan/"
// beside the user's data folder. A copy shipped beside the common data folder
// or the program is taken over the first time.
//
// When the folder cannot be made (or no user data folder is known) the
// places are simply not kept: the path is empty and loading and saving do
// nothing. That never ends the program.

#include <QString>

#include "core/settings/appconsts.h"

// The file's full path for `name` (only its file-name part is used), or empty
// when its folder is not available.
QString GetPlacementIniPath(const QString& name);

// The path for the running program's own file name.
QString DialogPlacementFile();

// Writes "l" and "t" (with `pos`) and "w" and "h" (with `size`) in `section`;
// failures are swallowed.
void SaveFormPlacement(const QString& section, const TFormPos& place, bool pos, bool size);
// Reads the same keys, each defaulting to the value already in `place`.
void LoadFormPlacement(const QString& section, TFormPos& place, bool pos, bool size);
