// The frames and templates the program ships, drawn at print resolution with
// the crops the program gives a portrait whose head lies at an edge of its
// photo.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <set>
#include <tuple>

#include "core/frames/albo_maket.h"
#include "core/image/jpeg_codec.h"
#include "core/page/page_routines.h"
#include "tests/core/page/page_test_env.h"

using namespace albumora::test;

namespace {

QString ShippedFolder() { return QStringLiteral(ALBUMORA_BUILD_DATA_DIR) + QStringLiteral("/Additions"); }

QStringList ShippedFiles(const QString& pattern) {
  return QDir(ShippedFolder()).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QByteArray WhiteJpeg(int w, int h) {
  TBitmap32 b(w, h);
  b.Clear(0xFFFFFFFFu);
  QByteArray jpeg;
  EncodeJPEGStream(b, jpeg, 90);
  return jpeg;
}

// A default crop reaches past the photo where only the frame's opaque border
// covers it; where the frame's window shows the photo, a white photo must
// come out exactly as the same photo surrounded by more white does: no line
// of photo blended with black along an edge of the window. Every shipped
// frame is drawn at 300 dpi at every frame size of the shipped templates, as
// the page, the print and the layered export draw persons, with a head at
// each edge of its photo.
TEST(ShippedFrameEdges, AWhitePhotoShowsAsThePhotoPaddedWithWhite) {
  const QStringList frameFiles = ShippedFiles(QStringLiteral("*.alf"));
  const QStringList makets = ShippedFiles(QStringLiteral("*.alm"));
  ASSERT_FALSE(frameFiles.isEmpty()) << ShippedFolder().toStdString();
  ASSERT_FALSE(makets.isEmpty());

  TPageProject env;
  for (const QString& name : frameFiles) {
    TAlboFrame f;
    ASSERT_TRUE(f.ReadFromFile(QDir(ShippedFolder()).filePath(name))) << name.toStdString();
    env.Frames.Add(name, f, nullptr, TFacePlacement{f.FaceScale, f.FaceShiftX, f.FaceShiftY});
  }
  // The teachers', the pupils' and the one-for-all frame sizes in millimetres.
  std::set<std::pair<double, double>> sizes;
  for (const QString& name : makets) {
    TAlboMaket m;
    ASSERT_TRUE(m.ReadFromFile(QDir(ShippedFolder()).filePath(name))) << name.toStdString();
    for (int i : {0, 2, 8})
      if (m.FrameSizes[i] > 0 && m.FrameSizes[i + 1] > 0) sizes.emplace(m.FrameSizes[i], m.FrameSizes[i + 1]);
  }
  ASSERT_FALSE(sizes.empty());

  // The photo, and the same one with 64 more white pixels on every side (a
  // multiple of every decode reduction, so both are reduced alike).
  constexpr int kW = 640, kH = 800, kPad = 64;
  const QByteArray photo = WhiteJpeg(kW, kH), padded = WhiteJpeg(kW + 2 * kPad, kH + 2 * kPad);
  // Head areas at the left, right, top and bottom edges of the photo.
  const struct {
    const char* side;
    TFloatRect head;
  } heads[] = {{"left", {0.0f, 0.3f, 0.22f, 0.52f}},
               {"right", {0.78f, 0.3f, 1.0f, 0.52f}},
               {"top", {0.38f, 0.0f, 0.6f, 0.2f}},
               {"bottom", {0.38f, 0.66f, 0.6f, 0.86f}}};

  TalbProject& prj = *env.Project;
  int drawn = 0;
  for (const auto& [wMm, hMm] : sizes)
    for (const QString& frameName : frameFiles)
      for (const auto& h : heads) {
        SCOPED_TRACE(testing::Message() << frameName.toStdString() << " at " << wMm << " x " << hMm << " mm, head at "
                                        << h.side);
        prj.FileList().Clear();
        for (int k = 0; k < 2; ++k) {
          auto p = std::make_unique<TalbPerson>(prj.FileName(), wMm, hMm, prj.Root() + "/");
          p->FileName = QStringLiteral("%1.jpg").arg(k);
          p->SetLevel(1);
          p->SetFileFrame(frameName, 0, 0.8);
          p->X = p->Y = 0;
          prj.FileList().Add(std::move(p));
        }
        // The first is framed by the program from its head; the second is
        // its padded twin, given the same crop by hand.
        TalbPerson& own = *prj.FileList().GetPhFile(0);
        TalbPerson& twin = *prj.FileList().GetPhFile(1);
        own.JPEGBuf = photo;
        own.SetHeadRect(h.head);
        TPageFrames frames(env.Frames, TPageFrameSize::Print);
        const TPersonJob job = PreparePerson(prj, 0, frames, 300);
        ASSERT_EQ(job.Status, TPersonStatus::Ok);
        const bool pastPhoto = job.CropLT.x() < 0 || job.CropLT.y() < 0 || job.CropRB.x() > kW || job.CropRB.y() > kH;
        twin.JPEGBuf = padded;
        twin.FrameLeftTop = job.CropLT + QPoint(kPad, kPad);
        twin.FrameRightBottom = job.CropRB + QPoint(kPad, kPad);
        const TPersonJob twinJob = PreparePerson(prj, 1, frames, 300);

        TPersonParams params;
        params.Dpi = 300;
        params.PageW = PageWidthPx(prj, 300);
        params.PageH = PageHeightPx(prj, 300);
        params.KeepParts = true;
        const TPersonPicture a = RenderPerson(job, params);
        const TPersonPicture b = RenderPerson(twinJob, params);
        ASSERT_EQ(a.Status, TPersonStatus::Ok);
        ASSERT_EQ(b.Status, TPersonStatus::Ok);
        ASSERT_EQ(a.Vignette.Width(), b.Vignette.Width());
        ASSERT_EQ(a.Vignette.Height(), b.Vignette.Height());
        int differing = 0, worst = 0;
        QPoint first(-1, -1);
        for (int y = 0; y < a.Vignette.Height(); ++y)
          for (int x = 0; x < a.Vignette.Width(); ++x) {
            const TColor32 p = a.Vignette.Pixel(x, y), q = b.Vignette.Pixel(x, y);
            if (p == q) continue;
            if (differing++ == 0) first = QPoint(x, y);
            for (int shift : {0, 8, 16, 24})
              worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
          }
        EXPECT_EQ(differing, 0) << "the first at " << first.x() << ", " << first.y() << ", up to " << worst
                                << " levels apart";
        if (pastPhoto) ++drawn;
      }
  // The heads at the edges gave crops reaching past the photo.
  EXPECT_GE(drawn, int(sizes.size() * frameFiles.size()));
}

}  // namespace
