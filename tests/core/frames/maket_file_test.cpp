// Template files: every version through our writer, scrambled strings, version
// detection, and damaged files.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/base/binstream.h"
#include "core/base/textcodec.h"
#include "core/frames/albo_maket.h"
#include "core/frames/template_writer.h"
#include "frame_fixtures.h"

namespace {

// Only the first two coordinates of each vertex are kept, so tracks compare by x and y alone.
std::vector<std::vector<double>> Knots(const TCurveObject& t) {
  std::vector<std::vector<double>> out;
  for (int i = 0; i < t.Points.Count(); ++i) out.push_back({t.Points.GetVertex(i)[0], t.Points.GetVertex(i)[1]});
  return out;
}

// Only two facts are checked: width 100 and the corner pixel.
bool IsInstantThumbnail(const TBitmap32& icon) {
  // The generated thumbnail: grey background with the page outline in 0x00999999.
  return icon.Width() == 100 && icon.Pixel(0, 0) == 0x00C0C0C0u;
}

}  // namespace

// A shifted string is a 32-bit count then each UTF-16 unit plus kShiftedStrKey, little-endian:
// "Аб" gives 4 + 2 × 2 = 8 bytes, the first unit 0x0410 shifted.
TEST(MaketFile, ScrambledStrings) {
  TBinWriter w;
  WriteShiftedStr(w, QStringLiteral("Аб"));
  const QByteArray b = w.Bytes();
  ASSERT_EQ(b.size(), 8);
  EXPECT_EQ(fixtures::GetInt32(b, 0), 2);
  EXPECT_EQ(static_cast<uint8_t>(b[4]) | (static_cast<uint8_t>(b[5]) << 8), 0x0410 + kShiftedStrKey);
  TBinReader r(b);
  QString s;
  // The first argument is the file version; version 2 reads the 16-bit form written above.
  ReadShiftedStr(2, r, s);
  EXPECT_EQ(s, QStringLiteral("Аб"));

  // Version 0: one shifted Windows-1251 byte per character.
  QByteArray v0;
  TBinWriter w0;
  w0.WriteInt32(2);
  // Version 0 adds the key to each Windows-1251 byte as a uint8, so the sum wraps modulo 256.
  for (char c : EncodeCp1251(QStringLiteral("Яz"))) w0.WriteUInt8(static_cast<uint8_t>(c) + kShiftedStrKey);
  TBinReader r0(w0.Bytes());
  ReadShiftedStr(0, r0, s);
  EXPECT_EQ(s, QStringLiteral("Яz"));

  // Wrapping: a unit near the top of the range comes back.
  TBinWriter ww;
  // 0xFFFF plus the key overflows 16 bits; the test expects that wrap to undo itself on reading,
  // with version 1 reading the same form as version 2.
  WriteShiftedStr(ww, QString(QChar(char16_t(0xFFFF))));
  TBinReader rw(ww.Bytes());
  ReadShiftedStr(1, rw, s);
  EXPECT_EQ(s, QString(QChar(char16_t(0xFFFF))));

  // At the end nothing is read; a count <= 0 reads nothing more.
  TBinReader empty(QByteArray{});
  // s held 0xFFFF before, so an empty reader also clears the output.
  ReadShiftedStr(2, empty, s);
  EXPECT_TRUE(s.isEmpty());
  TBinWriter neg;
  neg.WriteInt32(-4);
  neg.WriteInt32(7);
  TBinReader rn(neg.Bytes());
  // After the negative count the reader must stand right at the 7.
  ReadShiftedStr(2, rn, s);
  EXPECT_EQ(rn.ReadInt32(), 7);
}

