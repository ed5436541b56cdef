#pragma once
// The test portrait (tests/data/portrait.jpg: 512 x 512, one frontal face with
// full hair), portraits cut from it as tightly as school photos are framed,
// and its person standing back in a larger photo. The tests and the
// benchmarks share these scenes; they need only Qt and the test data folder
// (ALBUMORA_TEST_DATA_DIR), no test framework.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cstdint>

namespace albumora::test {

inline QImage PortraitImage() {
  static const QImage image =
      QImage(QStringLiteral(ALBUMORA_TEST_DATA_DIR "/portrait.jpg")).convertToFormat(QImage::Format_ARGB32);
  return image;
}

// The head's outline in the portrait, measured by eye on the picture enlarged:
// from the top of the hair to the bottom of the chin, and from the outside of
// the hair on the left to the outside of the hair on the right.
inline const QRectF kPortraitHead(QPointF(154, 16), QPointF(302, 177));
// The face as the frontal cascade boxes it on the whole portrait: centre and width.
inline const QPointF kPortraitFaceCentre(224, 114);
constexpr double kPortraitFaceWidth = 93;
// The person's head and shoulders: the portrait's columns 100 to 359, every row.
inline const QRect kPortraitPerson(100, 0, 260, 512);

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

// The map from the portrait's pixels to those of a photo in which the face,
// as the cascade boxes it, is `faceWidth` pixels wide around `faceCentre`.
inline QTransform PortraitToPhoto(double faceWidth, QPointF faceCentre) {
  const double k = faceWidth / kPortraitFaceWidth;
  return QTransform::fromTranslate(-kPortraitFaceCentre.x(), -kPortraitFaceCentre.y()) *
         QTransform::fromScale(k, k) * QTransform::fromTranslate(faceCentre.x(), faceCentre.y());
}

// The person of the test portrait (kPortraitPerson) standing back in a
// `canvas`-sized photo of plain grey or of grey noise, scaled and placed as
// PortraitToPhoto says. `head` receives the head's outline in the photo's
// pixels.
inline QImage PersonInPhoto(QSize canvas, double faceWidth, QPointF faceCentre, bool noisy, QRectF* head = nullptr) {
  QImage out(canvas, QImage::Format_ARGB32);
  out.fill(QColor(128, 128, 128));
  if (noisy) {
    uint32_t rnd = 2463534242u;
    for (int y = 0; y < out.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) {
        rnd ^= rnd << 13;
        rnd ^= rnd >> 17;
        rnd ^= rnd << 5;
        const int v = 64 + int(rnd % 128);
        row[x] = qRgb(v, v, v);
      }
    }
  }
  const QTransform toPhoto = PortraitToPhoto(faceWidth, faceCentre);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setTransform(toPhoto);
  p.drawImage(kPortraitPerson.topLeft(), PortraitImage().copy(kPortraitPerson));
  if (head) *head = toPhoto.mapRect(kPortraitHead);
  return out;
}

// Paints the face of PersonInPhoto's person over in skin colour, so that the
// photo holds no face.
inline void CoverFace(QImage& photo, double faceWidth, QPointF faceCentre) {
  const double k = faceWidth / kPortraitFaceWidth;
  QPainter p(&photo);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 160, 140));
  p.drawEllipse(faceCentre + QPointF(0, 10 * k), 40 * k, 55 * k);
}

}  // namespace albumora::test
