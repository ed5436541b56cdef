/*
 * Draws the program's pictures with QPainter instead of loading image files. PaintIcon maps each
 * TAppIcon to shapes built from shared helpers (sheet, folder, floppy, portrait, badges, arrows),
 * placed around the centre (12, 12). AppIcon passes that drawing to RenderGridIcon for the listed
 * sizes and caches the result per kind. MakeAboutPicture, MakeCorner and MakeRotateCursor build
 * the About picture, the corner alpha masks and the rotate cursor, and the public accessors keep
 * each in a function-local static built on first use.
 */
#include "widgets/app_art.h"

#include <QFont>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>

#include "widgets/drawn_art.h"

namespace {

// A sheet of paper with a folded corner.
void Sheet(QPainter& p, const QRectF& r, double fold = 5) {
  p.setPen(ArtPen(kArtPaperEdge, 1.2));
  p.setBrush(kArtPaper);
  // The outline cuts the top-right corner diagonally from fold units left of it to fold units
  // below it; with r (4.5, 2.5, 14, 19) and fold 5 that runs from (13.5, 2.5) to (18.5, 7.5).
  p.drawPath(ClosedPath({r.topLeft(), {r.right() - fold, r.top()}, {r.right(), r.top() + fold}, r.bottomRight(),
                         r.bottomLeft()}));
  // The ear is the folded-over triangle, drawn on top in a darker grey; with fold 0 it collapses
  // and only the rectangle shows.
  QPainterPath ear;
  ear.moveTo(r.right() - fold, r.top());
  ear.lineTo(r.right() - fold, r.top() + fold);
  ear.lineTo(r.right(), r.top() + fold);
  p.setBrush(QColor(0xDD, 0xE3, 0xEA));
  p.drawPath(ear);
}

void Folder(QPainter& p, bool open) {
  p.setPen(ArtPen(kArtFolderDark, 1.2));
  p.setBrush(kArtFolderDark.lighter(115));
  // The back panel with its tab goes first so the front panel covers its lower part; open slants
  // the front as if tipped forward.
  p.drawPath(ClosedPath({{2.5, 6}, {9, 6}, {11, 8}, {21.5, 8}, {21.5, 19.5}, {2.5, 19.5}}));
  const QPainterPath front = open ? ClosedPath({{5, 11}, {23, 11}, {20.5, 19.5}, {2.5, 19.5}})
                                  : ClosedPath({{2.5, 10}, {21.5, 10}, {21.5, 19.5}, {2.5, 19.5}});
  QLinearGradient g(0, 10, 0, 20);
  g.setColorAt(0, kArtFolder.lighter(112));
  g.setColorAt(1, kArtFolder);
  p.setBrush(g);
  p.drawPath(front);
}

// Every part is a fraction of r, so one drawing serves floppies of 18, 16 and 10 units; in
// QRectF(3, 3, 18, 18) the label starts at x 3 + 18 * 0.22 = 6.96.
void Floppy(QPainter& p, const QRectF& r) {
  p.setPen(ArtPen(kArtBlue.darker(130), 1.2));
  p.setBrush(kArtBlue);
  p.drawRoundedRect(r, 1.5, 1.5);
  const double w = r.width(), h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(kArtPaper);
  p.drawRect(QRectF(r.left() + w * 0.22, r.top() + h * 0.06, w * 0.56, h * 0.34));
  p.setBrush(kArtBlue.darker(120));
  p.drawRect(QRectF(r.left() + w * 0.55, r.top() + h * 0.1, w * 0.14, h * 0.24));
  p.setBrush(kArtBlueLight);
  p.drawRect(QRectF(r.left() + w * 0.18, r.top() + h * 0.56, w * 0.64, h * 0.36));
}

// A small round badge in a corner: plus, cross or pencil marks.
void BadgePlus(QPainter& p, const QPointF& c, const QColor& color) {
  p.setPen(ArtPen(Qt::white, 1.2));
  p.setBrush(color);
  p.drawEllipse(c, 5, 5);
  p.setPen(ArtPen(Qt::white, 1.8));
  // Arms of 2.6 units each way stay inside the radius-5 disc.
  p.drawLine(QPointF(c.x() - 2.6, c.y()), QPointF(c.x() + 2.6, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 2.6), QPointF(c.x(), c.y() + 2.6));
}

void BadgeCross(QPainter& p, const QPointF& c, const QColor& color) {
  p.setPen(ArtPen(Qt::white, 1.2));
  p.setBrush(color);
  p.drawEllipse(c, 5, 5);
  p.setPen(ArtPen(Qt::white, 1.8));
  // Diagonal arms of 2.1 per axis reach about 3 units from the centre, close to the plus sign's
  // length.
  p.drawLine(QPointF(c.x() - 2.1, c.y() - 2.1), QPointF(c.x() + 2.1, c.y() + 2.1));
  p.drawLine(QPointF(c.x() - 2.1, c.y() + 2.1), QPointF(c.x() + 2.1, c.y() - 2.1));
}

// Drawn back to front: paper feeding in at the top, the body over its lower edge, then the printed
// sheet with two text lines and a green light.
void Printer(QPainter& p) {
  p.setPen(ArtPen(kArtPaperEdge, 1.2));
  p.setBrush(kArtPaper);
  p.drawRect(QRectF(6.5, 3, 11, 7));
  p.setPen(ArtPen(kArtInk, 1.2));
  QLinearGradient g(0, 9, 0, 18);
  g.setColorAt(0, QColor(0x9A, 0xA5, 0xB3));
  g.setColorAt(1, QColor(0x6B, 0x77, 0x86));
  p.setBrush(g);
  p.drawRoundedRect(QRectF(2.5, 9, 19, 9), 2, 2);
  p.setPen(ArtPen(kArtPaperEdge, 1.2));
  p.setBrush(kArtPaper);
  p.drawRect(QRectF(6.5, 14.5, 11, 7));
  p.setPen(ArtPen(kArtInk.lighter(150), 1));
  p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
  p.drawLine(QPointF(8.5, 19), QPointF(13.5, 19));
  p.setPen(Qt::NoPen);
  p.setBrush(kArtGreen.lighter(130));
  p.drawEllipse(QPointF(18.5, 11.8), 1, 1);
}

// A portrait in an oval frame: the program's subject.
// The pencil in the lower right corner of both designer-program icons.
void DesignerPencil(QPainter& p, const QColor& body) {
  // save and restore keep the translation to (18.5, 15) and the 30-degree turn from reaching later
  // drawing; the body spans -6 to 4 and the tip ends at 7.
  p.save();
  p.setPen(ArtPen(kArtInk, 1));
  p.setBrush(body);
  p.translate(18.5, 15);
  p.rotate(30);
  p.drawRect(QRectF(-1.5, -6, 3, 10));
  p.setBrush(kArtInk);
  p.drawPolygon(QPolygonF({QPointF(-1.5, 4), QPointF(1.5, 4), QPointF(0, 7)}));
  p.restore();
}

void Portrait(QPainter& p, const QRectF& r, const QColor& frame) {
  const QPointF c = r.center();
  p.setPen(ArtPen(frame.darker(125), 1.2));
  QRadialGradient g(c, r.width() / 2);
  g.setColorAt(0, frame.lighter(140));
  g.setColorAt(1, frame);
  p.setBrush(g);
  p.drawEllipse(r);
  // The picture area is inset by 16% of the width and 14% of the height on each side.
  const QRectF inner = r.adjusted(r.width() * 0.16, r.height() * 0.14, -r.width() * 0.16, -r.height() * 0.14);
  p.setBrush(QColor(0xE7, 0xF0, 0xFA));
  p.drawEllipse(inner);
  p.save();
  QPainterPath clip;
  clip.addEllipse(inner);
  // Clipping to the inner oval trims the shoulders, a circle of radius 0.42 * hw centred 0.12 * hw
  // below its bottom, so only their top shows; restore removes the clip.
  p.setClipPath(clip);
  p.setPen(Qt::NoPen);
  p.setBrush(kArtBlue);
  const double hw = inner.width();
  p.drawEllipse(QPointF(c.x(), inner.bottom() + hw * 0.12), hw * 0.42, hw * 0.42);
  p.setBrush(QColor(0xE8, 0xB8, 0x96));
  p.drawEllipse(QPointF(c.x(), c.y() - inner.height() * 0.08), hw * 0.2, hw * 0.24);
  p.restore();
}

void Arrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& c, double w) {
  p.setPen(ArtPen(c, w));
  p.drawLine(from, to);
  // The head's strokes leave the tip 0.6 radians either side of the reversed direction, 4.5 units
  // long; for Exit's arrow to (21.5, 12), a is 0 and they end near (17.8, 9.5) and (17.8, 14.5).
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  const double len = 4.5;
  p.drawLine(to, to - QPointF(std::cos(a - 0.6) * len, std::sin(a - 0.6) * len));
  p.drawLine(to, to - QPointF(std::cos(a + 0.6) * len, std::sin(a + 0.6) * len));
}