TEST(MaketFile, EveryVersionReadsBack) {
  const TAlboMaket src = fixtures::SmallMaket();
  for (int version = 0; version <= kMaketVersionMax; ++version) {
    SCOPED_TRACE(version);
    TAlboMaket m;
    // The path sets both FullFileName and FileName, its base name.
    ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(src, version), QStringLiteral("/t/class.alm")))
        << m.LastError.toStdString();
    EXPECT_EQ(m.Name, src.Name);
    EXPECT_EQ(m.Info, src.Info);
    EXPECT_EQ(m.FileName, QStringLiteral("class.alm"));
    EXPECT_EQ(m.FullFileName, QStringLiteral("/t/class.alm"));
    ASSERT_EQ(m.Track.size(), src.Track.size());
    for (size_t j = 0; j < src.Track.size(); ++j) {
      EXPECT_EQ(Knots(m.Track[j]), Knots(src.Track[j]));
      // Version 0 stores neither level nor kind: the first track reads as level 0, the rest as
      // level 1, all simple.
      if (version >= 1) {
        EXPECT_EQ(m.Track[j].Level(), src.Track[j].Level());
        EXPECT_EQ(m.Track[j].Kind(), src.Track[j].Kind());
      } else {
        EXPECT_EQ(m.Track[j].Level(), j == 0 ? 0 : 1);
        EXPECT_EQ(m.Track[j].Kind(), TCurveKind::ckSimple);
      }
    }
    // Version 0 keeps no paper fields, so orientation is landscape and size and frame tables keep
    // their defaults; later versions store them.
    if (version == 0) {
      EXPECT_EQ(m.PaperOrientation, TPaperOrientation::poLandScape);
      EXPECT_EQ(m.PaperSize, DefaultTemplatePaper);  // kept from before
      EXPECT_EQ(m.FrameSizes, DefaultFrameSizes);
      EXPECT_EQ(m.FrameCounts, DefaultFrameCounts);
    } else {
      EXPECT_EQ(m.PaperOrientation, TPaperOrientation::poPortrait);
      EXPECT_EQ(m.PaperSize, 5);
      EXPECT_EQ(m.FrameSizes, (FrameSizesArr{40, 50, 24, 30, 0, 0, 0, 0, 80, 100}));
      EXPECT_EQ(m.FrameCounts, src.FrameCounts);
    }
    // Only version 2 stores frame file names, the small icon and the background; earlier ones give
    // empty names, no background and a generated thumbnail.
    if (version == 2) {
      EXPECT_EQ(m.FramesFileName, src.FramesFileName);
      EXPECT_EQ(m.Icon_Small.Width(), 20);
      EXPECT_EQ(m.GroundBMP.Width(), 16);
      EXPECT_EQ(m.GroundRotate, 1);
    } else {
      for (const QString& n : m.FramesFileName) EXPECT_TRUE(n.isEmpty());
      EXPECT_TRUE(m.GroundBMP.Empty());
      EXPECT_TRUE(IsInstantThumbnail(m.Icon_Small));
    }
  }
}

// The width 30.7 comes back as 30 and the height 38.375 as 37.5 = 30 × 1.25, the ratio of the 40 ×
// 50 pair.
TEST(MaketFile, HeightsFollowTheWidths) {
  TAlboMaket src = fixtures::SmallMaket();
  src.FrameSizes[2] = 30.7;
  src.FrameSizes[3] = 38.375;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sizes.alm"));
  // Writing also sets FileName to the base name.
  ASSERT_TRUE(src.WriteToFile(path));
  EXPECT_EQ(src.FileName, QStringLiteral("sizes.alm"));
  TAlboMaket m;
  ASSERT_TRUE(m.ReadFromFile(path));
  EXPECT_EQ(m.FrameSizes[2], 30);
  EXPECT_EQ(m.FrameSizes[3], 37.5);
}

TEST(MaketFile, VersionDetection) {
  const TAlboMaket src = fixtures::SmallMaket();
  // A first string count of 0: the name is the file's and reading goes on as version 0 at byte 4.
  QByteArray v0 = MaketFileBytes(src, 0);
  // In version 0 each character takes one byte, so the count is also the name's byte length;
  // removing 4 + that and putting a zero count in its place leaves a file with an empty name.
  const int32_t nameBytes = fixtures::GetInt32(v0, 0);
  QByteArray noName = v0;
  noName.remove(0, 4 + nameBytes);
  noName.prepend(QByteArray(4, '\0'));
  TAlboMaket m;
  // With an empty name the base name of the path becomes the template's name.
  ASSERT_TRUE(m.ReadFromBytes(noName, QStringLiteral("/x/Без имени.alm")));
  EXPECT_EQ(m.Name, QStringLiteral("Без имени.alm"));
  EXPECT_EQ(m.Info, src.Info);
  EXPECT_EQ(m.Track.size(), src.Track.size());

  // Tags in the wrong order: a version-0 file whose name happens to hold them.
  TAlboMaket odd = src;
  // The closing tag comes before the opening one, so this must not count as a version tag and the
  // name reads back verbatim.
  odd.Name = QStringLiteral("[/VERSION]2[VERSION]");
  TAlboMaket m2;
  ASSERT_TRUE(m2.ReadFromBytes(MaketFileBytes(odd, 0), QStringLiteral("odd.alm")));
  EXPECT_EQ(m2.Name, odd.Name);
  EXPECT_EQ(m2.Track.size(), src.Track.size());
}

