// The frame cache: five whole frames at most, most recently used first, each
// with its copy at one fifth of the size; the fallbacks when a frame cannot be
// read.

#include <gtest/gtest.h>

#include <QFile>

#include "core/base/paths.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "tests/mainwindow/catalogue_fixtures.h"

using catfix::TDataDirs;

namespace {

// Lists the cached whole frames' file names from index 0 (most recently used) to Count()-1, so
// each step can be checked against an expected order in one comparison.
QStringList Order(const TFrameCache& cache) {
  QStringList out;
  for (int i = 0; i < cache.Count(); ++i) out << cache.UsingFrameArray(i)->FileName;
  return out;
}

}  // namespace

// Six frames against a cache that holds five: every request must return index 0, because the
// requested frame is always moved or loaded to the front.
TEST(FrameCache, MostRecentlyUsedFirstAndAtMostFive) {
  TDataDirs dirs;
  for (const char* n : {"f0", "f1", "f2", "f3", "f4", "f5"})
    catfix::WriteFrame(dirs.UserAdd(), QString(n) + ".alf", n);
  TFrameCache cache;

  struct TStep {
    QString request;
    QStringList order;
  };
  // Traced: f0 to f4 fill the five places; f5 pushes out f0 at the back; asking for f2 again moves
  // it to the front; f0, read from disk again, pushes out f1; asking for f0 once more leaves the
  // order unchanged.
  const TStep steps[] = {
      {"f0.alf", {"f0.alf"}},
      {"f1.alf", {"f1.alf", "f0.alf"}},
      {"f2.alf", {"f2.alf", "f1.alf", "f0.alf"}},
      {"f3.alf", {"f3.alf", "f2.alf", "f1.alf", "f0.alf"}},
      {"f4.alf", {"f4.alf", "f3.alf", "f2.alf", "f1.alf", "f0.alf"}},
      {"f5.alf", {"f5.alf", "f4.alf", "f3.alf", "f2.alf", "f1.alf"}},  // f0 was the least recent
      {"f2.alf", {"f2.alf", "f5.alf", "f4.alf", "f3.alf", "f1.alf"}},
      {"f0.alf", {"f0.alf", "f2.alf", "f5.alf", "f4.alf", "f3.alf"}},
      {"f0.alf", {"f0.alf", "f2.alf", "f5.alf", "f4.alf", "f3.alf"}},
  };
  for (const TStep& s : steps) {
    EXPECT_EQ(cache.GetFrameIndex(s.request, -1), 0) << s.request.toStdString();
    EXPECT_EQ(Order(cache), s.order) << s.request.toStdString();
  }

  // A hit reads nothing: the same objects move to the front, even with the file gone.
  TAlboFrame* whole = cache.UsingFrameArray(3);
  TAlboFrame* small = cache.UsingFrameScaled(3);
  ASSERT_EQ(whole->FileName, "f4.alf");
  ASSERT_TRUE(QFile::remove(JoinPath(dirs.UserAdd(), "f4.alf")));
  EXPECT_EQ(cache.GetFrameIndex("f4.alf", -1), 0);
  EXPECT_EQ(cache.UsingFrameArray(0), whole);
  EXPECT_EQ(cache.UsingFrameScaled(0), small);
  // Indexes outside 0..Count()-1 return nullptr rather than failing: 5 with five entries, and -1.
  EXPECT_EQ(cache.UsingFrameArray(5), nullptr);
  EXPECT_EQ(cache.UsingFrameScaled(-1), nullptr);
}

// The copy's sizes are integer fifths: 103/5 = 20 and 127/5 = 25, so it is checked pixel by pixel
// at 20 by 25.
TEST(FrameCache, SmallCopyIsOneFifthWithTruncatedCaptionRectangle) {
  TDataDirs dirs;
  TAlboFrame f = catfix::MakeFrame("Big", 103, 127, Color32(40, 90, 160));
  // The whole picture one opaque colour, the mask cutting its right half.
  f.Frame.Clear(Color32(40, 90, 160));
  // The mask is 0 on columns 0 to 50 and 255 from column 51 on, so copy column 10, near source
  // column 51, falls on the cut.
  for (int y = 0; y < 127; ++y)
    for (int x = 0; x < 103; ++x) f.MaskBMP.SetValue(x, y, x < 51 ? 0 : 255);
  // Every coordinate is divided by 5 separately: 13 gives 2, 99 gives 19 and 124 gives 24, and the
  // negative left edge shows the rounding direction.
  f.TextRect = {-7, 13, 99, 124};
  ASSERT_TRUE(WriteFrameFile(JoinPath(dirs.UserAdd(), "big.alf"), f));

  TFrameCache cache;
  ASSERT_EQ(cache.GetFrameIndex("big.alf", -1), 0);
  const TAlboFrame& whole = *cache.UsingFrameArray(0);
  ASSERT_NE(cache.UsingFrameScaled(0), nullptr);
  const TAlboFrame& small = *cache.UsingFrameScaled(0);

  EXPECT_EQ(whole.Frame.Width(), 103);
  EXPECT_EQ(whole.TextRect, (TFrameRect{-7, 13, 99, 124}));
  EXPECT_EQ(whole.Frame.Resampler, TResamplerKind::rkLinear);
  EXPECT_EQ(small.FileName, "big.alf");
  EXPECT_EQ(small.Name, "Big");
  EXPECT_EQ(small.TextRect, (TFrameRect{-1, 2, 19, 24}));  // toward zero: -7 div 5 = -1
  ASSERT_EQ(small.Frame.Width(), 20);
  ASSERT_EQ(small.Frame.Height(), 25);
  ASSERT_EQ(small.MaskBMP.Width(), 20);
  ASSERT_EQ(small.MaskBMP.Height(), 25);
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(small.Frame.Pixel(x, y), Color32(40, 90, 160)) << x << "," << y;
  EXPECT_EQ(small.MaskBMP.Value(2, 12), 0);
  EXPECT_EQ(small.MaskBMP.Value(17, 12), 255);
  const int edge = small.MaskBMP.Value(10, 12);  // the cut's edge is filtered
  EXPECT_GT(edge, 0);
  EXPECT_LT(edge, 255);

  // A default-constructed frame has no picture to scale, so no copy is made.
  TAlboFrame empty;
  EXPECT_EQ(MakeFifthSizeCopy(empty), nullptr);
}

