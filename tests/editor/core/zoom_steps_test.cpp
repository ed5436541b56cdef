// The zoom list and the fit rule.
#include <gtest/gtest.h>

#include "editor/core/zoom_steps.h"

namespace {

TEST(ZoomSteps, FactorsAndCaptions) {
  // Steps run from index 0 (5%) to index 16 (1600%). An index outside that range, such as -1 for
  // no step selected, gives factor 1.
  EXPECT_EQ(ZoomFactor(0), 0.05f);
  EXPECT_EQ(ZoomFactor(5), 0.33f);
  EXPECT_EQ(ZoomFactor(kZoomIndex100), 1.0f);
  EXPECT_EQ(ZoomFactor(16), 16.0f);
  EXPECT_EQ(ZoomFactor(-1), 1.0f) << "no step selected";
  EXPECT_EQ(ZoomFactor(17), 1.0f);
  EXPECT_EQ(ZoomCaption(0), QStringLiteral("5%"));
  // Captions are whole percents, so step 7 reads 63%.
  EXPECT_EQ(ZoomCaption(7), QStringLiteral("63%"));
  EXPECT_EQ(ZoomCaption(16), QStringLiteral("1600%"));
}

TEST(ZoomSteps, FitPicksTheLargestStepNotAboveTheScale) {
  struct Row {
    QSize view, picture;
    double scale;
    QString caption;
  };
  const Row rows[] = {
      {QSize(800, 700), QSize(4000, 3000), 0.2, "20%"},
      {QSize(790, 700), QSize(4000, 3000), 0.1975, "15%"},
      {QSize(800, 600), QSize(400, 300), 2.0, "200%"},
      {QSize(1000, 1000), QSize(10, 10), 100.0, "1600%"},
      {QSize(100, 100), QSize(4000, 3000), 0.025, "5%"},
      {QSize(500, 500), QSize(0, 0), 1.0, "100%"},
      {QSize(633, 1000), QSize(1000, 1000), 0.633, "63%"},
  };
  for (const Row& r : rows) {
    // The scale is the smaller of the width and height ratios: 800/4000 = 0.2 beats 700/3000 =
    // 0.233. An empty picture gives 1.
    const double s = FitScale(r.view, r.picture);
    EXPECT_DOUBLE_EQ(s, r.scale) << r.caption.toStdString();
    // The step chosen is the largest one not above the scale, so 0.1975 falls to 15%. Above the
    // last step it stays 1600%, and below the first it is still 5%.
    EXPECT_EQ(ZoomCaption(ZoomIndexForScale(s)), r.caption);
  }
}

}  // namespace
