#pragma once
// Our own writer of template files, for every version the reader accepts. The
// program itself only reads templates (they come from the layout designer); the
// tests build their fixtures with this writer and the data generator makes the
// shipped templates with it.

#include <QByteArray>
#include <QString>

#include "core/frames/albo_maket.h"

// The file image of `maket` in the given version (0, 1 or 2):
//   0: no version tag, strings as shifted Windows-1251 bytes, tracks without
//      level and kind, nothing after the tracks;
//   1: tag, 16-bit strings, tracks with level and kind, orientation, paper,
//      frame sizes (truncated to whole millimetres) and counts;
//   2: as 1, then the five frame names, thumbnail and background as JPEG
//      blocks and the background's quarter turns.
// Throws std::invalid_argument for another version.
QByteArray MaketFileBytes(const TAlboMaket& maket, int version = 2);

// Writes the file atomically. False (with a reason) when it could not be written.
bool WriteMaketFile(const QString& path, const TAlboMaket& maket, int version = 2, QString* error = nullptr);
