#pragma once
// The work of the converter program: the layer file written by the layered
// export becomes a layered PSD file. Nothing is written unless the whole layer
// file reads cleanly; an existing file at the target is replaced only on success.

#include <QString>

#include "core/psd/psd_writer.h"

enum class TPsdConvertStatus {
  Ok = 0,
  BadLayerFile = 1,  // missing, unreadable or damaged layer file
  BadArguments = 2,  // the command line (used by the program)
  WriteFailed = 3,   // the PSD file could not be made
};

// Reads `layerFile` one layer at a time and writes `psdFile`. On failure
// `message` tells the user what went wrong.
TPsdConvertStatus ConvertLayeredTempToPsd(const QString& layerFile, const QString& psdFile, QString& message,
                                          TPsdCompression compression = TPsdCompression::PackBits);
