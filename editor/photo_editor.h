#pragma once
// The one way into the photo editor: the framing tab hands a copy of the
// portrait it shows and gets the edited picture back.

#include <QWidget>

#include "core/base/bitmap32.h"

class TalbProject;

inline const QString MsgEditedPhotoRefused =
    QStringLiteral("Не удалось передать исправленную фотографию в проект: её невозможно сохранить. "
                   "Фотография осталась прежней.");

// Shows the editor modally over `owner` (taking the owner's place and size
// until the editor's own settings say otherwise) with a copy of `portrait`.
// True when the user ended with OK; `result` then holds the edited picture
// with every alpha 255. Otherwise `result` is left as it was.
bool EditPortrait(QWidget* owner, const TBitmap32& portrait, TBitmap32& result);

// EditPortrait for person `personIndex` of `project`, `shownPhoto` being the
// person's photo as the framing view shows it. On OK the result is applied to
// the person (ApplyEditedPhoto: photo, icons, crop, change flag and redraw
// event) and, when `shownResult` is given, copied there for the view. True
// when the person's photo changed; Cancel leaves everything as it was. A
// result the project cannot take (a picture too large to store) is said in a
// message, and the person keeps the old photo.
bool EditPersonPhoto(QWidget* owner, TalbProject& project, int personIndex, const TBitmap32& shownPhoto,
                     TBitmap32* shownResult = nullptr);
