#pragma once
// Saving the editor's result to a file: the name "save as" offers, the
// extensions it accepts, and the write itself (always the opaque copy of the
// picture, never what the screen shows over it).

#include <QString>

#include "core/base/bitmap32.h"

// The filter of the save-as dialog.
inline const QString kEditorSaveFilter =
    QStringLiteral("JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp");
inline const QString kMsgNoResources = QStringLiteral("Недостаточно ресурсов для выполнения сохранения!");
inline const QString kCaptionSaveError = QStringLiteral("Ошибка!");
inline const QString kCaptionSaveWarning = QStringLiteral("Внимание!");

// `fileName` with "_copy" before its extension ("a/photo.jpg" -> "a/photo_copy.jpg";
// an empty name gives "_copy").
QString SaveAsOfferName(const QString& fileName);

struct TSaveAsName {
  QString fileName;   // the name to write (".jpg" added where the extension was missing)
  QString extension;  // upper case, with its dot
  bool accepted = false;
};

// Checks a name chosen in the save-as dialog: an empty extension (or a lone
// ".") becomes ".jpg"; ".JPG", ".JPEG", ".JPE", ".BMP" and ".PCX" are accepted,
// each written in its own format.
TSaveAsName CheckSaveAsName(const QString& chosen);
// "Сохранение файла в формате " + extension + " не возможно."
QString SaveAsRefusedText(const QString& extension);

// Writes `picture` with every alpha 255 to `fileName` by its extension.
// False when it could not be written; the writer reports its own errors, and
// a picture that cannot be copied for lack of memory is reported here with
// kMsgNoResources.
bool SaveEditedPicture(const QString& fileName, const TBitmap32& picture);