// A circular arrow around the centre; clockwise or not.
void TurnArrow(QPainter& p, bool clockwise, const QColor& c) {
  p.setPen(ArtPen(c, 2.2));
  p.setBrush(Qt::NoBrush);
  // The arc covers three quarters of a circle of radius 7.5 around (12, 12).
  const QRectF r(4.5, 4.5, 15, 15);
  const double start = clockwise ? 120 : 60;  // degrees, Qt counts counter-clockwise
  const double span = clockwise ? -270 : 270;
  QPainterPath arc;
  arc.arcMoveTo(r, start);
  arc.arcTo(r, start, span);
  p.drawPath(arc);
  // The head sits at the arc's end angle; y is subtracted because Qt's angles grow
  // counter-clockwise while screen y grows downward. Clockwise ends at 120 - 270 = -150 degrees,
  // about (5.5, 15.75).
  const double endDeg = (start + span) * std::numbers::pi / 180.0;
  const QPointF end(12 + 7.5 * std::cos(endDeg), 12 - 7.5 * std::sin(endDeg));
  // The head points along the tangent in the direction of travel.
  const double dir = clockwise ? -1 : 1;
  // (-sin, -cos) is the direction of growing angle on (cos, -sin); dir flips it for clockwise
  // travel, and normal turns it by 90 degrees for the triangle's base.
  const QPointF tangent(-std::sin(endDeg) * dir, -std::cos(endDeg) * dir);
  const QPointF normal(tangent.y(), -tangent.x());
  QPolygonF head;
  head << end + tangent * 4.6 << end + normal * 3.9 << end - normal * 3.9;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawPolygon(head);
}

