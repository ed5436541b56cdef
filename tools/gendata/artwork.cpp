#include "artwork.h"

#include <QRadialGradient>
#include <QTransform>

#include "core/base/numeric.h"
#include "core/frames/frame_draw.h"
#include "core/pixel/gaussian_blur.h"
#include "paint.h"

namespace gendata {
namespace {

constexpr int W = 720;
constexpr int H = 900;

// A new project's captions have 5 mm cells on vignettes 31.25 mm high: 144
// pixels of the frame's height. A frame's caption area (its plate, ribbon or
// mat, and its TextRect on it) is at least that tall with a margin, so that a
// name in the default style stays on it, and the window lies above it.

// ---- Shared pieces ----

TAlboFrame NewFrame(const QString& name, const QStringList& info) {
  TAlboFrame f;
  f.Name = name;
  f.Info = info;
  f.Frame.SetSize(W, H);
  f.MaskBMP.SetSize(W, H);
  return f;
}

// Face placement from the window: the scale is the window's share of the
// frame's height (a portrait framed from its head then shows the head at
// three fifths of the window's height), the shifts put the face at the
// window's centre: in halves of the frame, X leftwards and Y downwards from
// the frame's centre, which is how the program places the face
// (core/document/crop_refit.h).
void SetFace(TAlboFrame& f, double windowTop, double windowBottom, double windowCx) {
  f.FaceScale = (windowBottom - windowTop) / H;
  f.FaceShiftX = 1 - windowCx * 2 / W;
  f.FaceShiftY = (windowTop + windowBottom) / H - 1;
}

// Fills the card (everything outside `window`) with a brush.
void PaintCard(TBitmap32& b, const QPainterPath& window, const QBrush& brush) {
  TPaint p(b);
  QPainterPath card;
  card.addRect(0, 0, W, H);
  card = card.subtracted(window);
  p->fillPath(card, brush);
}

// Paper grain on the visible card.
void AddGrain(TBitmap32& b, double amount, uint32_t seed) {
  for (int y = 0; y < b.Height(); ++y) {
    TColor32* row = b.ScanLine(y);
    for (int x = 0; x < b.Width(); ++x) {
      if (AlphaOf(row[x]) == 0) continue;
      const int d = static_cast<int>(std::lround(Grain(x, y, seed) * amount));
      row[x] = Color32(ClampByte(RedOf(row[x]) + d), ClampByte(GreenOf(row[x]) + d), ClampByte(BlueOf(row[x]) + d),
                       AlphaOf(row[x]));
    }
  }
}

uint8_t ClampByteD(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

// A soft shadow the card casts on the photo just inside its window.
void AddInnerShadow(TBitmap32& frame, double radius, double strength, int dx, int dy) {
  TBitmap32 s(frame.Width(), frame.Height());
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.SetPixel(x, y, TColor32(AlphaOf(frame.Pixel(x, y))) << 24);
  gmGimpGaussianBlur(s, radius);
  for (int y = 0; y < frame.Height(); ++y) {
    TColor32* row = frame.ScanLine(y);
    for (int x = 0; x < frame.Width(); ++x) {
      if (AlphaOf(row[x]) == 255) continue;
      const double a = AlphaOf(s.PixelS(x - dx, y - dy)) / 255.0 * strength;
      if (a <= 0) continue;
      // Under the card's own edge pixels the shadow goes beneath them.
      const TColor32 shadow = (TColor32(ClampByteD(a * 255)) << 24) | 0x1A120A;
      row[x] = BlendPixel(row[x], shadow);
    }
  }
}

// Mask of a card with rounded corners: everything outside is cut, edge antialiased.
void RoundCornersMask(TMask8& m, double radius, double inset = 0) {
  ForEachMask(m, [&](double x, double y) {
    const double d = RoundRectDistance(x, y, W / 2.0, H / 2.0, W / 2.0 - inset, H / 2.0 - inset, radius);
    return Smoothstep(-0.75, 0.75, d);
  });
}

// A gold ring around an oval window: a bevelled band with a dark outer and a
// light inner edge, and a thin second ring outside.
void GoldOvalRing(TBitmap32& b, QPointF c, double a, double bb, double width, double outerGap) {
  TPaint p(b);
  const QPainterPath ring = EllipsePath(c, a + width, bb + width).subtracted(EllipsePath(c, a, bb));
  p->fillPath(ring, GoldConical(c));
  // Bevel: a light line just outside the window and a dark line at the band's outer edge.
  p->setBrush(Qt::NoBrush);
  p->setPen(QPen(QColor(0xff, 0xf6, 0xd2, 200), 1.6));
  p->drawEllipse(c, a + 1.2, bb + 1.2);
  p->setPen(QPen(QColor(0x5e, 0x42, 0x10, 220), 1.4));
  p->drawEllipse(c, a + width - 0.7, bb + width - 0.7);
  p->setPen(QPen(QColor(0x4a, 0x33, 0x0c, 160), 1.0));
  p->drawEllipse(c, a + 0.5, bb + 0.5);
  // The thin outer ring.
  QPen pen(QBrush(GoldConical(c)), 2.6);
  p->setPen(pen);
  p->drawEllipse(c, a + width + outerGap, bb + width + outerGap);
}

// A small gold ornament: a diamond between two dots and two tapering strokes.
void GoldDivider(TBitmap32& b, QPointF c, double span) {
  TPaint p(b);
  const QLinearGradient g = GoldGradient(QPointF(c.x() - span, c.y() - 6), QPointF(c.x() + span, c.y() + 6));
  QPainterPath diamond;
  diamond.moveTo(c.x(), c.y() - 9);
  diamond.lineTo(c.x() + 9, c.y());
  diamond.lineTo(c.x(), c.y() + 9);
  diamond.lineTo(c.x() - 9, c.y());
  diamond.closeSubpath();
  p->fillPath(diamond, g);
  for (int s : {-1, 1}) {
    QPainterPath stroke;
    stroke.moveTo(c.x() + s * 16, c.y() - 1.6);
    stroke.quadTo(c.x() + s * span * 0.55, c.y() - 3.5, c.x() + s * span, c.y());
    stroke.quadTo(c.x() + s * span * 0.55, c.y() + 3.5, c.x() + s * 16, c.y() + 1.6);
    stroke.closeSubpath();
    p->fillPath(stroke, g);
    p->setPen(Qt::NoPen);
    p->setBrush(g);
    p->drawEllipse(QPointF(c.x() + s * (span + 8), c.y()), 3.2, 3.2);
  }
}

// A laurel branch along an elliptical arc from angle a0 to a1 (degrees, y down).
void LaurelBranch(TBitmap32& b, QPointF c, double ra, double rb, double a0, double a1) {
  TPaint p(b);
  const int leaves = 11;
  QPainterPath stem;
  const int steps = 60;
  for (int i = 0; i <= steps; ++i) {
    const double t = (a0 + (a1 - a0) * i / steps) * M_PI / 180;
    const QPointF pt(c.x() + ra * std::cos(t), c.y() + rb * std::sin(t));
    if (i == 0)
      stem.moveTo(pt);
    else
      stem.lineTo(pt);
  }
  p->setPen(QPen(QBrush(GoldGradient(QPointF(c.x() - ra, c.y()), QPointF(c.x() + ra, c.y() + rb))), 3.2,
                 Qt::SolidLine, Qt::RoundCap));
  p->drawPath(stem);
  for (int i = 0; i < leaves; ++i) {
    const double f = (i + 0.5) / leaves;
    const double t = (a0 + (a1 - a0) * f) * M_PI / 180;
    const QPointF pt(c.x() + ra * std::cos(t), c.y() + rb * std::sin(t));
    // Tangent direction of the arc, towards the tip.
    const double dir = (a1 > a0 ? 1 : -1);
    const double tx = -ra * std::sin(t) * dir, ty = rb * std::cos(t) * dir;
    const double tangent = std::atan2(ty, tx) * 180 / M_PI;
    const double len = 44 - 20 * f;
    for (int side : {-1, 1}) {
      QTransform tr;
      tr.translate(pt.x(), pt.y());
      tr.rotate(tangent + side * 38);
      const QPainterPath leaf = tr.map(LeafPath(len, len * 0.32));
      QLinearGradient g = GoldGradient(tr.map(QPointF(0, -len * 0.3)), tr.map(QPointF(len, len * 0.3)));
      p->fillPath(leaf, g);
      p->setPen(QPen(QColor(0x6a, 0x4a, 0x12, 170), 0.9));
      p->drawLine(tr.map(QPointF(2, 0)), tr.map(QPointF(len * 0.85, 0)));
    }
  }
  // A berry cluster at the start.
  const double t0 = a0 * M_PI / 180;
  const QPointF base(c.x() + ra * std::cos(t0), c.y() + rb * std::sin(t0));
  p->setPen(Qt::NoPen);
  QRadialGradient berry(base, 9, base - QPointF(3, 3));
  berry.setColorAt(0, QColor(0xff, 0xf3, 0xc4));
  berry.setColorAt(1, QColor(0xa0, 0x76, 0x22));
  p->setBrush(berry);
  p->drawEllipse(base, 7, 7);
}

// One notched tail of a ribbon banner (s = -1 left, 1 right): behind the
// band's end, lower by `drop`, reaching `tail` beyond it; it is somewhat
// lower than the band, whose lower part it shows under.
QPainterPath RibbonTail(const QRectF& band, int s, double tail, double drop) {
  const double x0 = s < 0 ? band.left() : band.right();
  const double x1 = x0 + s * tail;
  const double top = band.top() + 0.28 * band.height() + drop, bottom = band.bottom() + drop;
  QPainterPath t;
  t.moveTo(x0 - s * 18, top);
  t.lineTo(x1, top);
  t.lineTo(x1 - s * 0.32 * tail, (top + bottom) / 2);
  t.lineTo(x1, bottom);
  t.lineTo(x0 - s * 18, bottom);
  t.closeSubpath();
  return t;
}

// The band of a ribbon banner, curving slightly upwards in the middle (its
// edges by half the bow).
constexpr double kRibbonBow = 10;
QPainterPath RibbonBand(const QRectF& band) {
  const double l = band.left(), r = band.right(), t = band.top(), bt = band.bottom();
  QPainterPath p;
  p.moveTo(l, t);
  p.quadTo((l + r) / 2, t - kRibbonBow, r, t);
  p.lineTo(r, bt);
  p.quadTo((l + r) / 2, bt - kRibbonBow, l, bt);
  p.closeSubpath();
  return p;
}

// A ribbon banner with notched tails: its path, for painting and for the mask.
QPainterPath RibbonPath(const QRectF& band, double tail, double drop) {
  QPainterPath p = RibbonBand(band);
  for (int s : {-1, 1}) p = p.united(RibbonTail(band, s, tail, drop));
  return p;
}

void PaintRibbon(TBitmap32& b, const QRectF& band, double tail, double drop) {
  TPaint p(b);
  const double l = band.left(), r = band.right(), t = band.top(), bt = band.bottom();
  // Tails first (darker, behind the band), then the band.
  for (int s : {-1, 1}) {
    const double x0 = s < 0 ? l : r;
    const QPainterPath t2 = RibbonTail(band, s, tail, drop);
    QLinearGradient g(t2.boundingRect().topLeft(), t2.boundingRect().bottomLeft());
    g.setColorAt(0, QColor(0xe6, 0xd8, 0xb4));
    g.setColorAt(1, QColor(0xc9, 0xb6, 0x88));
    p->fillPath(t2, g);
    p->setPen(QPen(QColor(0xa3, 0x7b, 0x27), 2));
    p->drawPath(t2);
    // The fold where the tail goes behind the band.
    QPainterPath fold;
    fold.moveTo(x0, bt);
    fold.lineTo(x0 - s * 18, bt + drop);
    fold.lineTo(x0, bt + drop);
    fold.closeSubpath();
    p->fillPath(fold, QColor(0x8a, 0x6a, 0x2a));
  }
  const double bow = kRibbonBow;
  const QPainterPath main = RibbonBand(band);
  QLinearGradient g(QPointF(0, t - bow), QPointF(0, bt));
  g.setColorAt(0.0, QColor(0xff, 0xfc, 0xf2));
  g.setColorAt(0.55, QColor(0xf7, 0xef, 0xdc));
  g.setColorAt(1.0, QColor(0xe6, 0xd6, 0xae));
  p->fillPath(main, g);
  p->setPen(QPen(QBrush(GoldGradient(QPointF(l, t), QPointF(r, bt))), 3.2));
  p->drawPath(main);
  QPainterPath inner;
  inner.moveTo(l + 8, t + 7);
  inner.quadTo((l + r) / 2, t - bow + 7, r - 8, t + 7);
  inner.moveTo(l + 8, bt - 7);
  inner.quadTo((l + r) / 2, bt - bow - 7, r - 8, bt - 7);
  p->setPen(QPen(QColor(0xc4, 0x9c, 0x3e, 200), 1.2));
  p->drawPath(inner);
}

// ---- The frames ----

// The classic school vignette: the photo fades into white inside an oval whose
// outside is cut away with a soft edge.
TFrameDesign SoftOval() {
  TAlboFrame f = NewFrame(QStringLiteral("Овальная виньетка"),
                          {QStringLiteral("Классическая овальная виньетка с мягким краем."),
                           QStringLiteral("Фотография плавно переходит в белый цвет.")});
  const double cx = 360, cy = 402, a = 322, b = 398;
  ForEachPixel(f.Frame, [&](double x, double y, TColor32) {
    const double nx = (x - cx) / a, ny = (y - cy) / b;
    const double r = std::sqrt(nx * nx + ny * ny);
    const double alpha = Smoothstep(0.78, 1.0, r);
    return (TColor32(ClampByteD(alpha * 255)) << 24) | 0xFFFEFA;
  });
  ForEachMask(f.MaskBMP, [&](double x, double y) {
    const double nx = (x - cx) / a, ny = (y - cy) / b;
    return Smoothstep(0.975, 1.035, std::sqrt(nx * nx + ny * ny));
  });
  f.TextRect = {90, 808, 630, 892};
  SetFace(f, cy - b, cy + b, cx);
  return {QStringLiteral("default.alf"), std::move(f)};
}

// An ivory card with an oval window in a bevelled gold ring.
TFrameDesign GoldOval() {
  TAlboFrame f = NewFrame(QStringLiteral("Овал в золотой рамке"),
                          {QStringLiteral("Кремовая карточка, овальное окно в золотом кольце.")});
  const QPointF c(360, 346);
  const double a = 236, b = 294;
  QLinearGradient paper(0, 0, 0, H);
  paper.setColorAt(0, QColor(0xfd, 0xf9, 0xef));
  paper.setColorAt(1, QColor(0xf0, 0xe4, 0xc6));
  PaintCard(f.Frame, EllipsePath(c, a, b), paper);
  AddGrain(f.Frame, 2.5, 11);
  {
    TPaint p(f.Frame);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QBrush(GoldGradient(QPointF(0, 0), QPointF(W, H))), 3.0));
    p->drawRoundedRect(QRectF(22, 22, W - 44, H - 44), 22, 22);
    p->setPen(QPen(QColor(0xb8, 0x92, 0x3a, 200), 1.2));
    p->drawRoundedRect(QRectF(31, 31, W - 62, H - 62), 15, 15);
  }
  GoldOvalRing(f.Frame, c, a, b, 15, 11);
  // Below the ring a divider, and the card under it for the caption.
  GoldDivider(f.Frame, QPointF(360, 686), 120);
  AddInnerShadow(f.Frame, 9, 0.55, 3, 5);
  RoundCornersMask(f.MaskBMP, 26);
  f.TextRect = {110, 704, 610, 860};
  SetFace(f, c.y() - b, c.y() + b, c.x());
  return {QStringLiteral("oval_gold.alf"), std::move(f)};
}

// A deep blue card with a rounded-rectangle window, a white and a gold border
// and a cream caption plate.
TFrameDesign RoundedBlue() {
  TAlboFrame f = NewFrame(QStringLiteral("Синяя скругленная рамка"),
                          {QStringLiteral("Синяя карточка со скругленным окном,"),
                           QStringLiteral("белой и золотой каймой и табличкой для подписи.")});
  const QRectF window(104, 50, 512, 606);
  QLinearGradient blue(0, 0, W, H);
  blue.setColorAt(0.0, QColor(0x1f, 0x43, 0x7a));
  blue.setColorAt(0.5, QColor(0x2d, 0x5c, 0xa3));
  blue.setColorAt(1.0, QColor(0x14, 0x2e, 0x58));
  PaintCard(f.Frame, RoundRectPath(window, 62), blue);
  AddGrain(f.Frame, 2.0, 23);
  {
    TPaint p(f.Frame);
    // A soft sheen from the top left.
    QRadialGradient sheen(QPointF(120, 60), 700);
    sheen.setColorAt(0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath card;
    card.addRect(0, 0, W, H);
    p->fillPath(card.subtracted(RoundRectPath(window, 62)), sheen);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(0xfb, 0xfb, 0xff), 6));
    p->drawRoundedRect(window.adjusted(-7, -7, 7, 7), 69, 69);
    p->setPen(QPen(QBrush(GoldGradient(window.topLeft(), window.bottomRight())), 3.4));
    p->drawRoundedRect(window.adjusted(-16, -16, 16, 16), 78, 78);
    p->setPen(QPen(QBrush(GoldGradient(QPointF(0, 0), QPointF(W, H))), 2.2));
    p->drawRoundedRect(QRectF(14, 14, W - 28, H - 28), 30, 30);
    // Stars beside the caption plate.
    for (int s : {-1, 1})
      for (int i = 0; i < 3; ++i) {
        const QPointF pt(360 + s * 286, 750 + i * 30);
        const double r = i == 1 ? 12 : 8;
        p->fillPath(StarPath(QPointF(pt.x() + s * (i == 1 ? 10 : 0), pt.y()), r, r * 0.45),
                    GoldGradient(pt - QPointF(r, r), pt + QPointF(r, r)));
      }
  }
  // The caption plate with a small shadow.
  const QRectF plate(112, 692, 496, 176);
  {
    TBitmap32 shadow(W, H);
    {
      TPaint p(shadow);
      p->fillPath(RoundRectPath(plate.translated(0, 5), 44), QColor(0, 0, 0, 120));
    }
    gmGimpGaussianBlur(shadow, 8);
    f.Frame.DrawMode = TDrawMode::dmOpaque;
    shadow.DrawMode = TDrawMode::dmBlend;
    f.Frame.Draw(0, 0, shadow);
    TPaint p(f.Frame);
    QLinearGradient cream(0, plate.top(), 0, plate.bottom());
    cream.setColorAt(0, QColor(0xff, 0xfd, 0xf6));
    cream.setColorAt(1, QColor(0xee, 0xe3, 0xc6));
    p->fillPath(RoundRectPath(plate, 44), cream);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QBrush(GoldGradient(plate.topLeft(), plate.bottomRight())), 3));
    p->drawRoundedRect(plate.adjusted(1.5, 1.5, -1.5, -1.5), 42, 42);
  }
  AddInnerShadow(f.Frame, 8, 0.5, 2, 4);
  RoundCornersMask(f.MaskBMP, 38);
  f.TextRect = {126, 698, 594, 862};
  SetFace(f, window.top(), window.bottom(), window.center().x());
  return {QStringLiteral("rounded_blue.alf"), std::move(f)};
}

