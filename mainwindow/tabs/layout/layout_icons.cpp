/*
 * Builds the layout tab's icons in code. Make picks a drawing lambda for each icon kind and hands
 * it to Render, which paints it through RenderGridIcon. LayoutIcon keeps each finished icon in a
 * cache keyed by kind, so each kind is drawn at most once. The shared helpers (magnifier, page
 * sheet, badge, arrow) and the lambdas draw in coordinates between 0 and 24, with (12, 12) as the
 * centre the arrow turns about.
 */
#include "mainwindow/tabs/layout/layout_icons.h"

#include <QFont>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

#include "widgets/drawn_art.h"

namespace {

// Every icon is requested at the same four sizes, 16, 20, 24 and 32; the painting of each size is
// left to RenderGridIcon.
QIcon Render(const TArtPaint& paint) { return RenderGridIcon(paint, {16, 20, 24, 32}); }

// A lens of radius 6.5 centred on (10, 10), with a thick handle running from (15, 15) to (21, 21),
// away from the lens along the diagonal. A minus bar crosses the lens centre, and `plus` adds the
// vertical bar, so ZoomIn and ZoomOut differ by that one line only.
void Magnifier(QPainter& p, bool plus) {
  p.setPen(ArtPen(kArtInk, 2));
  p.setBrush(kArtBlueLight);
  p.drawEllipse(QPointF(10, 10), 6.5, 6.5);
  p.setPen(ArtPen(kArtInk, 3));
  p.drawLine(QPointF(15, 15), QPointF(21, 21));
  p.setPen(ArtPen(kArtBlue.darker(130), 2));
  p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
  if (plus) p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
}

// A sheet of paper filling `r`, with the paper-edge outline; callers draw their own content after
// it so that it lies on top.
void Page(QPainter& p, const QRectF& r) {
  p.setPen(ArtPen(kArtPaperEdge, 1.2));
  p.setBrush(kArtPaper);
  p.drawRect(r);
}

// A small round marker of radius 5 centred on `c`, outlined in white, with a white minus bar
// reaching 2.6 to each side; `plus` adds the vertical bar. The callers place it at (18, 18), over
// what they drew before, as a green plus on the new-layer icons and a red minus on the delete
// icon.
void Badge(QPainter& p, const QPointF& c, const QColor& color, bool plus) {
  p.setPen(ArtPen(Qt::white, 1.2));
  p.setBrush(color);
  p.drawEllipse(c, 5, 5);
  p.setPen(ArtPen(Qt::white, 1.8));
  p.drawLine(QPointF(c.x() - 2.6, c.y()), QPointF(c.x() + 2.6, c.y()));
  if (plus) p.drawLine(QPointF(c.x(), c.y() - 2.6), QPointF(c.x(), c.y() + 2.6));
}

// Moves the origin to the centre (12, 12) and turns the painter by `angle`, then builds an arrow
// that points left. Qt turns clockwise on a y-down screen, so 90 points it up, 180 right and 270
// down, which matches the four cases in Make. The transform is never restored, so anything painted
// after Arrow in the same callback would be turned as well.
void Arrow(QPainter& p, double angle) {
  p.translate(12, 12);
  p.rotate(angle);
  // The head is a triangle from the tip at x = -7 to x = 1, reaching 7 above and below the axis;
  // the shaft runs from x = 1 to 7 with a half-height of 3.
  QPainterPath a;
  a.moveTo(-7, 0);
  a.lineTo(1, -7);
  a.lineTo(1, -3);
  a.lineTo(7, -3);
  a.lineTo(7, 3);
  a.lineTo(1, 3);
  a.lineTo(1, 7);
  a.closeSubpath();
  p.setPen(ArtPen(kArtBlue.darker(130), 1.2));
  p.setBrush(kArtBlue);
  p.drawPath(a);
}

// Has one case for each enumerator. The QIcon() after the switch is reached only by a value
// outside the enum's list.
QIcon Make(TLayoutIcon kind) {
  switch (kind) {
    case TLayoutIcon::ZoomIn:
      return Render([](QPainter& p) { Magnifier(p, true); });
    case TLayoutIcon::ZoomOut:
      return Render([](QPainter& p) { Magnifier(p, false); });
    case TLayoutIcon::FitPage:
      return Render([](QPainter& p) {
        Page(p, QRectF(7, 5, 10, 14));
        p.setPen(ArtPen(kArtBlue, 1.8));
        for (const QPointF& c : {QPointF(3, 3), QPointF(21, 3), QPointF(3, 21), QPointF(21, 21)}) {
          // sx and sy point each L-shaped corner mark inwards. For example, the corner (3, 3) gets
          // arms to (7, 3) and (3, 7), while the corner (21, 21) gets arms to (17, 21) and (21,
          // 17).
          const double sx = c.x() < 12 ? 1 : -1, sy = c.y() < 12 ? 1 : -1;
          p.drawLine(c, QPointF(c.x() + 4 * sx, c.y()));
          p.drawLine(c, QPointF(c.x(), c.y() + 4 * sy));
        }
      });
    case TLayoutIcon::Sight:
      return Render([](QPainter& p) {
        p.setPen(ArtPen(kArtRed, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(12, 12), 6, 6);
        p.setPen(ArtPen(kArtInk, 1.4));
        p.drawLine(QPointF(12, 2), QPointF(12, 9));
        p.drawLine(QPointF(12, 15), QPointF(12, 22));
        p.drawLine(QPointF(2, 12), QPointF(9, 12));
        p.drawLine(QPointF(15, 12), QPointF(22, 12));
      });
    case TLayoutIcon::Slices:
      return Render([](QPainter& p) {
        p.setPen(QPen(kArtInk, 1.2, Qt::DashLine));
        p.drawLine(QPointF(7, 1), QPointF(7, 23));
        p.drawLine(QPointF(17, 1), QPointF(17, 23));
        p.drawLine(QPointF(1, 7), QPointF(23, 7));
        p.drawLine(QPointF(1, 17), QPointF(23, 17));
        p.setPen(ArtPen(kArtBlue, 1.4));
        p.setBrush(kArtBlueLight);
        p.drawRect(QRectF(7, 7, 10, 10));
      });
    case TLayoutIcon::Grid:
      return Render([](QPainter& p) {
        p.setPen(ArtPen(kArtPaperEdge, 1.1));
        // Draws four lines in each direction, at 3, 9, 15 and 21; the highlighted square from 9 to
        // 15 then fills exactly one cell.
        for (int i = 0; i < 4; ++i) {
          p.drawLine(QPointF(3 + 6 * i, 3), QPointF(3 + 6 * i, 21));
          p.drawLine(QPointF(3, 3 + 6 * i), QPointF(21, 3 + 6 * i));
        }
        p.setPen(ArtPen(kArtBlue, 1.4));
        p.setBrush(kArtBlueLight);
        p.drawRect(QRectF(9, 9, 6, 6));
      });
    case TLayoutIcon::AutoPlace:
      return Render([](QPainter& p) {
        Page(p, QRectF(3, 2, 18, 20));
        p.setPen(ArtPen(kArtGold.darker(120), 1));
        p.setBrush(kArtGold.lighter(140));
        for (int r = 0; r < 2; ++r)
          for (int c = 0; c < 3; ++c) p.drawRoundedRect(QRectF(5.5 + 5 * c, 5 + 8 * r, 3.6, 5), 1, 1);
        p.setPen(ArtPen(kArtGreen, 1.6));
        p.drawLine(QPointF(6, 20), QPointF(18, 20));
      });
    case TLayoutIcon::NewGraphLayer:
      return Render([](QPainter& p) {
        Page(p, QRectF(2, 4, 16, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kArtGreen);
        QPainterPath hill;
        hill.moveTo(3, 16);
        hill.lineTo(8, 9);
        hill.lineTo(12, 13);
        hill.lineTo(14, 11);
        hill.lineTo(17, 16);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setBrush(kArtGold);
        p.drawEllipse(QPointF(14, 7.5), 1.6, 1.6);
        Badge(p, QPointF(18, 18), kArtGreen, true);
      });
    case TLayoutIcon::NewTextLayer:
      return Render([](QPainter& p) {
        // The font is set by pixel size, so the glyph fills the 18-by-20 box to the left of the
        // badge at every icon size the painter is scaled to.
        QFont f(QStringLiteral("Serif"));
        f.setPixelSize(16);
        f.setBold(true);
        p.setFont(f);
        p.setPen(kArtInk);
        p.drawText(QRectF(0, 0, 18, 20), Qt::AlignCenter, QStringLiteral("А"));
        Badge(p, QPointF(18, 18), kArtGreen, true);
      });
    case TLayoutIcon::DeleteLayer:
      return Render([](QPainter& p) {
        Page(p, QRectF(3, 4, 14, 14));
        p.setPen(ArtPen(kArtPaperEdge, 1));
        p.drawLine(QPointF(6, 8), QPointF(14, 8));
        p.drawLine(QPointF(6, 11), QPointF(14, 11));
        Badge(p, QPointF(18, 18), kArtRed, false);
      });
    case TLayoutIcon::Link:
      return Render([](QPainter& p) {
        p.setPen(ArtPen(kArtInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(4, 3, 7, 10), 3.5, 3.5);
        p.drawRoundedRect(QRectF(13, 11, 7, 10), 3.5, 3.5);
        p.drawLine(QPointF(9, 9), QPointF(15, 15));
      });
    case TLayoutIcon::ColorCorrect:
      return Render([](QPainter& p) {
        p.setPen(Qt::NoPen);
        // An opacity of 0.8 lets the three overlapping circles show through one another; the blue
        // circle is drawn last and lies on top.
        p.setOpacity(0.8);
        p.setBrush(QColor(230, 60, 60));
        p.drawEllipse(QPointF(9, 9), 6, 6);
        p.setBrush(QColor(60, 190, 80));
        p.drawEllipse(QPointF(15, 9), 6, 6);
        p.setBrush(QColor(60, 100, 230));
        p.drawEllipse(QPointF(12, 15), 6, 6);
      });
    case TLayoutIcon::LoadPicture:
      return Render([](QPainter& p) {
        Page(p, QRectF(2, 6, 16, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(kArtGreen);
        QPainterPath hill;
        hill.moveTo(3, 18);
        hill.lineTo(8, 11);
        hill.lineTo(12, 15);
        hill.lineTo(17, 18);
        hill.closeSubpath();
        p.drawPath(hill);
        p.setPen(ArtPen(kArtBlue, 2));
        // A downward arrow above and to the right of the picture: the shaft at x = 19 runs from y
        // 2 to 11, and the two head strokes meet at (19, 11).
        p.drawLine(QPointF(19, 2), QPointF(19, 11));
        p.drawLine(QPointF(15.5, 7.5), QPointF(19, 11));
        p.drawLine(QPointF(22.5, 7.5), QPointF(19, 11));
      });
    case TLayoutIcon::ClearPicture:
      return Render([](QPainter& p) {
        Page(p, QRectF(3, 3, 18, 18));
        p.setPen(ArtPen(kArtRed, 2.4));
        p.drawLine(QPointF(7, 7), QPointF(17, 17));
        p.drawLine(QPointF(17, 7), QPointF(7, 17));
      });
    case TLayoutIcon::PickColor:
      return Render([](QPainter& p) {
        p.setPen(ArtPen(kArtInk, 1.2));
        const QColor colours[] = {QColor(230, 60, 60), QColor(240, 200, 60), QColor(60, 190, 80), QColor(60, 100, 230)};
        // i % 2 picks the column and i / 2 the row of a 2-by-2 grid of swatches spaced 9 apart.
        // For example, i = 3 gives the swatch at (12, 12).
        for (int i = 0; i < 4; ++i) {
          p.setBrush(colours[i]);
          p.drawRect(QRectF(3 + 9 * (i % 2), 3 + 9 * (i / 2), 8, 8));
        }
      });
    case TLayoutIcon::ArrowLeft:
      return Render([](QPainter& p) { Arrow(p, 0); });
    case TLayoutIcon::ArrowUp:
      return Render([](QPainter& p) { Arrow(p, 90); });
    case TLayoutIcon::ArrowRight:
      return Render([](QPainter& p) { Arrow(p, 180); });
    case TLayoutIcon::ArrowDown:
      return Render([](QPainter& p) { Arrow(p, 270); });
    case TLayoutIcon::Slider:
      return Render([](QPainter& p) {
        p.setPen(ArtPen(kArtInk, 1.6));
        p.drawLine(QPointF(3, 12), QPointF(21, 12));
        p.setPen(ArtPen(kArtBlue.darker(130), 1.2));
        p.setBrush(kArtBlue);
        p.drawRoundedRect(QRectF(10, 6, 5, 12), 1.5, 1.5);
      });
  }
  return QIcon();
}

}  // namespace

// The function-local static hash is created on the first call. A kind is drawn through Make only
// on its first request, and later calls return the stored QIcon, which Qt shares implicitly.
QIcon LayoutIcon(TLayoutIcon kind) {
  static QHash<int, QIcon> cache;
  const int key = static_cast<int>(kind);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.insert(key, Make(kind));
  return *it;
}