void PaintIcon(TAppIcon kind, QPainter& p) {
  // Each helper sets its own pen and brush, so drawing order alone decides what covers what.
  switch (kind) {
    case TAppIcon::NewProject:
      Sheet(p, QRectF(4.5, 2.5, 14, 19));
      Portrait(p, QRectF(7, 6.5, 8, 10), kArtGold);
      BadgePlus(p, QPointF(18, 18), kArtGreen);
      break;
    case TAppIcon::OpenProject:
      Folder(p, true);
      break;
    case TAppIcon::SaveProject:
      Floppy(p, QRectF(3, 3, 18, 18));
      break;
    case TAppIcon::SaveProjectAs:
      // The smaller floppy leaves the lower right free for a pencil turned -45 degrees about (17,
      // 17).
      Floppy(p, QRectF(2, 2, 16, 16));
      p.setPen(ArtPen(kArtInk, 1));
      p.setBrush(kArtFolder);
      p.save();
      p.translate(17, 17);
      p.rotate(-45);
      p.drawRect(QRectF(-1.6, -7, 3.2, 10));
      p.setBrush(kArtInk);
      p.drawPolygon(QPolygonF({QPointF(-1.6, 3), QPointF(1.6, 3), QPointF(0, 6)}));
      p.restore();
      break;
    case TAppIcon::CloseProject:
      Sheet(p, QRectF(4.5, 2.5, 14, 19));
      p.setPen(ArtPen(kArtPaperEdge, 1.2));
      for (double y : {8.5, 11.5, 14.5}) p.drawLine(QPointF(7.5, y), QPointF(14.5, y));
      BadgeCross(p, QPointF(18, 18), kArtRed);
      break;
    case TAppIcon::Exit: {
      p.setPen(ArtPen(kArtInk, 1.3));
      p.setBrush(QColor(0x8B, 0x5E, 0x3C));
      p.drawRect(QRectF(4, 3, 10, 18));
      p.setBrush(QColor(0xA8, 0x76, 0x4E));
      // The leaf is hinged on the frame's left edge and reaches past it on the right, so the door
      // looks ajar.
      p.drawPolygon(QPolygonF({QPointF(4, 3), QPointF(10, 5), QPointF(10, 22.5), QPointF(4, 21)}));
      Arrow(p, QPointF(12.5, 12), QPointF(21.5, 12), kArtRed, 2.2);
      break;
    }
    case TAppIcon::MakePreprint:
      Sheet(p, QRectF(3.5, 2.5, 13, 17));
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) Portrait(p, QRectF(5.5 + j * 5, 5 + i * 4.6, 4, 4), kArtGold);
      p.setPen(ArtPen(kArtBlue, 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QPointF(17, 17), 3.6, 3.6);
      // The handle starts where the 45-degree diagonal leaves the radius-3.6 ring, since 3.6 /
      // sqrt(2) is about 2.6.
      p.drawLine(QPointF(19.6, 19.6), QPointF(22.5, 22.5));
      break;
    case TAppIcon::SavePicture:
      p.setPen(ArtPen(kArtPaperEdge, 1.2));
      p.setBrush(kArtPaper);
      p.drawRect(QRectF(2.5, 3.5, 15, 12));
      p.setPen(Qt::NoPen);
      p.setBrush(kArtBlueLight);
      p.drawRect(QRectF(3.5, 4.5, 13, 10));
      p.setBrush(kArtGreen);
      p.drawPolygon(QPolygonF({QPointF(3.5, 14.5), QPointF(8, 9), QPointF(11, 12), QPointF(13, 10), QPointF(16.5, 14.5)}));
      p.setBrush(kArtFolder);
      p.drawEllipse(QPointF(13.5, 7.3), 1.4, 1.4);
      Floppy(p, QRectF(12, 12, 10, 10));
      break;
    case TAppIcon::Print:
      Printer(p);
      break;
    case TAppIcon::Settings: {
      p.setPen(ArtPen(kArtInk, 1.2));
      QLinearGradient g(0, 2, 0, 22);
      g.setColorAt(0, QColor(0xB4, 0xBE, 0xCA));
      g.setColorAt(1, QColor(0x7C, 0x88, 0x97));
      p.setBrush(g);
      QPainterPath gear;
      const int teeth = 8;
      // Sixteen segments of pi/8 radians: even ones at radius 9.5 are teeth, odd ones at 7.2 gaps,
      // and the joins between them become the teeth's sides.
      for (int i = 0; i < teeth * 2; ++i) {
        const double a = i * std::numbers::pi / teeth;
        const double r0 = (i % 2 == 0) ? 9.5 : 7.2;
        const double a0 = a - std::numbers::pi / teeth / 2, a1 = a + std::numbers::pi / teeth / 2;
        const QPointF q0(12 + r0 * std::cos(a0), 12 + r0 * std::sin(a0));
        const QPointF q1(12 + r0 * std::cos(a1), 12 + r0 * std::sin(a1));
        if (i == 0)
          gear.moveTo(q0);
        else
          gear.lineTo(q0);
        gear.lineTo(q1);
      }
      gear.closeSubpath();
      gear.addEllipse(QPointF(12, 12), 3.2, 3.2);
      // With odd-even filling the added radius-3.2 circle becomes a hole.
      gear.setFillRule(Qt::OddEvenFill);
      p.drawPath(gear);
      break;
    }
    case TAppIcon::AddAddition:
      Portrait(p, QRectF(2.5, 2.5, 14, 17), kArtGold);
      BadgePlus(p, QPointF(18, 18), kArtGreen);
      break;
    case TAppIcon::LayoutDesigner:
      // Fold 0 gives square corners for the grid of six frames.
      Sheet(p, QRectF(3.5, 2.5, 15, 19), 0);
      p.setPen(Qt::NoPen);
      p.setBrush(kArtBlueLight);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) p.drawRoundedRect(QRectF(6 + j * 5.5, 5 + i * 5.5, 4.5, 4.5), 1, 1);
      DesignerPencil(p, kArtFolder);
      break;
    case TAppIcon::FrameDesigner:
      Portrait(p, QRectF(2.5, 2, 15, 19), kArtGold);
      DesignerPencil(p, kArtBlue);
      break;
    case TAppIcon::Help: {
      // The gradient's centre sits up and left of the circle's centre.
      QRadialGradient g(QPointF(10, 9), 12);
      g.setColorAt(0, kArtBlue.lighter(140));
      g.setColorAt(1, kArtBlue);
      p.setPen(ArtPen(kArtBlue.darker(130), 1.2));
      p.setBrush(g);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      QFont f(QStringLiteral("DejaVu Sans"));
      f.setPixelSize(15);
      f.setBold(true);
      p.setFont(f);
      p.setPen(Qt::white);
      p.drawText(QRectF(2, 2, 20, 20), Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case TAppIcon::Updates:
      TurnArrow(p, true, kArtGreen);
      break;
    case TAppIcon::About: {
      p.setPen(ArtPen(kArtBlue.darker(130), 1.2));
      p.setBrush(kArtBlueLight.lighter(110));
      p.drawEllipse(QPointF(12, 12), 10, 10);
      p.setPen(Qt::NoPen);
      p.setBrush(kArtBlue);
      p.drawEllipse(QPointF(12, 7), 1.7, 1.7);
      p.drawRoundedRect(QRectF(10.4, 10, 3.2, 8.5), 1, 1);
      break;
    }
    case TAppIcon::WebSite: {
      p.setPen(ArtPen(kArtBlue.darker(120), 1.2));
      QRadialGradient g(QPointF(9, 8), 14);
      g.setColorAt(0, QColor(0xD6, 0xEA, 0xFF));
      g.setColorAt(1, QColor(0x7F, 0xB2, 0xE6));
      p.setBrush(g);
      p.drawEllipse(QPointF(12, 12), 10, 10);
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(7.5, 2, 9, 20));
      p.drawLine(QPointF(2, 12), QPointF(22, 12));
      p.drawLine(QPointF(12, 2), QPointF(12, 22));
      p.drawLine(QPointF(4, 7), QPointF(20, 7));
      p.drawLine(QPointF(4, 17), QPointF(20, 17));
      break;
    }
    case TAppIcon::RecentProjects:
      Sheet(p, QRectF(7.5, 2.5, 13, 16));
      Sheet(p, QRectF(3.5, 5.5, 13, 16));
      p.setPen(ArtPen(kArtBlue, 1.5));
      p.setBrush(kArtPaper);
      p.drawEllipse(QPointF(15.5, 16.5), 5, 5);
      p.drawLine(QPointF(15.5, 16.5), QPointF(15.5, 13.5));
      p.drawLine(QPointF(15.5, 16.5), QPointF(17.8, 17.8));
      break;
    case TAppIcon::TabProject:
      Folder(p, false);
      Portrait(p, QRectF(8, 9.5, 8, 9.5), kArtGold);
      break;
    case TAppIcon::TabLayoutChoice:
      p.setPen(ArtPen(kArtPaperEdge, 1.2));
      p.setBrush(kArtPaper);
      p.drawRect(QRectF(2.5, 4.5, 19, 15));
      p.setPen(Qt::NoPen);
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
          // Of the 4 x 2 frames, only the first two in the top row are gold.
          p.setBrush(j == 0 && i < 2 ? kArtGold : kArtBlueLight);
          p.drawRoundedRect(QRectF(4.3 + i * 4.3, 6.5 + j * 6.3, 3.3, 4.8), 1.4, 1.4);
        }
      break;
    case TAppIcon::TabFraming:
      Portrait(p, QRectF(3.5, 1.5, 17, 21), kArtGold);
      break;
    case TAppIcon::TabLayout:
      p.setPen(ArtPen(kArtBlue.darker(120), 1.2));
      // Three diamonds 4.5 units apart, drawn from the lowest up so the gold top one covers the
      // rest.
      for (int i = 2; i >= 0; --i) {
        QPolygonF sheet({QPointF(12, 4 + i * 4.5), QPointF(22, 8.5 + i * 4.5), QPointF(12, 13 + i * 4.5),
                         QPointF(2, 8.5 + i * 4.5)});
        p.setBrush(i == 0 ? kArtGold : (i == 1 ? kArtBlueLight : kArtBlue));
        p.drawPolygon(sheet);
      }
      break;
    case TAppIcon::TabPrint:
      Printer(p);
      break;
    case TAppIcon::RotateCW:
      TurnArrow(p, true, kArtBlue);
      break;
    case TAppIcon::RotateCCW:
      TurnArrow(p, false, kArtBlue);
      break;
    case TAppIcon::DeletePhoto:
      p.setPen(ArtPen(kArtRed.darker(115), 3));
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(6, 18), QPointF(18, 6));
      break;
    case TAppIcon::MoveUp: {
      p.setPen(ArtPen(kArtGreen.darker(120), 1.2));
      p.setBrush(kArtGreen);
      // Point at (12, 3.5), head 17 units wide at y 12.5, shaft 7 units wide down to 20.5;
      // MoveDown mirrors it.
      p.drawPolygon(QPolygonF({QPointF(12, 3.5), QPointF(20.5, 12.5), QPointF(15.5, 12.5), QPointF(15.5, 20.5),
                               QPointF(8.5, 20.5), QPointF(8.5, 12.5), QPointF(3.5, 12.5)}));
      break;
    }
    case TAppIcon::MoveDown: {
      p.setPen(ArtPen(kArtGreen.darker(120), 1.2));
      p.setBrush(kArtGreen);
      p.drawPolygon(QPolygonF({QPointF(12, 20.5), QPointF(20.5, 11.5), QPointF(15.5, 11.5), QPointF(15.5, 3.5),
                               QPointF(8.5, 3.5), QPointF(8.5, 11.5), QPointF(3.5, 11.5)}));
      break;
    }
    case TAppIcon::Refresh:
      TurnArrow(p, true, kArtGreen);
      break;
    case TAppIcon::Program:
      p.setPen(ArtPen(kArtBlue.darker(130), 1));
      p.setBrush(kArtBlue);
      p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
      Portrait(p, QRectF(5.5, 3.5, 13, 17), kArtGold);
      break;
  }
}

