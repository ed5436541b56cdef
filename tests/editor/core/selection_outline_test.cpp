// The crawling outline: dots of three, moved one pixel per phase.
#include "editor/core/selection_outline.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// The colours along the top edge of a drawn rectangle (pixels 20..59 of row 10).
std::string TopEdge(int phase, QColor second = Qt::black, double scale = 1, QPointF origin = {}) {
  QImage img(100, 100, QImage::Format_ARGB32);
  img.fill(Qt::gray);
  QPainter p(&img);
  const TContours rect = {{FixedPoint(20, 10), FixedPoint(80, 10), FixedPoint(80, 50), FixedPoint(20, 50),
                           FixedPoint(20, 10)}};
  DrawSelectionOutline(p, rect, scale, origin, phase, second);
  p.end();
  std::string s;
  for (int x = 20; x < 60; ++x) {
    const QColor c = img.pixelColor(x, 10);
    s += c == Qt::white ? 'w' : c == second ? 'x' : '?';
  }
  return s;
}

TEST(SelectionOutline, DotsOfThreeCreepAlong) {
  const std::string p0 = TopEdge(0);
  EXPECT_EQ(p0.find('?'), std::string::npos) << p0;
  EXPECT_NE(p0.find("wwwxxxwwwxxx"), std::string::npos) << p0;
  // Each phase moves the pattern one pixel along the edge (the corner pixel
  // also carries the end of the closing edge, so the comparison starts after it).
  for (int phase = 1; phase < 6; ++phase) {
    const std::string p = TopEdge(phase);
    EXPECT_EQ(p.substr(2, 30), p0.substr(2 + phase, 30)) << "phase " << phase;
  }
  EXPECT_EQ(TopEdge(6), p0) << "six steps make the whole pattern";
  EXPECT_EQ(TopEdge(7), TopEdge(1));
  // The closing flash draws the same dots in red.
  const std::string red = TopEdge(0, Qt::red);
  EXPECT_NE(red.find("wwwxxxwwwxxx"), std::string::npos) << red;
}

TEST(SelectionOutline, FollowsTheViewsZoomAndPlace) {
  QImage img(100, 100, QImage::Format_ARGB32);
  img.fill(Qt::gray);
  QPainter p(&img);
  const TContours rect = {{FixedPoint(2, 3), FixedPoint(12, 3), FixedPoint(12, 13), FixedPoint(2, 13),
                           FixedPoint(2, 3)}};
  DrawSelectionOutline(p, rect, 4, QPointF(5, 7), 0);
  p.end();
  // Picture (2, 3)-(12, 13) at 400 % from (5, 7): (13, 19)-(53, 59).
  for (QPoint on : {QPoint(30, 19), QPoint(13, 40), QPoint(53, 30), QPoint(30, 59)})
    EXPECT_NE(img.pixelColor(on), QColor(Qt::gray)) << on.x() << "," << on.y();
  for (QPoint off : {QPoint(30, 18), QPoint(30, 20), QPoint(12, 40), QPoint(30, 60)})
    EXPECT_EQ(img.pixelColor(off), QColor(Qt::gray)) << off.x() << "," << off.y();
  EXPECT_EQ(NextOutlinePhase(6), 7);
  EXPECT_EQ(NextOutlinePhase(7), 0);
}

}  // namespace
