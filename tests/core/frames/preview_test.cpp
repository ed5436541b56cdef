// Template previews: box sizes, outlines, sample portraits, and thumbnails.

#include <gtest/gtest.h>

#include "core/frames/albo_maket.h"
#include "core/frames/template_writer.h"

namespace {

// Builds a two-axis polyline from (x, y) pairs, one vertex per pair and in the given order.
TPline Knots(std::initializer_list<std::pair<double, double>> pts) {
  TPline p(2);
  for (auto [x, y] : pts) p.AddVertex({x, y});
  return p;
}

// Appends a track and then sets level and kind on `Track.back()`, so it relies on `AddTrack`
// putting the new track at the end. Level 0 holds the teacher places and level 1 the pupil places.
void AddTrack(TAlboMaket& m, std::initializer_list<std::pair<double, double>> pts, uint8_t level,
              TCurveKind kind = TCurveKind::ckSimple) {
  m.AddTrack(Knots(pts));
  m.Track.back().SetLevel(level);
  m.Track.back().SetKind(kind);
}

// A bitmap filled with one colour, 8 by 10 unless given. Its solid fill lets a box's centre pixel
// show which picture went there.
TBitmap32 Solid(TColor32 c, int w = 8, int h = 10) {
  TBitmap32 b(w, h);
  b.Clear(c);
  return b;
}

// The colour in the middle of the box of place `row`.
TColor32 BoxColour(const TAlboMaket& m, const TBitmap32& page, int row) {
  // Vertex `row` of `FrCoord` holds the centre of that place in canvas pixels. Both coordinates
  // are truncated to int before sampling.
  const double* v = m.FrCoord.GetVertex(row);
  return page.Pixel(int(v[0]), int(v[1]));
}

// A portrait A4 class page: a teacher row, a pupil row and a one-for-all place.
TAlboMaket ClassPage() {
  // The pupil row and the one-for-all place are both level 1. So in `MakeIconWithPeople` calls the
  // pupil count covers the places of both tracks.
  TAlboMaket m;
  m.PaperSize = 5;
  m.PaperOrientation = TPaperOrientation::poPortrait;
  AddTrack(m, {{-0.5, 0.7}, {0.5, 0.7}}, 0);
  AddTrack(m, {{-0.7, 0.0}, {0.7, 0.0}}, 1);
  AddTrack(m, {{-0.1, -0.6}, {0.1, -0.6}}, 1, TCurveKind::ckOneForAll);
  return m;
}

// Width and height pairs per level: indices 0 and 1 size the teacher (level 0) boxes, 2 and 3 the
// pupil (level 1) boxes. The tests rely only on those four values.
constexpr FrameSizesArr kSizes = {35, 52, 30, 45, 0, 0, 0, 0, 100, 150};

}  // namespace

TEST(Preview, BoxHalfSizes) {
  struct Case {
    const char* what;
    TPaperOrientation orientation;
    int w, h;
    double frameW, frameH;
    int hw, hh;
  };
  // With a 210 by 297 canvas the frame size passes through one to one, so the half size is the
  // rounded size halved. 35.5 and 36.5 both round to 36 (half to even), giving 18. 34.5 rounds to
  // 34, giving 17. 45 halves to 22 with the fraction dropped. The landscape case swaps the canvas
  // sides and keeps 28 and 42, so each axis is scaled by the turned page.
  for (const Case& c : {Case{"A4 portrait", TPaperOrientation::poPortrait, 400, 566, 30, 45, 28, 42},
                        Case{"A4 landscape", TPaperOrientation::poLandScape, 566, 400, 30, 45, 28, 42},
                        Case{"35.5 counts as 36", TPaperOrientation::poPortrait, 210, 297, 35.5, 45, 18, 22},
                        Case{"36.5 counts as 36", TPaperOrientation::poPortrait, 210, 297, 36.5, 45, 18, 22},
                        Case{"34.5 counts as 34", TPaperOrientation::poPortrait, 210, 297, 34.5, 45, 17, 22}}) {
    SCOPED_TRACE(c.what);
    TAlboMaket m;
    m.PaperSize = 5;
    m.PaperOrientation = c.orientation;
    AddTrack(m, {{0, 0}, {0.5, 0}}, 1);
    m.SetSize(c.w, c.h);
    m.FrameSizes = {0, 0, c.frameW, c.frameH, 0, 0, 0, 0, 0, 0};
    // Lays out one place on the single track before its size is asked for.
    m.SetFramePlaces(1, 1);
    ASSERT_EQ(m.FrCoord.Count(), 1);
    int hw, hh;
    m.PlaceHalfSize(0, hw, hh);
    EXPECT_EQ(hw, c.hw);
    EXPECT_EQ(hh, c.hh);
  }
}