// A classic picture frame: gold moulding with mitred corners around a cream
// mat with a bevelled window and room for the caption.
TFrameDesign GoldBaguette() {
  TAlboFrame f = NewFrame(QStringLiteral("Золотой багет"),
                          {QStringLiteral("Золотой багет с паспарту и местом для подписи.")});
  const double m = 56;
  const QRectF window(125, 100, 470, 560);
  // Mat.
  {
    QLinearGradient mat(0, 0, 0, H);
    mat.setColorAt(0, QColor(0xf8, 0xf2, 0xe2));
    mat.setColorAt(1, QColor(0xee, 0xe4, 0xcc));
    QPainterPath hole;
    hole.addRect(window);
    PaintCard(f.Frame, hole, mat);
    AddGrain(f.Frame, 3.0, 37);
    TPaint p(f.Frame);
    // Bevel of the mat cut: light at top and left, shaded at bottom and right.
    const double bv = 9;
    const QRectF o = window.adjusted(-bv, -bv, bv, bv);
    auto quad = [&](QPointF a, QPointF b, QPointF c, QPointF d, QColor col) {
      QPainterPath q;
      q.moveTo(a);
      q.lineTo(b);
      q.lineTo(c);
      q.lineTo(d);
      q.closeSubpath();
      p->fillPath(q, col);
    };
    quad(o.topLeft(), o.topRight(), window.topRight(), window.topLeft(), QColor(0xff, 0xfb, 0xf1));
    quad(o.topLeft(), window.topLeft(), window.bottomLeft(), o.bottomLeft(), QColor(0xfb, 0xf5, 0xe6));
    quad(o.bottomLeft(), window.bottomLeft(), window.bottomRight(), o.bottomRight(), QColor(0xd8, 0xcb, 0xa8));
    quad(o.topRight(), o.bottomRight(), window.bottomRight(), window.topRight(), QColor(0xe0, 0xd3, 0xb2));
  }
  // Moulding: four mitred sides, each shaded across its width.
  {
    TPaint p(f.Frame);
    const QPointF o0(0, 0), o1(W, 0), o2(W, H), o3(0, H);
    const QPointF i0(m, m), i1(W - m, m), i2(W - m, H - m), i3(m, H - m);
    struct Side {
      QPointF a, b, c, d;   // outer a-b, inner c-d
      QPointF from, to;     // across the moulding, outside to inside
    };
    const Side sides[] = {{o0, o1, i1, i0, QPointF(0, 0), QPointF(0, m)},
                          {o1, o2, i2, i1, QPointF(W, 0), QPointF(W - m, 0)},
                          {o2, o3, i3, i2, QPointF(0, H), QPointF(0, H - m)},
                          {o3, o0, i0, i3, QPointF(0, 0), QPointF(m, 0)}};
    for (const Side& s : sides) {
      QPainterPath q;
      q.moveTo(s.a);
      q.lineTo(s.b);
      q.lineTo(s.c);
      q.lineTo(s.d);
      q.closeSubpath();
      QLinearGradient g(s.from, s.to);
      g.setColorAt(0.00, QColor(0x6b, 0x4c, 0x12));
      g.setColorAt(0.10, QColor(0xc9, 0xa2, 0x45));
      g.setColorAt(0.28, QColor(0xff, 0xf0, 0xb5));
      g.setColorAt(0.45, QColor(0xb8, 0x8c, 0x2e));
      g.setColorAt(0.60, QColor(0x7c, 0x58, 0x16));
      g.setColorAt(0.74, QColor(0xe8, 0xca, 0x74));
      g.setColorAt(0.88, QColor(0xa8, 0x80, 0x2a));
      g.setColorAt(1.00, QColor(0x4e, 0x36, 0x0c));
      p->fillPath(q, g);
    }
    p->setPen(QPen(QColor(0x4a, 0x34, 0x0c, 150), 1.2));
    p->drawLine(o0, i0);
    p->drawLine(o1, i1);
    p->drawLine(o2, i2);
    p->drawLine(o3, i3);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QColor(0x3a, 0x28, 0x08), 2));
    p->drawRect(QRectF(m, m, W - 2 * m, H - 2 * m));
    // A row of small beads along the middle of the moulding.
    p->setPen(Qt::NoPen);
    const double mid = m * 0.52;
    auto bead = [&](QPointF c) {
      QRadialGradient g(c, 4.2, c - QPointF(1.3, 1.3));
      g.setColorAt(0, QColor(0xff, 0xf6, 0xcf));
      g.setColorAt(1, QColor(0x8c, 0x66, 0x1a));
      p->setBrush(g);
      p->drawEllipse(c, 3.4, 3.4);
    };
    for (double x = mid + 14; x < W - mid - 10; x += 14) {
      bead(QPointF(x, mid));
      bead(QPointF(x, H - mid));
    }
    for (double y = mid + 14; y < H - mid - 10; y += 14) {
      bead(QPointF(mid, y));
      bead(QPointF(W - mid, y));
    }
    // Rosettes at the corners.
    for (QPointF c : {QPointF(mid, mid), QPointF(W - mid, mid), QPointF(W - mid, H - mid), QPointF(mid, H - mid)}) {
      QRadialGradient g(c, 20, c - QPointF(5, 5));
      g.setColorAt(0, QColor(0xff, 0xf6, 0xcf));
      g.setColorAt(0.6, QColor(0xc8, 0x9c, 0x3c));
      g.setColorAt(1, QColor(0x6e, 0x4e, 0x12));
      p->setBrush(g);
      for (int i = 0; i < 8; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(i * 45);
        p->drawPath(t.map(LeafPath(19, 6)));
      }
      p->drawEllipse(c, 7, 7);
    }
  }
  AddInnerShadow(f.Frame, 6, 0.55, 2, 3);
  // The mat below the window's bevel, above the moulding.
  f.TextRect = {124, 678, 596, 836};
  SetFace(f, window.top(), window.bottom(), window.center().x());
  return {QStringLiteral("gold_baguette.alf"), std::move(f)};
}

