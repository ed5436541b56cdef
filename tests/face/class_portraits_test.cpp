// Head areas on a class of portraits as a photographer brings them: the test
// portrait cut at different tightnesses and shapes, the hair touching the top
// edge or cut by it on some, the head turned a little either way, lighter and
// darker.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/bitmap32.h"
#include "face/facelib.h"
#include "face/head_area.h"
#include "tests/face/portrait_data.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::kPortraitHead;
using albumora::test::PortraitImage;

struct TPupil {
  double aspect;     // width / height of the photo
  double hairTop;    // the top of the hair below the top edge, a fraction of the height
  double headWidth;  // the head's width, a fraction of the photo's width
  double turn;       // degrees, clockwise as seen
  double light;      // every channel multiplied by this
};

// The portrait as one pupil's photo, 240 pixels wide (small, so the class is
// quick to search also under the sanitizers). `toPhoto` receives the map from
// the test portrait's pixels to the photo's.
QImage PupilPhoto(const TPupil& p, QTransform& toPhoto) {
  const QImage& portrait = PortraitImage();
  const int w = 240, h = int(std::lround(w / p.aspect));
  const double k = w * p.headWidth / kPortraitHead.width();
  // The head's centre goes to the middle of the width and so far down that the
  // top of the (unturned) hair lies hairTop of the height below the edge.
  const QPointF centre = kPortraitHead.center();
  const QPointF placed(w / 2.0, p.hairTop * h + k * kPortraitHead.height() / 2);
  toPhoto = QTransform().translate(-centre.x(), -centre.y()) * QTransform().rotate(p.turn) *
            QTransform().scale(k, k) * QTransform().translate(placed.x(), placed.y());

  QImage out(w, h, QImage::Format_ARGB32);
  // Beyond the portrait: the studio wall, the colour of its top corner.
  out.fill(portrait.pixel(0, 0));
  {
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toPhoto);
    painter.drawImage(0, 0, portrait);
  }
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const auto lit = [&](int c) { return std::clamp(int(std::lround(c * p.light)), 0, 255); };
      row[x] = qRgb(lit(qRed(row[x])), lit(qGreen(row[x])), lit(qBlue(row[x])));
    }
  }
  return out;
}

// The head's outline (the ellipse inside its box) in the photo, cut to the
// photo: hair beyond the edge is not in the picture.
std::vector<QPointF> HeadOutline(const QTransform& toPhoto, QSizeF photo) {
  std::vector<QPointF> points;
  const QPointF c = kPortraitHead.center();
  const double rx = kPortraitHead.width() / 2, ry = kPortraitHead.height() / 2;
  for (int i = 0; i < 72; ++i) {
    const double a = i * 2 * M_PI / 72;
    const QPointF q = toPhoto.map(QPointF(c.x() + rx * std::cos(a), c.y() + ry * std::sin(a)));
    points.emplace_back(std::clamp(q.x(), 0.0, photo.width()), std::clamp(q.y(), 0.0, photo.height()));
  }
  return points;
}

class ClassPortraitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSDK_Finalize();
    ASSERT_EQ(FSDK_Initialize(""), FSDKE_OK);
  }
  void TearDown() override { FSDK_Finalize(); }
  albumora::test::TScopedEnv fNoOverride{"ALBUMORA_FACE_DATA_DIR", std::nullopt};
};

TEST_F(ClassPortraitsTest, HeadAreasAreFoundOnNearlyEveryPortraitAndHoldTheWholeHead) {
  const double aspects[] = {2.0 / 3, 3.0 / 4};
  // 0: the hair touches the top edge; below 0: the edge cuts the hair.
  const double hairTops[] = {0.0, 0.03, -0.04, 0.08, -0.02};
  const double headWidths[] = {0.58, 0.7, 0.82};
  const double turns[] = {-5, -2.5, 0, 2.5, 5};
  const double lights[] = {0.75, 1.0, 1.3};
  std::vector<TPupil> pupils;
  for (int i = 0; i < 30; ++i)
    pupils.push_back({aspects[i % 2], hairTops[i % 5], headWidths[i % 3], turns[(i / 2) % 5], lights[(i / 5) % 3]});

  int found = 0;
  for (size_t i = 0; i < pupils.size(); ++i) {
    const TPupil& p = pupils[i];
    SCOPED_TRACE(testing::Message() << "pupil " << i << ": aspect " << p.aspect << ", hair at " << p.hairTop
                                    << ", head " << p.headWidth << " wide, turned " << p.turn << ", light "
                                    << p.light);
    QTransform toPhoto;
    const QImage photo = PupilPhoto(p, toPhoto);
    const THeadSearch s = FindHeadArea(TBitmap32::FromQImage(photo), true);
    if (!s.found) continue;
    ++found;
    // Every point of the head's outline lies in the area, up to 2 % of the
    // head's height for the turned outline's rounding and the cut's smoothing.
    const double tolerance = 0.02 * kPortraitHead.height() * photo.width() * p.headWidth / kPortraitHead.width();
    const QRectF area = QRectF(QPointF(s.rect.Left * photo.width(), s.rect.Top * photo.height()),
                               QPointF(s.rect.Right * photo.width(), s.rect.Bottom * photo.height()))
                            .adjusted(-tolerance, -tolerance, tolerance, tolerance);
    int outside = 0;
    for (const QPointF& q : HeadOutline(toPhoto, photo.size()))
      if (!area.contains(q)) ++outside;
    EXPECT_EQ(outside, 0) << "area " << area.left() << " " << area.top() << " " << area.right() << " "
                          << area.bottom();
  }
  EXPECT_GE(found, 28);
}

}  // namespace