QPixmap MakeAboutPicture() {
  QPixmap pm(400, 400);
  pm.fill(Qt::white);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  // A band of framed portraits along the top, as on a class album page.
  QLinearGradient sky(0, 0, 0, 220);
  sky.setColorAt(0, QColor(0x2F, 0x6D, 0xB5));
  sky.setColorAt(1, QColor(0x7F, 0xB2, 0xE6));
  p.fillRect(QRect(0, 0, 400, 220), sky);
  const QColor frames[] = {kArtGold, QColor(0xB8, 0x7C, 0x4B), kArtGold, QColor(0x9C, 0xA8, 0xB8), kArtGold};
  // The middle portrait is scaled by 5 and placed 30 higher, the rest by 3.6, 74 pixels apart;
  // subtracting 12 * s puts the portrait centre, 12 units in, on 200 + (i - 2) * 74, e.g. x = 140
  // for i = 2.
  for (int i = 0; i < 5; ++i) {
    p.save();
    const double s = i == 2 ? 5.0 : 3.6;
    const double x = 200 + (i - 2) * 74 - 12 * s;
    const double y = i == 2 ? 40 : 70;
    p.translate(x, y);
    p.scale(s, s);
    Portrait(p, QRectF(2.5, 1.5, 19, 23), frames[i]);
    p.restore();
  }
  QFont title(QStringLiteral("DejaVu Serif"));
  title.setPixelSize(54);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0x22, 0x3E, 0x66));
  p.drawText(QRect(0, 238, 400, 66), Qt::AlignCenter, QStringLiteral("Lumenta"));
  QFont sub(QStringLiteral("DejaVu Sans"));
  sub.setPixelSize(16);
  p.setFont(sub);
  p.setPen(QColor(0x5F, 0x6B, 0x7A));
  p.drawText(QRect(0, 300, 400, 24), Qt::AlignCenter, QStringLiteral("Виньетки для школьных альбомов"));
  p.setPen(QPen(QColor(0xC9, 0x9A, 0x3A), 2));
  p.drawLine(120, 334, 280, 334);
  sub.setPixelSize(12);
  p.setFont(sub);
  p.setPen(QColor(0x8A, 0x96, 0xA6));
  p.drawText(QRect(12, 372, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarnwell"));
  return pm;
}

// Each pixel's alpha is the share of its area outside a radius-10 circle centred on the mask's
// inner corner; blending lets partial alphas smooth the rounded edge.
TBitmap32 MakeCorner(TCorner corner) {
  constexpr int n = 10;
  TBitmap32 b(n, n);
  // The quarter circle's centre lies at the inner corner of the 10 x 10 square.
  const double cx = (corner == TCorner::LeftTop || corner == TCorner::LeftBottom) ? n : 0;
  const double cy = (corner == TCorner::LeftTop || corner == TCorner::RightTop) ? n : 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Coverage of the outside of the circle, sampled 4 x 4 per pixel.
      int outside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
          const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
          if (std::hypot(px - cx, py - cy) > n) ++outside;
        }
      // Eight samples outside give 8 * 255 / 16 = 127.
      b.SetPixel(x, y, Color32(255, 255, 255, static_cast<uint8_t>(outside * 255 / 16)));
    }
  b.DrawMode = TDrawMode::dmBlend;
  return b;
}

