// The undo history: exact restoration over 21 steps, the slot limit, the
// budget, clipping and the swap that keeps one copy per step.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "editor/core/history.h"

namespace {

// Paints step `i` into `pic`: a rectangle of its own colour at its own place.
QRect StepRect(int i) { return QRect((i * 7) % 50, (i * 11) % 40, 10 + i % 5, 8 + i % 3); }

// Each step is recorded with a full copy of the picture from before it, the painted rectangle and
// the picture bounds.
QRect Apply(TBitmap32& pic, TEditHistory& h, int i) {
  const TBitmap32 before = pic;
  const QRect r = StepRect(i);
  pic.FillRect(r, Color32(uint8_t(i * 10), uint8_t(255 - i), uint8_t(i * 3)));
  h.Add(QStringLiteral("шаг %1").arg(i), r, pic.BoundsRect(), before);
  return r;
}

// The fixed seed makes the noise the same on every run, and the alpha is forced opaque.
TBitmap32 Noise(int w, int h) {
  TBitmap32 b(w, h);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, rng() | 0xFF000000u);
  return b;
}

// states[k] is the picture before step k, so undoing step k must give it back. Current is the
// zero-based index of the last step, and a redo of 100 does only the 16 that remain.
TEST(EditHistory, TwentyOneStepsUndoAndRedoExactly) {
  TBitmap32 pic = Noise(64, 48);
  TEditHistory h;
  std::vector<TBitmap32> states{pic};
  for (int i = 0; i < 21; ++i) {
    Apply(pic, h, i);
    states.push_back(pic);
  }
  ASSERT_EQ(h.Count(), 21);
  ASSERT_EQ(h.Current(), 20);
  for (int k = 20; k >= 0; --k) {
    ASSERT_EQ(h.Undo(pic, 1), 1);
    ASSERT_EQ(pic, states[size_t(k)]) << "after undoing step " << k;
  }
  EXPECT_EQ(h.Undo(pic, 1), 0) << "nothing left to undo";
  EXPECT_EQ(h.Redo(pic, 5), 5);
  EXPECT_EQ(pic, states[5]);
  EXPECT_EQ(h.Redo(pic, 100), 16);
  EXPECT_EQ(pic, states[21]);
  EXPECT_EQ(h.Undo(pic, 21), 21);
  EXPECT_EQ(pic, states[0]);
}

// At most 21 steps are kept, so step 1 is dropped. Lines has one more entry than Count, headed by
// the opening of the file.
TEST(EditHistory, TwentySecondStepDropsTheFirst) {
  TBitmap32 pic = Noise(64, 48);
  TEditHistory h;
  for (int i = 1; i <= 22; ++i) Apply(pic, h, i);
  EXPECT_EQ(h.Count(), 21);
  EXPECT_EQ(h.Current(), 20);
  const QStringList lines = h.Lines();
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines[0], QStringLiteral("Открытие файла"));
  EXPECT_EQ(lines[1], QStringLiteral("шаг 2"));
  EXPECT_EQ(lines[21], QStringLiteral("шаг 22"));
}

// Undoing 3 of 5 steps leaves steps 0 and 1. Adding step 9 discards steps 2..4 for good.
TEST(EditHistory, NewStepDropsTheRedoTail) {
  TBitmap32 pic = Noise(64, 48);
  TEditHistory h;
  for (int i = 0; i < 5; ++i) Apply(pic, h, i);
  h.Undo(pic, 3);
  EXPECT_TRUE(h.CanRedo());
  Apply(pic, h, 9);
  EXPECT_FALSE(h.CanRedo());
  EXPECT_EQ(h.Lines(), (QStringList{QStringLiteral("Открытие файла"), QStringLiteral("шаг 0"), QStringLiteral("шаг 1"),
                                    QStringLiteral("шаг 9")}));
  EXPECT_EQ(h.Redo(pic, 1), 0);
}

TEST(EditHistory, RectanglesAreClippedAndEmptyOnesSkipped) {
  TBitmap32 pic = Noise(20, 10);
  const TBitmap32 before = pic;
  TEditHistory h;
  struct Row {
    QRect rect;
    bool kept;
    QRect stored;
  };
  // Rectangles are clipped to the picture bounds. One lying wholly outside, or with zero width, is
  // not stored and Add returns false.
  const Row rows[] = {
      {QRect(-5, -5, 10, 10), true, QRect(0, 0, 5, 5)},
      {QRect(15, 5, 20, 20), true, QRect(15, 5, 5, 5)},
      {QRect(30, 0, 5, 5), false, QRect()},
      {QRect(3, 3, 0, 4), false, QRect()},
  };
  for (const Row& r : rows) {
    const int count = h.Count();
    EXPECT_EQ(h.Add("x", r.rect, pic.BoundsRect(), before), r.kept);
    EXPECT_EQ(h.Count(), count + (r.kept ? 1 : 0));
    if (r.kept) {
      EXPECT_EQ(h.StepRect(h.Current()), r.stored);
    }
  }
}

TEST(EditHistory, OneCopyPerStepAndTheBudgetDropsTheOldest) {
  TBitmap32 pic = Noise(100, 100);
  TEditHistory h;
  // A step costs width * height * 4 bytes, so 3 * 50 * 50 * 4 = 30000 holds three of the five 50 x
  // 50 steps.
  h.SetBudget(3 * 50 * 50 * 4);  // room for three 50 x 50 steps
  std::vector<TBitmap32> states{pic};
  for (int i = 0; i < 5; ++i) {
    const TBitmap32 before = pic;
    pic.FillRect(QRect(i * 10, i * 10, 50, 50), Color32(uint8_t(40 * i), 0, 0));
    EXPECT_TRUE(h.Add("s", QRect(i * 10, i * 10, 50, 50), pic.BoundsRect(), before));
    states.push_back(pic);
    EXPECT_LE(h.Bytes(), h.Budget());
  }
  EXPECT_EQ(h.Count(), 3);
  EXPECT_EQ(h.Bytes(), 3 * 50 * 50 * 4);
  EXPECT_EQ(h.Undo(pic, 10), 3);
  // Undo stops after the three kept steps, at the picture from before step 2.
  EXPECT_EQ(pic, states[2]) << "the two oldest steps were dropped";

  // A step larger than the whole budget cannot be kept, and the older steps go
  // with it: they could not be undone over it.
  h.Redo(pic, 3);
  const TBitmap32 before = pic;
  pic.Clear(0xFF00FF00u);
  // The whole 100 x 100 picture costs 40000 bytes, which is over the 30000 budget.
  EXPECT_FALSE(h.Add("big", pic.BoundsRect(), pic.BoundsRect(), before));
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.Bytes(), 0);
}

TEST(EditHistory, BeforeTileWithOrigin) {
  TBitmap32 pic = Noise(30, 30);
  const TBitmap32 original = pic;
  const QRect r(10, 12, 5, 6);
  const TBitmap32 tile = pic.Copy(r);
  pic.FillRect(r, 0xFF000000u);
  TEditHistory h;
  // With a tile and an origin, the rectangle must lie inside the tile placed at that origin; this
  // one reaches one pixel to its left.
  EXPECT_FALSE(h.Add("w", r.adjusted(-1, 0, 0, 0), pic.BoundsRect(), tile, r.topLeft()))
      << "a rectangle the tile does not cover";
  EXPECT_TRUE(h.Add("w", r, pic.BoundsRect(), tile, r.topLeft()));
  h.Undo(pic, 1);
  EXPECT_EQ(pic, original);
}

}  // namespace