// For teachers: a burgundy card, a gold oval and a laurel wreath, and an ivory
// ribbon for the caption.
TFrameDesign TeacherLaurel() {
  TAlboFrame f = NewFrame(QStringLiteral("Для педагога: лавровая ветвь"),
                          {QStringLiteral("Бордовая карточка с золотым овалом и лавровым венком.")});
  const QPointF c(360, 355);
  const double a = 244, b = 305;
  QRadialGradient velvet(QPointF(360, 380), 560);
  velvet.setColorAt(0.0, QColor(0x9b, 0x24, 0x38));
  velvet.setColorAt(0.7, QColor(0x6e, 0x12, 0x22));
  velvet.setColorAt(1.0, QColor(0x45, 0x08, 0x12));
  PaintCard(f.Frame, EllipsePath(c, a, b), velvet);
  AddGrain(f.Frame, 3.0, 41);
  {
    TPaint p(f.Frame);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(QBrush(GoldGradient(QPointF(0, 0), QPointF(W, H))), 2.6));
    p->drawRoundedRect(QRectF(18, 18, W - 36, H - 36), 20, 20);
  }
  GoldOvalRing(f.Frame, c, a, b, 16, 10);
  LaurelBranch(f.Frame, c, a + 50, b + 46, 96, 192);
  LaurelBranch(f.Frame, c, a + 50, b + 46, 84, -12);
  // The ribbon lies over the foot of the ring and the wreath, below the window.
  PaintRibbon(f.Frame, QRectF(130, 684, 460, 184), 60, 10);
  AddInnerShadow(f.Frame, 9, 0.55, 3, 5);
  RoundCornersMask(f.MaskBMP, 24);
  f.TextRect = {150, 692, 570, 854};
  SetFace(f, c.y() - b, c.y() + b, c.x());
  return {QStringLiteral("teacher_laurel.alf"), std::move(f)};
}