// A missing name falls back to the default frame, then to the catalogue's first frame, and last to
// the caller's default value, with the cache left as it was.
TEST(FrameCache, FallbacksAndDefaultValue) {
  struct TCase {
    const char* what;
    bool haveDefault;
    bool haveCatalogue;
    QString expectedFront;  // empty: nothing could be read
  };
  const TCase cases[] = {
      {"the default frame", true, true, "default.alf"},
      {"the first catalogue frame", false, true, "first.alf"},
      {"nothing", false, false, ""},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.what);
    TDataDirs dirs;
    catfix::WriteFrame(dirs.CommonAdd(), "kept.alf", "Kept");
    if (t.haveDefault) catfix::WriteFrame(dirs.CommonAdd(), "default.alf", "Default");
    TFrameCatalogue catalogue;
    if (t.haveCatalogue) {
      catfix::WriteFrame(dirs.CommonAdd(), "first.alf", "First");
      catalogue.LoadAdditionFile(JoinPath(dirs.CommonAdd(), "first.alf"));
    }
    // This is set before the cache is built, and it names a file that exists only in the first
    // case.
    DefaultFrameFile = "default.alf";
    TFrameCache cache(&catalogue);
    // Loading kept.alf first shows that a fallback goes in front of it and that a failed lookup
    // leaves the entry untouched.
    ASSERT_EQ(cache.GetFrameIndex("kept.alf", -1), 0);
    TAlboFrame* kept = cache.UsingFrameArray(0);

    const int result = cache.GetFrameIndex("missing.alf", 7);
    if (t.expectedFront.isEmpty()) {
      EXPECT_EQ(result, 7);
      EXPECT_EQ(cache.GetFrameIndex("missing.alf", -1), -1);
      EXPECT_EQ(cache.Count(), 1);
      EXPECT_EQ(cache.UsingFrameArray(0), kept);
    } else {
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Order(cache), QStringList({t.expectedFront, "kept.alf"}));
      // The fallback is cached under its own name: the missing name reads it again.
      EXPECT_EQ(cache.GetFrameIndex("missing.alf", 7), 0);
      // The second lookup misses again under "missing.alf", so a second entry for the same file is
      // added and Count goes from 2 to 3.
      EXPECT_EQ(Order(cache), QStringList({t.expectedFront, t.expectedFront, "kept.alf"}));
    }
  }
}

// An empty name returns -1 whatever default value is passed, and adds nothing, both on an empty
// cache and after a hit.
TEST(FrameCache, EmptyNameAndKeysCompareExactly) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.UserAdd(), "f1.alf", "One");
  TFrameCache cache;
  EXPECT_EQ(cache.GetFrameIndex("", 5), -1);
  EXPECT_EQ(cache.Count(), 0);

  ASSERT_EQ(cache.GetFrameIndex("f1.alf", -1), 0);
  TAlboFrame* first = cache.UsingFrameArray(0);
  EXPECT_EQ(cache.GetFrameIndex("", 5), -1);
  EXPECT_EQ(cache.Count(), 1);
  // Another spelling finds the file on disk but not the cache entry.
  ASSERT_EQ(cache.GetFrameIndex("F1.ALF", -1), 0);
  // Cache keys compare case by case, so "F1.ALF" misses and adds a second, distinct object, whose
  // FileName still holds the spelling on disk.
  EXPECT_EQ(cache.Count(), 2);
  EXPECT_NE(cache.UsingFrameArray(0), first);
  EXPECT_EQ(cache.UsingFrameArray(0)->FileName, "f1.alf");
}

// The same name exists in both the common and the user additions; Name and FullFileName show that
// the user's copy is the one read.
TEST(FrameCache, LookupPrefersTheUsersCopy) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "same.alf", "Common");
  catfix::WriteFrame(dirs.UserAdd(), "same.alf", "User");
  TFrameCache cache;
  ASSERT_EQ(cache.GetFrameIndex("same.alf", -1), 0);
  EXPECT_EQ(cache.UsingFrameArray(0)->Name, "User");
  EXPECT_EQ(cache.UsingFrameArray(0)->FullFileName, JoinPath(dirs.UserAdd(), "same.alf"));
}
