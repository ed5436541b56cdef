#pragma once
// The test portrait (tests/data/portrait.jpg: 512 x 512, one frontal face with
// full hair) and portraits cut from it as tightly as school photos are framed.

#include <QImage>
#include <QRectF>
#include <algorithm>

#include "tests/support/test_env.h"

namespace albumora::test {

inline QImage PortraitImage() {
  static const QImage image = QImage(TestDataPath("portrait.jpg")).convertToFormat(QImage::Format_ARGB32);
  return image;
}

// The head's outline in the portrait, measured by eye on the picture enlarged:
// from the top of the hair to the bottom of the chin, and from the outside of
// the hair on the left to the outside of the hair on the right.
inline const QRectF kPortraitHead(QPointF(154, 16), QPointF(302, 177));
// The face as the frontal cascade boxes it on the whole portrait: centre and width.
inline const QPointF kPortraitFaceCentre(224, 114);
constexpr double kPortraitFaceWidth = 93;

// A portrait cut from the test portrait: `aspect` is width / height, the top of
// the hair lies `hairTop` of the height below the top edge and the head fills
// `headWidth` of the width, centred. Rows above the portrait repeat its top row
// (the studio wall). `zoom` enlarges the cut smoothly, as a camera's resolution
// would. `cut` receives the cut's rectangle in portrait pixels.
inline QImage TightPortrait(double aspect, double hairTop, double headWidth, double zoom, QRectF* cut = nullptr) {
  const QImage& portrait = PortraitImage();
  const double w = kPortraitHead.width() / headWidth, h = w / aspect;
  const QRectF r(kPortraitHead.center().x() - w / 2, kPortraitHead.top() - hairTop * h, w, h);
  if (cut) *cut = r;
  const int cw = int(w), ch = int(h);
  QImage out(cw, ch, QImage::Format_ARGB32);
  for (int y = 0; y < ch; ++y) {
    const int sy = std::clamp(int(r.top()) + y, 0, portrait.height() - 1);
    for (int x = 0; x < cw; ++x)
      out.setPixel(x, y, portrait.pixel(std::clamp(int(r.left()) + x, 0, portrait.width() - 1), sy));
  }
  return out.scaled(int(cw * zoom), int(ch * zoom), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace albumora::test