// The one-for-all vignette: a soft rounded window fading into white, two gold
// lines, and a ribbon over the lower edge for the caption; outside is cut.
TFrameDesign OneForAll() {
  TAlboFrame f = NewFrame(QStringLiteral("Общая виньетка"),
                          {QStringLiteral("Виньетка \"один за всех\": мягкое окно,"),
                           QStringLiteral("двойная золотая линия и лента для подписи.")});
  const double cx = 360, cy = 372, hw = 290, hh = 332, r = 96;
  ForEachPixel(f.Frame, [&](double x, double y, TColor32) {
    const double d = RoundRectDistance(x, y, cx, cy, hw, hh, r);
    const double alpha = Smoothstep(-46, 0, d);
    return (TColor32(ClampByteD(alpha * 255)) << 24) | 0xFFFDF7;
  });
  {
    TPaint p(f.Frame);
    p->setBrush(Qt::NoBrush);
    const QRectF box(cx - hw, cy - hh, 2 * hw, 2 * hh);
    p->setPen(QPen(QBrush(GoldGradient(box.topLeft(), box.bottomRight())), 3.2));
    p->drawRoundedRect(box.adjusted(-9, -9, 9, 9), r + 9, r + 9);
    p->setPen(QPen(QBrush(GoldGradient(box.topLeft(), box.bottomRight())), 1.4));
    p->drawRoundedRect(box.adjusted(-17, -17, 17, 17), r + 17, r + 17);
  }
  const QRectF band(130, 684, 460, 184);
  PaintRibbon(f.Frame, band, 60, 10);
  // Everything outside the window's outer line and the ribbon is cut, softly.
  TBitmap32 ribbon(W, H);
  {
    TPaint p(ribbon);
    p->fillPath(RibbonPath(band.adjusted(-3, -3, 3, 3), 63, 10), Qt::black);
  }
  ForEachMask(f.MaskBMP, [&](double x, double y) {
    const double d = RoundRectDistance(x, y, cx, cy, hw, hh, r);
    const double outside = Smoothstep(20, 27, d);
    const double inRibbon = AlphaOf(ribbon.Pixel(int(x), int(y))) / 255.0;
    return outside * (1 - inRibbon);
  });
  f.TextRect = {150, 692, 570, 854};
  SetFace(f, cy - hh, cy + hh, cx);
  return {QStringLiteral("one_for_all.alf"), std::move(f)};
}

}  // namespace

