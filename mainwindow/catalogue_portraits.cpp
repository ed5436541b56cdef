/*
 * Draws the sample portraits in code. SamplePortrait sizes an empty bitmap, paints through its
 * image view with a painter scaled from the fixed 160 x 200 drawing space to the size asked for,
 * and has DrawFigure paint the figure in the colours LookOf picks for the role and variant. Order
 * matters in DrawFigure: each shape covers those before it, so ground, shoulders, neck, hair
 * behind the head, ears, face, fringe and features follow one another. Last, the alpha is set to
 * opaque.
 */
#include "mainwindow/catalogue_portraits.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

// Drawn in a 160 x 200 space; the painter scales it to the size asked for.
constexpr double kW = 160;
constexpr double kH = 200;

// The colours that set one variant apart; the ground is a vertical gradient from groundTop at the
// top to groundBottom at the bottom.
struct TLook {
  QColor groundTop, groundBottom, hair, clothes, skin;
};

// Each colour list is indexed by the variant modulo its own length, so lists of different lengths
// combine. Variant 5 gives skin 5 % 3 = 2 and pupil hair and clothes 5 % 4 = 1; pupil looks repeat
// only every 12 variants, teacher looks every 3.
TLook LookOf(TSampleRole role, int variant) {
  static const std::array<QColor, 4> pupilHair = {QColor(0x5A, 0x3A, 0x22), QColor(0x2B, 0x22, 0x20),
                                                  QColor(0xB0, 0x7A, 0x3C), QColor(0x7A, 0x4E, 0x2C)};
  static const std::array<QColor, 4> pupilClothes = {QColor(0x2E, 0x4A, 0x7A), QColor(0x6A, 0x2E, 0x3A),
                                                     QColor(0x2F, 0x5E, 0x4A), QColor(0x4A, 0x4A, 0x5A)};
  static const std::array<QColor, 3> teacherHair = {QColor(0x70, 0x6E, 0x6A), QColor(0x3A, 0x2A, 0x20),
                                                    QColor(0x5A, 0x3A, 0x22)};
  static const std::array<QColor, 3> teacherClothes = {QColor(0x3B, 0x3F, 0x48), QColor(0x5A, 0x46, 0x32),
                                                       QColor(0x2E, 0x3A, 0x5A)};
  static const std::array<QColor, 3> skins = {QColor(0xF1, 0xCD, 0xB0), QColor(0xE0, 0xB4, 0x8E),
                                              QColor(0xC6, 0x94, 0x6C)};
  // Casting to unsigned makes negative variants wrap as well: the modulo of an unsigned value can
  // never give a negative index.
  const unsigned v = static_cast<unsigned>(variant);
  TLook look;
  look.skin = skins[v % skins.size()];
  if (role == TSampleRole::Pupil) {
    look.groundTop = QColor(0xDC, 0xE8, 0xF4);
    look.groundBottom = QColor(0xA9, 0xC2, 0xDC);
    look.hair = pupilHair[v % pupilHair.size()];
    look.clothes = pupilClothes[v % pupilClothes.size()];
  } else {
    look.groundTop = QColor(0xED, 0xE4, 0xD6);
    look.groundBottom = QColor(0xC9, 0xB9, 0xA0);
    look.hair = teacherHair[v % teacherHair.size()];
    look.clothes = teacherClothes[v % teacherClothes.size()];
  }
  return look;
}

