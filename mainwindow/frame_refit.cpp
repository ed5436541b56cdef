#include "mainwindow/frame_refit.h"

#include "core/document/crop_refit.h"
#include "core/document/project.h"
#include "mainwindow/catalogue.h"

namespace {

TFacePlacement Placement(const TFrPars& p) { return {p.Scale, p.X, p.Y}; }

}  // namespace

bool RefitCropToFrame(TalbProject& project, const TFrameCatalogue& catalogue, int personIndex, int newIndex,
                      int oldIndex) {
  TalbPerson* person = project.FileList().Get(personIndex);
  if (!person) return false;
  const std::vector<TFrPars>& pars = catalogue.FramePars();
  const int count = static_cast<int>(pars.size());
  if (newIndex < 0 || newIndex >= count || oldIndex < 0 || oldIndex >= count) return false;
  // The crop is stored: on a vignette of 4 : 5 it is kept as the file reads it back.
  return RefitCrop(person->FrameLeftTop, person->FrameRightBottom, Placement(pars[size_t(oldIndex)]),
                   Placement(pars[size_t(newIndex)]), CropAspect(person->Width_mm(), person->Height_mm(), 0, 0));
}
