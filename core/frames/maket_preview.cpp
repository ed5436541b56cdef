// Template previews: the page with its background, an outline at every frame
// place and a sample portrait inside each, and the generated thumbnail of
// template files that store none.

#include <QPainter>
#include <exception>

#include "core/base/numeric.h"
#include "core/frames/albo_maket.h"
#include "core/frames/frame_draw.h"

namespace {

constexpr TColor32 kPlaceOutline = 0xFFFFBB44;
constexpr TColor32 kPageBorder = 0xFF7F7F7F;
constexpr TColor32 kThumbBackground = 0x00C0C0C0;
constexpr TColor32 kThumbFrame = 0x00999999;
constexpr TColor32 kInstantPage = 0x00FAFAFD;
constexpr TColor32 kInstantPupil = 0x00666699;
constexpr TColor32 kInstantOther = 0x00996666;

// A rectangle given as (x1, y1, x2, y2), covering columns x1 .. x2 - 1 and rows y1 .. y2 - 1.
QRect Area(int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)); }

// A one-pixel outline along the border of the area, set without blending.
void FrameRect(TBitmap32& b, const QRect& r, TColor32 c) {
  // An empty area draws nothing; corner pixels are set twice.
  if (r.isEmpty()) return;
  for (int x = r.left(); x <= r.right(); ++x) {
    b.SetPixelS(x, r.top(), c);
    b.SetPixelS(x, r.bottom(), c);
  }
  for (int y = r.top(); y <= r.bottom(); ++y) {
    b.SetPixelS(r.left(), y, c);
    b.SetPixelS(r.right(), y, c);
  }
}

void PrepareSample(TBitmap32& b) {
  b.Resampler = TResamplerKind::rkLinear;
  b.DrawMode = TDrawMode::dmBlend;
}

}  // namespace