std::vector<TFrameDesign> MakeDefaultFrames() {
  std::vector<TFrameDesign> out;
  out.push_back(SoftOval());
  out.push_back(GoldOval());
  out.push_back(RoundedBlue());
  out.push_back(GoldBaguette());
  out.push_back(TeacherLaurel());
  out.push_back(OneForAll());
  for (TFrameDesign& d : out) {
    // The small picture stored in the file: the frame on white, 64 pixels high.
    TBitmap32 icon(52, 64);
    icon.Clear(0xFFFFFFFF);
    StretchDrawAs(icon, icon.BoundsRect(), d.frame.Frame, TResamplerKind::rkLinear, TDrawMode::dmBlend);
    d.frame.Icon = icon;
  }
  return out;
}

// ---- Backgrounds ----

TBitmap32 MakeBackground(TBackground kind, int w, int h) {
  TBitmap32 b(w, h);
  TPaint p(b);
  const double s = std::min(w, h) / 1000.0;  // ornaments scale with the page
  switch (kind) {
    case TBackground::SkyWaves: {
      QLinearGradient g(0, 0, 0, h);
      g.setColorAt(0.0, QColor(0xcf, 0xe4, 0xf6));
      g.setColorAt(0.35, QColor(0xf6, 0xfa, 0xfe));
      g.setColorAt(0.75, QColor(0xfb, 0xfd, 0xff));
      g.setColorAt(1.0, QColor(0xd6, 0xe8, 0xf7));
      p->fillRect(QRectF(0, 0, w, h), g);
      // Soft light circles.
      for (int i = 0; i < 26; ++i) {
        const double x = (Grain(i, 1, 5) + 1) / 2 * w;
        const double y = (Grain(i, 2, 5) + 1) / 2 * h;
        const double r = (24 + (i * 37) % 70) * s;
        QRadialGradient rg(QPointF(x, y), r);
        rg.setColorAt(0, QColor(255, 255, 255, 90));
        rg.setColorAt(1, QColor(255, 255, 255, 0));
        p->setPen(Qt::NoPen);
        p->setBrush(rg);
        p->drawEllipse(QPointF(x, y), r, r);
      }
      // Waves at the top and the bottom.
      auto wave = [&](double baseY, double amp, double phase, QColor col, bool top) {
        QPainterPath path;
        path.moveTo(0, top ? 0 : h);
        for (int i = 0; i <= 60; ++i) {
          const double x = w * i / 60.0;
          path.lineTo(x, baseY + amp * std::sin(phase + x / w * 2 * M_PI * 1.3));
        }
        path.lineTo(w, top ? 0 : h);
        path.closeSubpath();
        p->fillPath(path, col);
      };
      wave(h * 0.055, 14 * s, 0.0, QColor(0x6f, 0xa8, 0xdc, 70), true);
      wave(h * 0.040, 10 * s, 1.7, QColor(0x3f, 0x7c, 0xc0, 80), true);
      wave(h * 0.950, 14 * s, 2.2, QColor(0x6f, 0xa8, 0xdc, 70), false);
      wave(h * 0.965, 10 * s, 0.4, QColor(0x3f, 0x7c, 0xc0, 80), false);
      p->setPen(QPen(QBrush(GoldGradient(QPointF(0, 0), QPointF(w, 0))), 2.5 * s));
      p->drawLine(QPointF(w * 0.12, h * 0.085), QPointF(w * 0.88, h * 0.085));
      p->drawLine(QPointF(w * 0.12, h * 0.925), QPointF(w * 0.88, h * 0.925));
      break;
    }
    case TBackground::WarmArcs: {
      QRadialGradient g(QPointF(w * 0.5, h * 0.45), std::max(w, h) * 0.75);
      g.setColorAt(0.0, QColor(0xff, 0xfb, 0xf2));
      g.setColorAt(0.6, QColor(0xfa, 0xec, 0xd6));
      g.setColorAt(1.0, QColor(0xee, 0xd2, 0xaa));
      p->fillRect(QRectF(0, 0, w, h), g);
      p->setBrush(Qt::NoBrush);
      for (int i = 0; i < 9; ++i) {
        const double r = (520 + i * 70) * s * 1.4;
        p->setPen(QPen(QColor(0xd9, 0xa8, 0x62, 26 + i * 3), (3 + i % 3) * s));
        p->drawEllipse(QPointF(w * 0.5, h * 1.25), r * 1.3, r);
      }
      // Leafy sprays in the corners.
      for (int corner = 0; corner < 4; ++corner) {
        const bool right = corner % 2, bottom = corner / 2;
        const QPointF c(right ? w - 40 * s : 40 * s, bottom ? h - 40 * s : 40 * s);
        for (int i = 0; i < 7; ++i) {
          QTransform t;
          t.translate(c.x(), c.y());
          const double base = right ? (bottom ? 180 : 90) : (bottom ? 270 : 0);
          t.rotate(base + 8 + i * 12);
          const QPainterPath leaf = t.map(LeafPath((110 - i * 6) * s, 26 * s));
          p->fillPath(leaf, QColor(0xc8, 0x8e, 0x4a, 70));
        }
      }
      p->setPen(QPen(QColor(0xc0, 0x8a, 0x40, 120), 2 * s));
      p->drawRect(QRectF(18 * s, 18 * s, w - 36 * s, h - 36 * s));
      break;
    }
    case TBackground::Sunburst: {
      QLinearGradient g(0, 0, 0, h);
      g.setColorAt(0.0, QColor(0xe3, 0xf4, 0xec));
      g.setColorAt(1.0, QColor(0xd2, 0xea, 0xf2));
      p->fillRect(QRectF(0, 0, w, h), g);
      const QPointF c(w * 0.5, h * 0.5);
      p->setPen(Qt::NoPen);
      const double R = std::hypot(w, h);
      for (int i = 0; i < 36; ++i) {
        if (i % 2) continue;
        QPainterPath ray;
        ray.moveTo(c);
        const double a0 = i * 10 * M_PI / 180, a1 = (i + 1) * 10 * M_PI / 180;
        ray.lineTo(c.x() + R * std::cos(a0), c.y() + R * std::sin(a0));
        ray.lineTo(c.x() + R * std::cos(a1), c.y() + R * std::sin(a1));
        ray.closeSubpath();
        p->fillPath(ray, QColor(255, 255, 255, 60));
      }
      QRadialGradient glow(c, std::min(w, h) * 0.45);
      glow.setColorAt(0, QColor(255, 255, 255, 230));
      glow.setColorAt(1, QColor(255, 255, 255, 0));
      p->setBrush(glow);
      p->drawEllipse(c, std::min(w, h) * 0.45, std::min(w, h) * 0.45);
      p->setBrush(Qt::NoBrush);
      p->setPen(QPen(QColor(0x4f, 0x9c, 0x86, 110), 3 * s));
      p->drawRoundedRect(QRectF(20 * s, 20 * s, w - 40 * s, h - 40 * s), 30 * s, 30 * s);
      break;
    }
    case TBackground::Starry: {
      QLinearGradient g(0, 0, w, h);
      g.setColorAt(0.0, QColor(0xe8, 0xe4, 0xf7));
      g.setColorAt(0.5, QColor(0xfa, 0xf9, 0xff));
      g.setColorAt(1.0, QColor(0xe2, 0xe8, 0xf8));
      p->fillRect(QRectF(0, 0, w, h), g);
      for (int i = 0; i < 60; ++i) {
        // Scattered evenly: one star in each cell of a 6 x 10 grid, jittered.
        const double x = (i % 6 + 0.5 + 0.42 * Grain(i, 3, 9)) * w / 6;
        const double y = (i / 6 + 0.5 + 0.42 * Grain(i, 4, 9)) * h / 10;
        const double r = (6 + (i * 13) % 14) * s;
        QColor col = i % 3 ? QColor(0xb9, 0xa6, 0xe0, 90) : QColor(0xe0, 0xc0, 0x60, 110);
        p->fillPath(StarPath(QPointF(x, y), r, r * 0.45), col);
      }
      p->setBrush(Qt::NoBrush);
      p->setPen(QPen(QColor(0x8e, 0x7c, 0xc4, 120), 2.5 * s));
      p->drawRect(QRectF(16 * s, 16 * s, w - 32 * s, h - 32 * s));
      break;
    }
  }
  p->end();
  b.SetAlpha(255);
  return b;
}

