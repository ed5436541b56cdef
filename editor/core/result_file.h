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
// ".") becomes ".jpg"; ".JPG", ".JPEG", ".JPE" and ".BMP" are accepted, each
// written in its own format. The dialog offers no PCX type, so a name typed
// with ".PCX" takes the extension of the type chosen in the dialog
// (`chosenTypeExt`, such as ".bmp") and is written in that type.
TSaveAsName CheckSaveAsName(const QString& chosen, const QString& chosenTypeExt = QStringLiteral(".jpg"));
// "Сохранение файла в формате " + extension + " не возможно."
QString SaveAsRefusedText(const QString& extension);

class TEditSession;

// Saves the session's result (a copy of the picture with every alpha 255):
// written to `fileName` by its extension, or, with an empty name, put into
// `handBack`. When memory does not allow the copy, the undo history is
// dropped to make room and the copy tried once more; if it still fails,
// kMsgNoResources is shown (caption kCaptionSaveError). The file writer
// reports its own failures. True only when the result was written or handed
// over; the session's Edited flag is left to the caller.
bool SaveEditedPicture(TEditSession& session, const QString& fileName, TBitmap32* handBack);