// Deleting the icon writes a thumbnail count of 0 in version 2; the reader keeps a 100-wide icon
// whose middle is white.
TEST(MaketFile, ThumbnailWithCountZeroKeepsTheClearedOne) {
  TAlboMaket src = fixtures::SmallMaket();
  src.Icon_Small.Delete();
  TAlboMaket m;
  ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(src, 2), QStringLiteral("t.alm")));
  ASSERT_EQ(m.Icon_Small.Width(), 100);
  EXPECT_EQ(m.Icon_Small.Pixel(50, 50), 0xFFFFFFFFu);
}

TEST(MaketFile, MissingFileChangesNothing) {
  TAlboMaket m;
  ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(fixtures::SmallMaket()), QStringLiteral("a.alm")));
  // A failed open returns false and leaves the earlier file name and four tracks.
  EXPECT_FALSE(m.ReadFromFile(QStringLiteral("/nonexistent/b.alm")));
  EXPECT_EQ(m.FileName, QStringLiteral("a.alm"));
  EXPECT_EQ(m.Track.size(), 4u);
}

// Each row: a small corruption of a valid version-2 file; the read must fail at
// once and leave the template exactly as it was.
TEST(MaketFile, DamagedFilesFailAndChangeNothing) {
  TAlboMaket src = fixtures::SmallMaket();
  src.Info.clear();
  // No info and one two-knot track fix the offsets computed below.
  src.Track.erase(src.Track.begin() + 1, src.Track.end());  // one straight teacher track
  const QByteArray good = MaketFileBytes(src, 2);
  // Field offsets of this file.
  const qsizetype tag = 0;
  // The tag field is a count then 20 units of 2 bytes, so the name count sits at 44.
  const qsizetype name = 4 + 2 * 20;                 // "[VERSION]2[/VERSION]" is 20 units
  const qsizetype infoCount = name + 4 + 2 * src.Name.size();
  const qsizetype trackCount = infoCount + 4;
  const qsizetype knotCount = trackCount + 4;
  const qsizetype firstKnot = knotCount + 4;
  // Two knots of two doubles take 32 bytes, then one byte comes before the kind byte.
  const qsizetype kind = firstKnot + 2 * 16 + 1;
  const qsizetype orientation = kind + 1;
  const qsizetype paper = orientation + 1;
  // Paper is 4 bytes; the sizes are ten 32-bit values (40 bytes) and the counts five (20 bytes),
  // then the five frame names.
  const qsizetype sizes = paper + 4;
  const qsizetype counts = sizes + 40;
  const qsizetype names = counts + 20;

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  std::vector<Case> cases;
  // Each helper damages a fresh copy of the good file; withTag swaps the leading tag for a new
  // shifted string and keeps everything from the name on.
  auto patch32 = [&](const char* what, qsizetype pos, int32_t v) {
    QByteArray b = good;
    fixtures::PutInt32(b, pos, v);
    cases.push_back({what, b});
  };
  auto patch8 = [&](const char* what, qsizetype pos, uint8_t v) {
    QByteArray b = good;
    b[pos] = static_cast<char>(v);
    cases.push_back({what, b});
  };
  auto withTag = [&](const char* what, const QString& text) {
    TBinWriter w;
    WriteShiftedStr(w, text);
    cases.push_back({what, w.Bytes() + good.mid(name)});
  };
  patch32("name count 2^31 - 1", name, 0x7FFFFFFF);
  patch32("info count 2^31 - 1", infoCount, 0x7FFFFFFF);
  patch32("info count negative", infoCount, -1);
  patch32("track count 2^31 - 1", trackCount, 0x7FFFFFFF);
  patch32("track count 1001", trackCount, kMaxMaketTracks + 1);
  patch32("knot count 2^31 - 1", knotCount, 0x7FFFFFFF);
  patch8("track kind 9", kind, 9);
  patch8("orientation 2", orientation, 2);
  patch32("paper 99", paper, 99);
  patch32("paper -1", paper, -1);
  patch32("frame size negative", sizes + 8, -30);
  patch32("frame size 2^31 - 1", sizes, 0x7FFFFFFF);
  patch32("frame count 2^31 - 1", counts + 4, 0x7FFFFFFF);
  patch32("frame count -2^31", counts, INT32_MIN);
  patch32("frame name count 2^31 - 1", names, 0x7FFFFFFF);
  {
    QByteArray b = good;
    fixtures::PutInt64(b, firstKnot, 0x7FF8000000000000LL);  // NaN
    cases.push_back({"knot NaN", b});
    b = good;
    const double far = 1e300;
    int64_t bits;
    std::memcpy(&bits, &far, 8);
    // 1e300 goes into the first knot's y, 8 bytes after its x.
    fixtures::PutInt64(b, firstKnot + 8, bits);
    cases.push_back({"knot 1e300", b});
  }
  {
    // The thumbnail block's count, right after the five frame names.
    qsizetype pos = names;
    // Each name is a count plus 2 bytes per unit, so five such steps reach the thumbnail's 64-bit
    // count.
    for (int i = 0; i < 5; ++i) pos += 4 + 2 * fixtures::GetInt32(good, pos);
    QByteArray b = good;
    fixtures::PutInt64(b, pos, int64_t(1) << 31);
    cases.push_back({"thumbnail count 2^31", b});
    b = good;
    fixtures::PutInt64(b, pos, -1);
    cases.push_back({"thumbnail count negative", b});
  }
  withTag("version 3 is newer", QStringLiteral("[VERSION]3[/VERSION]"));
  withTag("version 2147483647", QStringLiteral("[VERSION]2147483647[/VERSION]"));
  withTag("version not a number", QStringLiteral("[VERSION]two[/VERSION]"));
  withTag("negative version", QStringLiteral("[VERSION]-1[/VERSION]"));
  cases.push_back({"cut in the background", good.left(good.size() - 30)});
  cases.push_back({"cut after the tag", good.left(name)});
  cases.push_back({"tag only count", good.left(tag + 4)});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAlboMaket m;
    // Starting from a fully read, placed template shows that a failed read leaves name, tracks,
    // paper, counts and placed rows all untouched.
    ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(fixtures::SmallMaket(), 2), QStringLiteral("before.alm")));
    m.SetSize(300, 400);
    m.RecalcAllCurves();
    const int rows = m.FrCoord.Count();
    ASSERT_GT(rows, 0);
    EXPECT_FALSE(m.ReadFromBytes(c.bytes, QStringLiteral("bad.alm")));
    EXPECT_FALSE(m.LastError.isEmpty());
    EXPECT_EQ(m.FileName, QStringLiteral("before.alm"));
    EXPECT_EQ(m.Track.size(), 4u);
    EXPECT_EQ(m.PaperSize, 5);
    EXPECT_EQ(m.FrameCounts, fixtures::SmallMaket().FrameCounts);
    EXPECT_EQ(m.FrCoord.Count(), rows);
  }
}

