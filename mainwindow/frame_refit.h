#pragma once
// The crop refit by catalogue frames: when a person's frame changes (a new
// default frame left behind on the layout-choice tab, another frame chosen on
// the framing tab, the one-for-all frame of a page render), its crop is carried
// over from the old frame's face placement to the new one's, so the face keeps
// its place in the vignette.

class TalbProject;
class TFrameCatalogue;

// Refits the crop of person `personIndex` of `project` from catalogue frame
// `oldIndex` to catalogue frame `newIndex` (RefitCrop, core/document/
// crop_refit.h, with the two frames' TFrPars and the aspect of the person's
// vignette, so that the crop stored reads back as it is). Nothing changes, and the result
// is false, for a person index outside the person list, a frame index outside
// the catalogue, a person without a crop, or a face scale that is not
// positive. Sets neither the change flag nor a redraw event: the caller knows
// why the frame changed.
bool RefitCropToFrame(TalbProject& project, const TFrameCatalogue& catalogue, int personIndex, int newIndex,
                      int oldIndex);