void TAlboMaket::ThumbnailFrom(const TBitmap32& page) {
  const int s = MaketIconWidth, t = MaketIconHeight;
  Icon_Small.SetSize(s, t);
  Icon_Small.Clear(kThumbBackground);
  // A paper index out of range leaves just the plain background.
  if (PaperSize < 0 || PaperSize >= PaperCount) return;
  const double q = double(PaperSizes[PaperSize].Width) / PaperSizes[PaperSize].Height;
  // q is the paper's width over its height and l the margin on each side. In portrait with q = 0.5
  // and s = 100, l = 25 and the page fills columns 25..74.
  const int l = Trunc((1 - q) * s / 2);
  const QRect r = PaperOrientation == TPaperOrientation::poPortrait ? Area(l, 0, s - l, t - 1) : Area(0, l, s - 1, t - l);
  if (!page.Empty()) StretchDrawAs(Icon_Small, r, page, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  FrameRect(Icon_Small, r, kThumbFrame);
}

void TAlboMaket::VisitNewPlaces(
    const std::function<void(int x, int y, int hw, int hh, const double* place)>& visit) {
  // Places are rebuilt for levels 0, 1 and 2 in that order. Each visit gets the truncated centre,
  // the half sizes and the FrCoord row, whose pl[2] and pl[3] the callers treat as level and kind.
  FrCoord.Clear();
  for (int v = 0; v <= 2; ++v) {
    const int first = FrCoord.Count();
    SetFramePlaces(FrameCounts[v], v);
    for (int row = first; row < FrCoord.Count(); ++row) {
      const double* pl = FrCoord.GetVertex(row);
      int hw, hh;
      PlaceHalfSize(row, hw, hh);
      visit(Trunc(pl[0]), Trunc(pl[1]), hw, hh, pl);
    }
  }
}

void TAlboMaket::MakeInstantIcon() {
  if (PaperSize < 0 || PaperSize >= PaperCount) return;
  const int pw = PaperSizes[PaperSize].Width, ph = PaperSizes[PaperSize].Height;
  TBitmap32 page(pw, ph);
  page.Clear(kInstantPage);
  // The size is set to the paper's pixels so places come out in page pixels, and restored
  // afterwards.
  const int oldW = aWidth, oldH = aHeight;
  SetSize(pw, ph);
  VisitNewPlaces([&](int x, int y, int hw, int hh, const double* pl) {
    // Level 1 places get kInstantPupil; all other levels get kInstantOther.
    page.FillRect(Area(x - hw, y - hh, x + hw, y + hh), int(pl[2]) == 1 ? kInstantPupil : kInstantOther);
  });
  ThumbnailFrom(page);
  SetSize(oldW, oldH);
}

void TAlboMaket::DrawPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst,
                            bool showNumbers, bool showGround,
                            const std::function<TBitmap32*(int level, int kind)>& pick) {
  const int oldW = aWidth, oldH = aHeight;
  // Places are computed at dst's size. FrameSizes and FrameCounts are replaced by the arguments
  // and keep those values after the call.
  SetSize(dst.Width(), dst.Height());
  FrameSizes = frameSizes;
  FrameCounts = counts;
  // Drawing goes into a copy; dst is overwritten from it only at the end.
  TBitmap32 page = dst;
  try {
    if (showGround && !GroundBMP.Empty()) {
      TBitmap32 ground = GroundBMP;
      // GroundRotate 1, 2 and 3 are quarter turns; any other value leaves the ground unrotated.
      switch (GroundRotate) {
        case 1: ground.Rotate90(); break;
        case 2: ground.Rotate180(); break;
        case 3: ground.Rotate270(); break;
        default: break;
      }
      StretchDrawAs(page, page.BoundsRect(), ground, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
    }
    FrameRect(page, page.BoundsRect(), kPageBorder);
    int number = 0;
    VisitNewPlaces([&](int x, int y, int hw, int hh, const double* pl) {
      FrameRect(page, Area(x - hw, y - hh, x + hw, y + hh), kPlaceOutline);
      // The sample goes one pixel inside the outline, so it is drawn only when both half sizes
      // exceed 1.
      if (hw > 1 && hh > 1) {
        TBitmap32* sample = pick(int(pl[2]), int(pl[3]));
        if (sample && !sample->Empty())
          StretchDrawAs(page, Area(x - hw + 1, y - hh + 1, x + hw - 1, y + hh - 1), *sample, sample->Resampler,
                        sample->DrawMode);
      }
      if (showNumbers) {
        QImage view = page.ImageView();
        QPainter painter(&view);
        painter.setPen(Qt::black);
        // Places are numbered from 1 in visit order, with the number's top-left corner at the
        // place centre.
        painter.drawText(QRect(x, y, 1000, 1000), Qt::AlignLeft | Qt::AlignTop, QString::number(number + 1));
      }
      ++number;
    });
  } catch (const std::exception&) {
    // The preview keeps what was drawn so far.
  }
  SetSize(oldW, oldH);
  // The thumbnail is taken from the page before alpha is forced.
  ThumbnailFrom(page);
  dst.SetSize(page.Width(), page.Height());
  for (int y = 0; y < page.Height(); ++y) {
    const TColor32* s = page.ScanLine(y);
    TColor32* d = dst.ScanLine(y);
    // Every output pixel is made fully opaque.
    for (int x = 0; x < page.Width(); ++x) d[x] = s[x] | 0xFF000000u;
  }
}

void TAlboMaket::MakeIconWithPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst,
                                    TBitmap32& teacher, TBitmap32& pupil, TBitmap32& oneForAll, bool showNumbers,
                                    bool showGround) {
  // DrawPeople draws each sample with its own settings, so these three draw blended and linearly
  // resampled.
  PrepareSample(teacher);
  PrepareSample(pupil);
  PrepareSample(oneForAll);
  DrawPeople(frameSizes, counts, dst, showNumbers, showGround, [&](int level, int kind) {
    // Level 0 places get the teacher; other levels get the pupil for kind 0 and the one-for-all
    // picture otherwise.
    if (level == 0) return &teacher;
    return kind == 0 ? &pupil : &oneForAll;
  });
}

void TAlboMaket::MakeIconWithPeople(const FrameSizesArr& frameSizes, const FrameCountsArr& counts, TBitmap32& dst,
                                    std::vector<TBitmap32>& teachers, std::vector<TBitmap32>& pupils,
                                    bool showNumbers, bool showGround) {
  // With no teachers or no pupils, nothing is drawn and dst is unchanged.
  if (teachers.empty() || pupils.empty()) return;
  for (TBitmap32& b : teachers) PrepareSample(b);
  for (TBitmap32& b : pupils) PrepareSample(b);
  // Teachers and pupils are cycled through; the one-for-all place takes a pupil
  // whom the later pupil places then skip.
  const size_t nt = teachers.size(), np = pupils.size();
  size_t t = 0, p = 0;
  // o stays -1 until the first one-for-all place records the pupil index p current at that moment.
  long long o = -1;
  auto advance = [](size_t& i, size_t n) { i = (i + 1) % n; };
  DrawPeople(frameSizes, counts, dst, showNumbers, showGround, [&](int level, int kind) {
    if (level == 0) {
      TBitmap32* b = &teachers[t];
      advance(t, nt);
      return b;
    }
    if (kind == 0) {
      TBitmap32* b = &pupils[p];
      advance(p, np);
      // After stepping, a pupil place moves one further when p lands on the recorded index and
      // there is more than one pupil.
      if (static_cast<long long>(p) == o && np > 1) advance(p, np);
      return b;
    }
    if (o < 0) {
      o = static_cast<long long>(p);
      if (np > 1) advance(p, np);
    }
    // Later one-for-all places take pupils[p] without moving p.
    return &pupils[p];
  });
}