// All coordinates are in the kW x kH space. The pen is switched off after the ground, so every
// filled shape has no outline until the mouth.
void DrawFigure(QPainter& p, TSampleRole role, const TLook& look) {
  // Ground.
  QLinearGradient ground(0, 0, 0, kH);
  ground.setColorAt(0, look.groundTop);
  ground.setColorAt(1, look.groundBottom);
  p.fillRect(QRectF(0, 0, kW, kH), ground);
  p.setPen(Qt::NoPen);

  // Shoulders.
  QPainterPath body;
  // Runs along the bottom edge, up the sides to y 182, then curves to the shoulders, which meet
  // the neck at x 60 and 100 on y 143.
  body.moveTo(0, kH);
  body.lineTo(0, 182);
  body.cubicTo(4, 160, 30, 150, 60, 143);
  body.lineTo(100, 143);
  body.cubicTo(130, 150, 156, 160, 160, 182);
  body.lineTo(kW, kH);
  body.closeSubpath();
  p.setBrush(look.clothes);
  p.drawPath(body);

  // Neck, with the shirt opening below it.
  const QColor neckShade = look.skin.darker(112);
  p.setBrush(QColor(0xF6, 0xF6, 0xF4));
  // The shirt opening is drawn before the neck, so the neck's rounded rectangle (y 112 to 152)
  // covers its top. The neck is a darker skin tone than the face.
  p.drawPolygon(QPolygonF({QPointF(60, 143), QPointF(80, 180), QPointF(100, 143)}));
  p.setBrush(neckShade);
  p.drawRoundedRect(QRectF(68, 112, 24, 40), 8, 8);
  // The teacher's tie hangs from y 152, the neck's lower edge, down to y 196.
  if (role == TSampleRole::Teacher) {
    p.setBrush(QColor(0x7A, 0x24, 0x30));
    p.drawPolygon(QPolygonF({QPointF(76, 152), QPointF(84, 152), QPointF(87, 186), QPointF(80, 196),
                             QPointF(73, 186)}));
  } else {
    // A school collar.
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPolygon(QPolygonF({QPointF(62, 142), QPointF(80, 152), QPointF(70, 164)}));
    p.drawPolygon(QPolygonF({QPointF(98, 142), QPointF(80, 152), QPointF(90, 164)}));
  }

  // Hair behind the head, ears, head.
  p.setBrush(look.hair);
  // The hair ellipse is drawn before the ears and face, so only its rim shows. The pupil's is
  // larger and reaches y 124, below the ears; the teacher's ends at y 112.
  if (role == TSampleRole::Pupil)
    p.drawEllipse(QRectF(44, 46, 72, 78));
  else
    p.drawEllipse(QRectF(46, 48, 68, 64));
  p.setBrush(look.skin);
  p.drawEllipse(QRectF(43, 86, 12, 18));
  p.drawEllipse(QRectF(105, 86, 12, 18));
  // The face comes after the ears, so it covers their inner halves: the left ear spans x 43 to 55
  // and the face starts at x 49.
  p.drawEllipse(QRectF(49, 54, 62, 78));

  // Fringe over the forehead.
  QPainterPath fringe;
  // An arch runs from temple to temple over the crown at y 88, then back through a dip in the
  // middle. The pupil's dip reaches y 72 and the teacher's y 66, which leaves the teacher a higher
  // forehead.
  fringe.moveTo(48, 88);
  fringe.cubicTo(46, 50, 114, 50, 112, 88);
  if (role == TSampleRole::Pupil)
    fringe.cubicTo(104, 70, 92, 66, 80, 72);
  else
    fringe.cubicTo(106, 66, 94, 62, 82, 66);
  fringe.cubicTo(68, 66, 56, 72, 48, 88);
  fringe.closeSubpath();
  p.setBrush(look.hair);
  p.drawPath(fringe);

  // A quiet, friendly face.
  p.setBrush(QColor(0x3A, 0x2C, 0x28));
  p.drawEllipse(QPointF(68, 96), 3.2, 3.6);
  p.drawEllipse(QPointF(92, 96), 3.2, 3.6);
  QColor cheek(0xE8, 0x8A, 0x80);
  // An alpha of 70 out of 255 only tints the skin below.
  cheek.setAlpha(70);
  p.setBrush(cheek);
  p.drawEllipse(QPointF(62, 108), 6, 4);
  p.drawEllipse(QPointF(98, 108), 6, 4);
  // With no brush, the arc is drawn as an open line. Its angles are in sixteenths of a degree: it
  // starts at 200° and spans 140° through the bottom of the ellipse, which gives a smile.
  p.setBrush(Qt::NoBrush);
  QPen mouth(QColor(0xA0, 0x50, 0x48), 2.2, Qt::SolidLine, Qt::RoundCap);
  p.setPen(mouth);
  p.drawArc(QRectF(70, 102, 20, 14), 200 * 16, 140 * 16);
  if (role == TSampleRole::Teacher) {
    p.setPen(QPen(QColor(0x30, 0x30, 0x34), 1.6));
    // The lenses are centred on the eyes (x 68 and 92) and joined by a bridge at y 95.
    p.drawRoundedRect(QRectF(59, 89, 18, 14), 4, 4);
    p.drawRoundedRect(QRectF(83, 89, 18, 14), 4, 4);
    p.drawLine(QPointF(77, 95), QPointF(83, 95));
  }
}

}  // namespace

TBitmap32 SamplePortrait(TSampleRole role, int variant, int width, int height) {
  TBitmap32 out;
  // Returns an empty bitmap for a non-positive size or one BitmapSizeAllowed refuses.
  if (width <= 0 || height <= 0 || !BitmapSizeAllowed(width, height)) return out;
  out.SetSize(width, height);
  QImage view = out.ImageView();
  {
    QPainter p(&view);
    p.setRenderHint(QPainter::Antialiasing);
    // For example, 80 x 100 scales by 0.5 both ways. A size that is not 4:5 stretches the figure.
    p.scale(width / kW, height / kH);
    DrawFigure(p, role, LookOf(role, variant));
  }
  out.SetAlpha(255);
  return out;
}
