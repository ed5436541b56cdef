#pragma once
// Handing the editor's result back to the project: the person's stored photo
// becomes the edited picture, and the project learns of it.

#include "core/base/bitmap32.h"

class TalbProject;

// Replaces the photo of person `personIndex` with `picture` (kept as JPEG of
// quality 100; the picture counts as already turned), rebuilds the person's
// icons around the head area, marks the project changed and queues a full
// redraw of the person's vignette. The head area is kept as fractions of the
// picture; when the picture's size differs from the old photo's, the crop
// rectangle is scaled with it so the frame keeps showing the same part of the
// face. Returns false, changing nothing, for an index that is not a person,
// an empty picture or a picture the encoder refuses.
bool ApplyEditedPhoto(TalbProject& project, int personIndex, const TBitmap32& picture);