TBitmap32 MakeSilhouette(int w, int h, bool teacher, int variant) {
  TBitmap32 b(w, h);
  TPaint p(b);
  static const QColor kBack[] = {QColor(0x9d, 0xb4, 0xc8), QColor(0xa8, 0xbf, 0xa6), QColor(0xc4, 0xae, 0x9c),
                                 QColor(0xa9, 0xa6, 0xc9)};
  static const QColor kHair[] = {QColor(0x4a, 0x30, 0x1c), QColor(0x8a, 0x62, 0x30), QColor(0x2a, 0x20, 0x18),
                                 QColor(0xb0, 0x84, 0x4a)};
  static const QColor kCloth[] = {QColor(0x2c, 0x3e, 0x66), QColor(0x6a, 0x2a, 0x3a), QColor(0x3a, 0x5a, 0x3e),
                                  QColor(0x50, 0x50, 0x58)};
  const int v = variant % 4;
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, kBack[v].lighter(125));
  g.setColorAt(1, kBack[v].darker(110));
  p->fillRect(QRectF(0, 0, w, h), g);
  p->setPen(Qt::NoPen);
  // Shoulders.
  QPainterPath body;
  body.moveTo(w * 0.05, h);
  body.cubicTo(w * 0.08, h * 0.74, w * 0.3, h * 0.70, w * 0.5, h * 0.70);
  body.cubicTo(w * 0.7, h * 0.70, w * 0.92, h * 0.74, w * 0.95, h);
  body.closeSubpath();
  p->fillPath(body, teacher ? QColor(0x3a, 0x3a, 0x44) : kCloth[v]);
  QPainterPath collar;
  collar.moveTo(w * 0.40, h * 0.71);
  collar.lineTo(w * 0.5, h * 0.84);
  collar.lineTo(w * 0.60, h * 0.71);
  collar.closeSubpath();
  p->fillPath(collar, QColor(0xf4, 0xf4, 0xf0));
  // Neck and head.
  p->setBrush(QColor(0xe2, 0xb8, 0x98));
  p->drawRect(QRectF(w * 0.44, h * 0.55, w * 0.12, h * 0.17));
  QRadialGradient skin(QPointF(w * 0.46, h * 0.40), w * 0.22);
  skin.setColorAt(0, QColor(0xf6, 0xd6, 0xbc));
  skin.setColorAt(1, QColor(0xdc, 0xae, 0x8e));
  p->setBrush(skin);
  p->drawEllipse(QPointF(w * 0.5, h * 0.42), w * 0.17, h * 0.17);
  // Hair.
  p->setBrush(teacher ? QColor(0x6a, 0x5a, 0x50) : kHair[v]);
  QPainterPath hair;
  hair.addEllipse(QPointF(w * 0.5, h * 0.34), w * 0.19, h * 0.12);
  QPainterPath face;
  face.addEllipse(QPointF(w * 0.5, h * 0.45), w * 0.16, h * 0.13);
  p->drawPath(hair.subtracted(face));
  p->end();
  b.SetAlpha(255);
  return b;
}

}  // namespace gendata