// A template whose pupils have a one-for-all track of some length and an empty
// simple track, with more pupils than tracks: reading it draws its thumbnail,
// which places the frames; that ends, in every version that places on read.
TEST(MaketFile, TracksThatCannotHoldTheFramesStillRead) {
  TAlboMaket src = fixtures::SmallMaket();
  src.Track.clear();
  // A level-1 one-for-all track from -0.5 to 0.5 and a one-knot simple track, with 30 frames asked
  // on level 1.
  TPline o2a(2);
  o2a.AddVertex({-0.5, 0});
  o2a.AddVertex({0.5, 0});
  src.AddTrack(o2a);
  src.Track.back().SetLevel(1);
  src.Track.back().SetKind(TCurveKind::ckOneForAll);
  TPline single(2);
  single.AddVertex({0.1, 0.1});
  src.AddTrack(single);
  src.Track.back().SetLevel(1);
  src.FrameCounts = {0, 30, 0, 0, 0};
  // From version 1 only, since version 0 stores no kinds.
  for (int version = 1; version <= kMaketVersionMax; ++version) {
    SCOPED_TRACE(version);
    TAlboMaket m;
    ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(src, version), QStringLiteral("/t/stuck.alm")))
        << m.LastError.toStdString();
    m.SetSize(300, 420);
    m.RecalcAllCurves();
    EXPECT_GE(m.FrCoord.Count(), 1);
    // The one-for-all track's row comes first.
    EXPECT_EQ(m.O2A_Number(), 0);
  }
}
