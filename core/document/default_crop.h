#pragma once
// The crop a portrait is drawn with until the user frames it by hand: its
// head area put where its frame wants the face, with only what shows through
// the frame's window held inside the photo (DefaultCrop,
// core/document/crop_refit.h), or the whole photo as far as the frame's
// aspect lets it when no head area is known. It is never stored: a person
// keeps no crop until the user sets one, so the crop follows the frame the
// person is drawn in and a head area marked anew. The framing tab and every
// page render ask here, so what the framing tab shows is what the page shows.

#include <QPoint>
#include <QString>

#include "core/document/crop_refit.h"

class TalbPerson;
class TalbProject;

// The default crop of person p for a frame placed like `placement`, with the
// window `window` (the whole frame's, TAlboFrame::Window), drawn at `aspect`
// (width / height). False, with the crop unchanged, when the photo's size
// cannot be had or the aspect is not positive.
bool PersonDefaultCrop(TalbPerson& p, double aspect, const TFacePlacement& placement, const TFrameWindow& window,
                       QPoint& leftTop, QPoint& rightBottom);

// The frame person p is drawn with: a person on its level's default frame
// shows that frame whatever name it keeps (a project read from an older file
// may keep a name its level left behind), any other person the frame it
// names. The framing tab, the page, the one-for-all refit and every render
// ask here, so they never differ on which frame a person has.
QString PersonFrameName(const TalbProject& project, const TalbPerson& p);
