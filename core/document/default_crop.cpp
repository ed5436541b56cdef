#include "core/document/default_crop.h"

#include "core/document/project.h"
#include "core/frames/albo_frame.h"

bool PersonDefaultCrop(TalbPerson& p, double aspect, const TFacePlacement& placement, QPoint& leftTop,
                       QPoint& rightBottom) {
  const QSize photo = p.PhotoSize();
  if (photo.isEmpty()) return false;
  const TFloatRect head = p.HeadRect();
  return DefaultCrop(photo, p.HeadDefined() ? &head : nullptr, aspect, placement, leftTop, rightBottom);
}

bool StoreDefaultCrop(const TalbProject& project, TalbPerson& p) {
  if (CropHasArea(p.FrameLeftTop, p.FrameRightBottom)) return false;
  const TAlboFrame& frame = p.Level() == 0 ? project.DefFrame0() : project.DefFrame1();
  const double aspect = CropAspect(p.Width_mm(), p.Height_mm(), frame.Frame.Width(), frame.Frame.Height());
  QPoint lt, rb;
  if (!PersonDefaultCrop(p, aspect, {frame.FaceScale, frame.FaceShiftX, frame.FaceShiftY}, lt, rb)) return false;
  p.FrameLeftTop = lt;
  p.FrameRightBottom = rb;
  return true;
}

QString PersonFrameName(const TalbProject& project, const TalbPerson& p) {
  if (!p.isDefFileFrame) return p.FileFrame;
  const QString& level = p.Level() == 0 ? project.DefFileFrame0() : project.DefFileFrame1();
  return level.isEmpty() ? p.FileFrame : level;
}