QCursor MakeRotateCursor() {
  return DrawnCursor(24, QPoint(12, 12), [](QPainter& p) {
    // The shape is drawn wide in white, then narrow in black over it, so an outline shows on any
    // background.
    for (const auto& [color, width] : {std::pair{QColor(Qt::white), 4.0}, std::pair{QColor(Qt::black), 1.8}}) {
      p.setPen(ArtPen(color, width));
      QPainterPath arc;
      const QRectF r(4, 4, 16, 16);
      arc.arcMoveTo(r, 150);
      arc.arcTo(r, 150, -240);
      p.drawPath(arc);
      p.drawLine(QPointF(17.5, 17.5), QPointF(18.6, 13));
      p.drawLine(QPointF(17.5, 17.5), QPointF(13, 17.4));
    }
  });
}

}  // namespace

QIcon AppIcon(TAppIcon kind) {
  // Each kind is rendered once and then served from this cache.
  static QHash<int, QIcon> cache;
  const int key = static_cast<int>(kind);
  auto it = cache.find(key);
  if (it != cache.end()) return *it;
  // The usual icon sizes, 16 to 64 pixels.
  QIcon icon = RenderGridIcon([kind](QPainter& p) { PaintIcon(kind, p); }, {16, 20, 24, 32, 48, 64});
  cache.insert(key, icon);
  return icon;
}

QPixmap AboutPicture() {
  static const QPixmap picture = MakeAboutPicture();
  return picture;
}

const TBitmap32& CornerMask(TCorner corner) {
  // The array follows TCorner's order, so the cast gives the index; all four masks are made on the
  // first call.
  static const std::array<TBitmap32, 4> masks = {MakeCorner(TCorner::LeftTop), MakeCorner(TCorner::RightTop),
                                                 MakeCorner(TCorner::RightBottom), MakeCorner(TCorner::LeftBottom)};
  return masks[static_cast<size_t>(corner)];
}

QCursor TwCursor(int id) {
  switch (id) {
    // The rotate cursor is drawn once and reused; any other id gives the arrow.
    case 112: return QCursor(Qt::SizeAllCursor);
    case 113: return QCursor(Qt::SizeFDiagCursor);
    case 114: {
      static const QCursor rotate = MakeRotateCursor();
      return rotate;
    }
    default: return QCursor(Qt::ArrowCursor);
  }
}
