// The frame and template catalogue: what is read from the two Additions
// folders, in which order, and what each entry holds.

#include <gtest/gtest.h>

#include <QFile>

#include "core/base/paths.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "tests/mainwindow/catalogue_fixtures.h"

using catfix::TDataDirs;

namespace {

// Every frame list has one entry per frame.
void ExpectParallel(const TFrameCatalogue& c) {
  // FrameCount is the yardstick: every per-frame list must be exactly that long, so a frame added
  // to one list but not another fails here. Template icons are measured against the template names
  // instead.
  const size_t n = static_cast<size_t>(c.FrameCount());
  EXPECT_EQ(c.FramePars().size(), n);
  EXPECT_EQ(static_cast<size_t>(c.AllFramesTextCoord().Count()), n);
  EXPECT_EQ(c.FrameIcons().size(), n);
  EXPECT_EQ(static_cast<size_t>(c.FrameDisplayNames().size()), n);
  EXPECT_EQ(c.bmpLFrameSlave().size(), n);
  EXPECT_EQ(c.bmpLFrameMaster().size(), n);
  EXPECT_EQ(c.MaketIcons().size(), static_cast<size_t>(c.AllMakets().size()));
}

}  // namespace

// readme.txt has neither extension and must not appear anywhere, not even in the progress
// messages.
TEST(Catalogue, TemplatesThenFramesCommonFolderFirstEachSortedByName) {
  TDataDirs dirs;
  catfix::WriteMaket(dirs.CommonAdd(), "b.alm", "B");
  catfix::WriteMaket(dirs.CommonAdd(), "A.ALM", "A");
  catfix::WriteMaket(dirs.UserAdd(), "c.alm", "C");
  catfix::WriteFrame(dirs.CommonAdd(), "f2.alf", "Two");
  catfix::WriteFrame(dirs.CommonAdd(), "F1.ALF", "One");
  catfix::WriteFrame(dirs.UserAdd(), "f3.alf", "Three");
  catfix::WriteBytes(JoinPath(dirs.CommonAdd(), "readme.txt"), "not a frame");

  TFrameCatalogue c;
  QStringList shown;
  // The callback gets the search message first, then the full path of each file as it is read.
  c.LoadShablons([&](const QString& t) { shown << t; });

  EXPECT_EQ(c.AllMakets(), QStringList({"A.ALM", "b.alm", "c.alm"}));
  EXPECT_EQ(c.AllFrames(), QStringList({"F1.ALF", "f2.alf", "f3.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"One", "Two", "Three"}));
  // The expected order is templates before frames, and within each kind the common folder before
  // the user's folder.
  EXPECT_EQ(shown, QStringList({MsgSearchingTemplates, JoinPath(dirs.CommonAdd(), "A.ALM"),
                                JoinPath(dirs.CommonAdd(), "b.alm"), JoinPath(dirs.UserAdd(), "c.alm"),
                                JoinPath(dirs.CommonAdd(), "F1.ALF"), JoinPath(dirs.CommonAdd(), "f2.alf"),
                                JoinPath(dirs.UserAdd(), "f3.alf")}));
  ExpectParallel(c);
  for (const TBitmap32& icon : c.MaketIcons()) {
    EXPECT_EQ(icon.Width(), 102);
    EXPECT_EQ(icon.Height(), 102);
    EXPECT_EQ(icon.Pixel(0, 0), 0xFFFFFFFFu);            // white rim
    // The stored thumbnail at (1, 1), through JPEG.
    const TColor32 mid = icon.Pixel(50, 50);
    // The fixture cleared the thumbnail to 30, 60, 90, and the tolerance of 3 allows for JPEG
    // rounding.
    EXPECT_NEAR(RedOf(mid), 30, 3);
    EXPECT_NEAR(GreenOf(mid), 60, 3);
    EXPECT_NEAR(BlueOf(mid), 90, 3);
    EXPECT_EQ(AlphaOf(mid), 255);
  }
  for (const TBitmap32& icon : c.FrameIcons()) {
    EXPECT_EQ(icon.Width(), FrameIconSize);
    EXPECT_EQ(icon.Height(), FrameIconSize);
  }
  // TDataDirs set DefaultFrameFile to "default.alf", which no folder holds. After the load every
  // default index is 0 and the default file is the first frame's name.
  EXPECT_EQ(c.MaketIndex, 0);
  EXPECT_EQ(c.DefFrameIndex0, 0);
  EXPECT_EQ(c.DefFrameIndex1, 0);
  EXPECT_EQ(c.DefFrameIndexO2A, 0);
  EXPECT_EQ(DefaultFrameFile, "F1.ALF");
  // The lower-case "f1.alf" still finds "F1.ALF", so the lookup ignores case. An unknown name
  // gives -1.
  EXPECT_EQ(c.FrameIndexOf("f1.alf"), 0);
  EXPECT_EQ(c.FrameIndexOf("missing.alf"), -1);
}

// "shared.alf" and "Shared.ALF" count as one name. The single entry keeps the user's spelling and
// display name, and still sorts after "a.alf" from the common folder.
TEST(Catalogue, NameInBothFoldersIsListedOnceFromTheUsersFolder) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "a.alf", "Common A");
  catfix::WriteFrame(dirs.CommonAdd(), "shared.alf", "Common copy");
  catfix::WriteFrame(dirs.UserAdd(), "Shared.ALF", "User copy");
  catfix::WriteMaket(dirs.CommonAdd(), "page.alm", "Common page");
  catfix::WriteMaket(dirs.UserAdd(), "page.alm", "User page");

  TFrameCatalogue c;
  c.LoadShablons();
  EXPECT_EQ(c.AllFrames(), QStringList({"a.alf", "Shared.ALF"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"Common A", "User copy"}));
  EXPECT_EQ(c.AllMakets(), QStringList({"page.alm"}));
  ExpectParallel(c);
  // Lookups by either spelling reach the same file the catalogue shows.
  EXPECT_EQ(AdditionFilePath("shared.alf"), JoinPath(dirs.UserAdd(), "Shared.ALF"));
}

// The unreadable inputs are 300 bytes of 0x7F, a valid frame cut after 60 bytes, 500 bytes of
// 0x01, and an empty file.
TEST(Catalogue, UnreadableFilesAddNothingAnywhere) {
  TDataDirs dirs;
  catfix::WriteMaket(dirs.CommonAdd(), "good.alm", "Good");
  catfix::WriteBytes(JoinPath(dirs.CommonAdd(), "garbage.alm"), QByteArray(300, '\x7F'));
  catfix::WriteFrame(dirs.CommonAdd(), "good.alf", "Good");
  const QByteArray whole = catfix::ReadBytes(catfix::WriteFrame(dirs.Outside(), "x.alf", "X"));
  catfix::WriteBytes(JoinPath(dirs.CommonAdd(), "cut.alf"), whole.left(60));  // ends inside the preview
  catfix::WriteBytes(JoinPath(dirs.UserAdd(), "garbage.alf"), QByteArray(500, '\x01'));
  catfix::WriteBytes(JoinPath(dirs.UserAdd(), "empty.alf"), QByteArray());

  TFrameCatalogue c;
  c.LoadShablons();
  EXPECT_EQ(c.AllMakets(), QStringList({"good.alm"}));
  // Unreadable keeps the reading order: the common template, then the common frame, then the
  // user's frames by name (empty.alf before garbage.alf).
  EXPECT_EQ(c.AllFrames(), QStringList({"good.alf"}));
  // Every file left out is named, for one message at start.
  EXPECT_EQ(c.Unreadable, QStringList({JoinPath(dirs.CommonAdd(), "garbage.alm"), JoinPath(dirs.CommonAdd(), "cut.alf"),
                                       JoinPath(dirs.UserAdd(), "empty.alf"), JoinPath(dirs.UserAdd(), "garbage.alf")}));
  ExpectParallel(c);
  // notes.txt was never written, so this call fails on a missing file. Neither failure may grow a
  // list, and the count stays at 1.
  EXPECT_FALSE(c.LoadAdditionFile(JoinPath(dirs.UserAdd(), "garbage.alf")));
  EXPECT_FALSE(c.LoadAdditionFile(JoinPath(dirs.Outside(), "notes.txt")));
  ExpectParallel(c);
  EXPECT_EQ(c.FrameCount(), 1);
}

// Current files are catalogued from their head (previews and face placement,
// no caption centre); files without previews are read whole.
TEST(Catalogue, HeadReadAndWholeReadEntries) {
  TDataDirs dirs;
  catfix::WriteFrame(dirs.CommonAdd(), "a_v4.alf", "Head", 4);
  catfix::WriteFrame(dirs.CommonAdd(), "b_v1.alf", "Whole", 1);
  catfix::WriteLegacyFrame(dirs.CommonAdd(), "c_old.alf", "Legacy");

  TFrameCatalogue c;
  c.LoadShablons();
  // ASSERT rather than EXPECT, because the checks below address the entries by index 0, 1 and 2.
  ASSERT_EQ(c.AllFrames(), QStringList({"a_v4.alf", "b_v1.alf", "c_old.alf"}));
  EXPECT_EQ(c.FrameDisplayNames(), QStringList({"Head", "Whole", "Legacy"}));
  ExpectParallel(c);

  const TFrPars& head = c.FramePars()[0];
  EXPECT_DOUBLE_EQ(head.Scale, 0.6);
  EXPECT_DOUBLE_EQ(head.X, 0.1);
  EXPECT_DOUBLE_EQ(head.Y, -0.25);
  // A head-read entry carries no caption centre, so its vertex stays at 0, 0.
  EXPECT_EQ(c.AllFramesTextCoord().GetVertex(0)[0], 0.0);
  EXPECT_EQ(c.AllFramesTextCoord().GetVertex(0)[1], 0.0);

  // Version 1 has no face placement: 1, 0, 0; its caption centre comes from
  // TextRect (4, 40, 24, 48) on the 40 x 50 picture.
  const TFrPars& whole = c.FramePars()[1];
  EXPECT_DOUBLE_EQ(whole.Scale, 1.0);
  EXPECT_DOUBLE_EQ(whole.X, 0.0);
  EXPECT_DOUBLE_EQ(whole.Y, 0.0);
  for (int i : {1, 2}) {
    // The caption centre is (14, 44). Divided by the half sizes 20 and 25 and less 1, that gives
    // (-0.3, 0.76), with y growing downward. The legacy file at index 2 gives the same.
    EXPECT_DOUBLE_EQ(c.AllFramesTextCoord().GetVertex(i)[0], -0.3) << i;
    EXPECT_DOUBLE_EQ(c.AllFramesTextCoord().GetVertex(i)[1], 0.76) << i;
  }

  for (int i = 0; i < 3; ++i) {
    const TBitmap32& pupil = c.bmpLFrameSlave()[static_cast<size_t>(i)];
    const TBitmap32& teacher = c.bmpLFrameMaster()[static_cast<size_t>(i)];
    // Every preview is 160 x 200, four times the 40 x 50 frame, whichever way the file was read.
    ASSERT_EQ(pupil.Width(), 160) << i;
    ASSERT_EQ(pupil.Height(), 200) << i;
    ASSERT_EQ(teacher.Width(), 160) << i;
    EXPECT_EQ(pupil.DrawMode, TDrawMode::dmBlend) << i;
    // cut = max(3, 40 / 8) = 5. At (0, 0), dx + dy = 0 < 5, so the mask is 255 there and the
    // preview pixel is fully transparent.
    EXPECT_EQ(AlphaOf(pupil.Pixel(0, 0)), 0) << i;  // the mask cuts the corner
    // The pupil and teacher previews differ because the same frame is drawn over two different
    // sample portraits.
    EXPECT_NE(pupil, teacher) << i;
  }
  // Through the transparent window of the head-read preview the sample shows unchanged.
  EXPECT_EQ(c.bmpLFrameSlave()[0].Pixel(80, 100), c.SampleStudent.Pixel(80, 100));
  EXPECT_EQ(c.bmpLFrameMaster()[0].Pixel(80, 100), c.SampleTeacher.Pixel(80, 100));
  // The border is the frame's colour, opaque.
  EXPECT_EQ(c.bmpLFrameSlave()[0].Pixel(80, 2), Color32(200, 160, 40));
}

// A reload that finds no files at all must keep the old lists, the indexes and DefaultFrameFile.
// The callback then sees only the search message.
TEST(Catalogue, EmptyFoldersLeaveTheCatalogueAsItWas) {
  TDataDirs dirs;
  const QString m = catfix::WriteMaket(dirs.CommonAdd(), "m.alm", "M");
  const QString f = catfix::WriteFrame(dirs.UserAdd(), "f.alf", "F");
  TFrameCatalogue c;
  c.LoadShablons();
  ASSERT_EQ(c.FrameCount(), 1);
  // These are set by hand to values no load would produce, so any reset would show.
  c.DefFrameIndex1 = 7;
  DefaultFrameFile = "chosen.alf";

  QFile::remove(m);
  QFile::remove(f);
  QStringList shown;
  c.LoadShablons([&](const QString& t) { shown << t; });
  EXPECT_EQ(shown, QStringList({MsgSearchingTemplates}));
  EXPECT_EQ(c.AllMakets(), QStringList({"m.alm"}));
  EXPECT_EQ(c.AllFrames(), QStringList({"f.alf"}));
  EXPECT_EQ(c.DefFrameIndex1, 7);
  EXPECT_EQ(DefaultFrameFile, "chosen.alf");
}

// The default indexes start at 3 so that the change to -1 is visible. DefaultFrameFile keeps the
// "default.alf" that TDataDirs set.
TEST(Catalogue, TemplatesWithoutFramesLeaveNoDefaultFrame) {
  TDataDirs dirs;
  catfix::WriteMaket(dirs.CommonAdd(), "m.alm", "M");
  TFrameCatalogue c;
  c.DefFrameIndex0 = c.DefFrameIndex1 = c.DefFrameIndexO2A = 3;
  c.LoadShablons();
  EXPECT_EQ(c.MaketIndex, 0);
  EXPECT_EQ(c.DefFrameIndex0, -1);
  EXPECT_EQ(c.DefFrameIndex1, -1);
  EXPECT_EQ(c.DefFrameIndexO2A, -1);
  EXPECT_EQ(DefaultFrameFile, "default.alf");
}

// The user's folder wins over the common one, and names match without regard to case. Anything
// other than a bare file name gives an empty path.
TEST(Catalogue, AdditionFilePathPrefersTheUsersFolderAndTakesOnlyBareNames) {
  TDataDirs dirs;
  catfix::WriteBytes(JoinPath(dirs.CommonAdd(), "both.alf"), "c");
  catfix::WriteBytes(JoinPath(dirs.UserAdd(), "both.alf"), "u");
  catfix::WriteBytes(JoinPath(dirs.CommonAdd(), "Common.ALF"), "c");
  catfix::WriteBytes(JoinPath(dirs.UserAdd(), "own.alm"), "u");
  QDir().mkpath(JoinPath(dirs.UserAdd(), "sub"));
  catfix::WriteBytes(JoinPath(dirs.UserAdd(), "sub/inner.alf"), "u");
  catfix::WriteBytes(JoinPath(dirs.User(), "secret.alf"), "u");

  struct TCase {
    QString name;
    QString expected;
  };
  // "sub" is a real folder, yet it gives "". secret.alf lies one level above the user's Additions
  // folder and must not be reached with either "../" or "..\\".
  const TCase cases[] = {
      {"both.alf", JoinPath(dirs.UserAdd(), "both.alf")},
      {"common.alf", JoinPath(dirs.CommonAdd(), "Common.ALF")},
      {"OWN.ALM", JoinPath(dirs.UserAdd(), "own.alm")},
      {"missing.alf", ""},
      {"", ""},
      {"sub", ""},
      {"sub/inner.alf", ""},
      {"../secret.alf", ""},
      {"..\\secret.alf", ""},
      {JoinPath(dirs.UserAdd(), "both.alf"), ""},
      {"..", ""},
  };
  // The name is streamed into the failure message so a failing case can be identified.
  for (const TCase& t : cases) EXPECT_EQ(AdditionFilePath(t.name), t.expected) << t.name.toStdString();
}
