/*
 * Passes a person's photo size and, when defined, head area on to DefaultCrop, and picks its frame
 * name from its level's default.
 */
#include "core/document/default_crop.h"

#include "core/document/project.h"

bool PersonDefaultCrop(TalbPerson& p, double aspect, const TFacePlacement& placement, const TFrameWindow& window,
                       QPoint& leftTop, QPoint& rightBottom) {
  const QSize photo = p.PhotoSize();
  if (photo.isEmpty()) return false;
  const TFloatRect head = p.HeadRect();
  return DefaultCrop(photo, p.HeadDefined() ? &head : nullptr, aspect, placement, window, leftTop, rightBottom);
}

QString PersonFrameName(const TalbProject& project, const TalbPerson& p) {
  if (!p.isDefFileFrame) return p.FileFrame;
  const QString& level = p.Level() == 0 ? project.DefFileFrame0() : project.DefFileFrame1();
  // An empty level default falls back to the name the person keeps.
  return level.isEmpty() ? p.FileFrame : level;
}