TEST(Preview, PageWithThreeSamples) {
  TAlboMaket m = ClassPage();
  m.SetSize(77, 55);
  TBitmap32 dst(400, 566);
  dst.Clear(0xFFFFFFFF);
  TBitmap32 teacher = Solid(0xFFAA0000), pupil = Solid(0xFF00AA00), all = Solid(0xFF0000AA);
  // Counts {2, 3, ...} give two teacher places and three level-1 places. Rows 0 and 1 are
  // teachers, 2 and 3 the pupil row, 4 the one-for-all place. The drawing happens at the size of
  // `dst`, here 400 by 566.
  m.MakeIconWithPeople(kSizes, {2, 3, 0, 0, 0}, dst, teacher, pupil, all, false, true);

  EXPECT_EQ(m.Width(), 77);  // the canvas size is put back
  EXPECT_EQ(m.Height(), 55);
  EXPECT_EQ(m.FrameCounts, (FrameCountsArr{2, 3, 0, 0, 0}));
  // The call changes the draw mode and resampler of the passed teacher bitmap, and the test
  // depends on that side effect.
  EXPECT_EQ(teacher.DrawMode, TDrawMode::dmBlend);
  EXPECT_EQ(teacher.Resampler, TResamplerKind::rkLinear);
  ASSERT_EQ(m.FrCoord.Count(), 2 + 3);  // the places of the preview's size stay
  EXPECT_EQ(dst.Pixel(0, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(dst.Pixel(399, 300), 0xFF7F7F7Fu);
  EXPECT_EQ(BoxColour(m, dst, 0), 0xFFAA0000u);
  EXPECT_EQ(BoxColour(m, dst, 2), 0xFF00AA00u);
  EXPECT_EQ(BoxColour(m, dst, 4), 0xFF0000AAu);  // the one-for-all place
  // The outline of a pupil box and the picture one pixel inside it.
  const double* v = m.FrCoord.GetVertex(2);
  int hw, hh;
  // `PlaceHalfSize` scales by the current canvas size, so it is switched to the size of `dst` to
  // measure the box as drawn.
  m.SetSize(400, 566);
  m.PlaceHalfSize(2, hw, hh);
  EXPECT_EQ(hw, 28);
  EXPECT_EQ(hh, 42);
  const int x = int(v[0]), y = int(v[1]);
  // The outline is one pixel wide and the box spans x - hw up to x + hw - 1. The picture starts
  // one pixel in, and the pixel just outside keeps the white `dst` was cleared to.
  EXPECT_EQ(dst.Pixel(x - hw, y), 0xFFFFBB44u);
  EXPECT_EQ(dst.Pixel(x + hw - 1, y), 0xFFFFBB44u);
  EXPECT_EQ(dst.Pixel(x, y - hh), 0xFFFFBB44u);
  EXPECT_EQ(dst.Pixel(x - hw + 1, y), 0xFF00AA00u);
  EXPECT_EQ(dst.Pixel(x - hw - 1, y), 0xFFFFFFFFu);

  // The thumbnail: portrait page rectangle (14, 0, 86, 99) on grey.
  ASSERT_EQ(m.Icon_Small.Width(), 100);
  // Thumbnail pixels carry a zero alpha byte. The page covers x 14 to 85 and y 0 to 98; x 86 and y
  // 99 are already background.
  EXPECT_EQ(m.Icon_Small.Pixel(5, 50), 0x00C0C0C0u);
  EXPECT_EQ(m.Icon_Small.Pixel(14, 50), 0x00999999u);
  EXPECT_EQ(m.Icon_Small.Pixel(85, 50), 0x00999999u);
  EXPECT_EQ(m.Icon_Small.Pixel(50, 0), 0x00999999u);
  EXPECT_EQ(m.Icon_Small.Pixel(50, 98), 0x00999999u);
  EXPECT_EQ(m.Icon_Small.Pixel(50, 99), 0x00C0C0C0u);
  EXPECT_EQ(m.Icon_Small.Pixel(86, 50), 0x00C0C0C0u);
}

TEST(Preview, CollectionsCycleAndSkipTheOneForAllPupil) {
  // Two teacher pictures for three teacher places cycle as T1, T2, T1.
  const TColor32 A = 0xFF110000, B = 0xFF002200, C = 0xFF000033, T1 = 0xFF440000, T2 = 0xFF005500;
  struct Case {
    const char* what;
    std::vector<TColor32> pupils;
    FrameSizesArr sizes;
    bool oneForAllFirst;
    int pupilCount;
    std::vector<TColor32> expected;  // colours of the pupil-level places in row order (0: not drawn)
  };
  // Zero pupil sizes leave the pupil row's boxes undrawn while the teacher boxes stay.
  const FrameSizesArr tinyPupils = {35, 52, 0, 0, 0, 0, 0, 0, 100, 150};
  const std::vector<Case> cases = {
      {"A, B, C then the one-for-all place takes B", {A, B, C}, kSizes, false, 4, {A, B, C, B}},
      {"one pupil everywhere", {A}, kSizes, false, 4, {A, A, A, A}},
      {"one-for-all first: later pupil places skip its pupil", {A, B, C}, kSizes, true, 4, {B, B, C, B}},
      {"boxes too small to draw do not advance", {A, B, C}, tinyPupils, false, 3, {0, 0, B}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAlboMaket m;
    m.PaperSize = 5;
    m.PaperOrientation = TPaperOrientation::poPortrait;
    AddTrack(m, {{-0.5, 0.7}, {0.5, 0.7}}, 0);
    if (c.oneForAllFirst) AddTrack(m, {{-0.1, -0.6}, {0.1, -0.6}}, 1, TCurveKind::ckOneForAll);
    AddTrack(m, {{-0.7, 0.0}, {0.7, 0.0}}, 1);
    if (!c.oneForAllFirst) AddTrack(m, {{-0.1, -0.6}, {0.1, -0.6}}, 1, TCurveKind::ckOneForAll);
    std::vector<TBitmap32> teachers = {Solid(T1), Solid(T2)};
    std::vector<TBitmap32> pupils;
    for (TColor32 col : c.pupils) pupils.push_back(Solid(col));
    TBitmap32 dst(400, 566);
    dst.Clear(0xFFFFFFFF);
    // This overload takes whole collections of teacher and pupil pictures and has no separate
    // one-for-all picture.
    m.MakeIconWithPeople(c.sizes, {3, c.pupilCount, 0, 0, 0}, dst, teachers, pupils, false, true);
    // Three teacher places plus one place per expected pupil colour. The one-for-all track always
    // takes one of the pupil-level places.
    ASSERT_EQ(m.FrCoord.Count(), 3 + static_cast<int>(c.expected.size()));
    EXPECT_EQ(BoxColour(m, dst, 0), T1);
    EXPECT_EQ(BoxColour(m, dst, 1), T2);
    EXPECT_EQ(BoxColour(m, dst, 2), T1);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // A zero entry means the box was not drawn, so its centre keeps the white fill.
      const TColor32 want = c.expected[i] ? c.expected[i] : 0xFFFFFFFFu;
      EXPECT_EQ(BoxColour(m, dst, 3 + int(i)), want) << "place " << i;
    }
  }

  // An empty collection: nothing at all happens.
  TAlboMaket m = ClassPage();
  // With no teacher picture, `dst`, the thumbnail and the places all stay untouched. Even the
  // layout is skipped, as the place count of 0 shows.
  std::vector<TBitmap32> none, pupils = {Solid(A)};
  TBitmap32 dst(50, 60);
  const TBitmap32 before = dst;
  const TBitmap32 iconBefore = m.Icon_Small;
  m.MakeIconWithPeople(kSizes, {1, 1, 0, 0, 0}, dst, none, pupils, false, true);
  EXPECT_EQ(dst, before);
  EXPECT_EQ(m.Icon_Small, iconBefore);
  EXPECT_EQ(m.FrCoord.Count(), 0);
}

TEST(Preview, GroundIsTurnedAndStretched) {
  TAlboMaket m = ClassPage();
  // With no tracks only the ground picture is drawn.
  m.Track.clear();
  // A two-pixel ground, red then blue, stretched over the 40 by 40 canvas. Each half-covering
  // colour can then be sampled near an edge.
  m.GroundBMP.SetSize(2, 1);
  m.GroundBMP.SetPixel(0, 0, 0xFFFF0000);
  m.GroundBMP.SetPixel(1, 0, 0xFF0000FF);
  TBitmap32 teacher = Solid(0xFF000000);
  // `GroundRotate` counts quarter turns. Turn 2 is not checked.
  for (uint8_t turn : {0, 1, 3}) {
    SCOPED_TRACE(int(turn));
    m.GroundRotate = turn;
    TBitmap32 dst(40, 40);
    m.MakeIconWithPeople(kSizes, {0, 0, 0, 0, 0}, dst, teacher, teacher, teacher, false, true);
    // Without a turn red is on the left; a quarter turn clockwise puts it on top,
    // three quarters at the bottom.
    const TColor32 left = dst.Pixel(2, 20), top = dst.Pixel(20, 2), bottom = dst.Pixel(20, 37);
    const TColor32 red = turn == 0 ? left : turn == 1 ? top : bottom;
    EXPECT_EQ(red, 0xFFFF0000u);
  }
  TBitmap32 dst(40, 40);
  dst.Clear(0xFF123456);
  // With the last flag false the ground is not painted, so the centre keeps the colour `dst` was
  // filled with.
  m.MakeIconWithPeople(kSizes, {0, 0, 0, 0, 0}, dst, teacher, teacher, teacher, false, false);
  EXPECT_EQ(dst.Pixel(20, 20), 0xFF123456u);
}

TEST(Preview, GeneratedThumbnailOfAnOldTemplate) {
  // A version-0 template: landscape A3 with its boxes in page proportions.
  TAlboMaket src;
  src.Name = QStringLiteral("old");
  src.AddTrack(Knots({{-0.8, 0.6}, {0.8, 0.6}}));
  src.AddTrack(Knots({{-0.8, -0.2}, {0.8, -0.2}}));
  TAlboMaket m;
  // Writes the template as version 0 and reads it back. The reader settles paper size 7 in
  // landscape and builds the thumbnail.
  ASSERT_TRUE(m.ReadFromBytes(MaketFileBytes(src, 0), QStringLiteral("old.alm")));
  ASSERT_EQ(m.PaperSize, 7);
  ASSERT_EQ(m.PaperOrientation, TPaperOrientation::poLandScape);
  const TBitmap32& icon = m.Icon_Small;
  // Page rectangle (0, 14, 99, 86).
  EXPECT_EQ(icon.Pixel(50, 13), 0x00C0C0C0u);
  // The page covers y 14 to 85 and x 0 to 98 of the thumbnail.
  EXPECT_EQ(icon.Pixel(50, 14), 0x00999999u);
  EXPECT_EQ(icon.Pixel(50, 85), 0x00999999u);
  EXPECT_EQ(icon.Pixel(50, 86), 0x00C0C0C0u);
  EXPECT_EQ(icon.Pixel(0, 50), 0x00999999u);
  EXPECT_EQ(icon.Pixel(98, 50), 0x00999999u);
  EXPECT_EQ(icon.Pixel(99, 50), 0x00C0C0C0u);
  // Somewhere on the page lie pupil boxes (0x666699) and the teacher boxes (0x996666).
  bool pupilBox = false, teacherBox = false;
  for (int y = 15; y < 85; ++y)
    for (int x = 1; x < 98; ++x) {
      // The alpha byte is masked off before comparing box colours.
      const TColor32 c = icon.Pixel(x, y) & 0xFFFFFF;
      pupilBox |= c == 0x666699;
      teacherBox |= c == 0x996666;
    }
  EXPECT_TRUE(pupilBox);
  EXPECT_TRUE(teacherBox);
  EXPECT_EQ(icon.Pixel(50, 16) & 0xFFFFFF, 0xFAFAFDu);
}
