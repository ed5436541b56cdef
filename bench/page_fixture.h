#pragma once
// The class page the page benchmarks draw: 4 teachers and 26 pupils with
// 12-megapixel photos (3000 x 4000, JPEG quality 100), one pupil in a large
// one-for-all frame, two-line captions with shadow and glow, two graphic
// layers (one turned), two text layers and a stretched background photo.
// Frames come from frame files through the program's frame cache and
// catalogue (TCacheFrames), as the main window serves them.

#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "bench/bench_photos.h"
#include "core/document/project.h"
#include "core/frames/frame_writer.h"
#include "core/image/jpeg_codec.h"
#include "core/pixel/pixel_parallel.h"
#include "core/settings/appconsts.h"
#include "mainwindow/catalogue.h"
#include "mainwindow/frame_cache.h"
#include "mainwindow/page_frames.h"

namespace pagebench {

constexpr int kTeachers = 4;
constexpr int kPersons = 30;

// A 1000 x 1250 frame: an ornament band around an oval window, the mask
// cutting rounded corners.
inline TAlboFrame BenchFrame(TColor32 colour, double faceScale, double faceShiftY) {
  const int w = 1000, h = 1250;
  TAlboFrame f;
  f.Name = QStringLiteral("bench");
  f.Frame.SetSize(w, h);
  f.MaskBMP.SetSize(w, h);
  const double cx = w / 2.0, cy = h / 2.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = (x - cx) / (w * 0.42), dy = (y - cy) / (h * 0.42);
      const bool window = dx * dx + dy * dy < 1.0;
      f.Frame.SetPixel(x, y, window ? 0 : (colour & 0x00FFFFFF) | (TColor32(200 + (x + y) % 56) << 24));
      const double ex = std::max(0.0, std::abs(x - cx) - w * 0.4), ey = std::max(0.0, std::abs(y - cy) - h * 0.42);
      f.MaskBMP.SetValue(x, y, ex * ex + ey * ey > 2500 ? 255 : 0);
    }
  f.TextRect = {150, 1050, 850, 1200};
  f.FaceScale = faceScale;
  f.FaceShiftY = faceShiftY;
  return f;
}

struct TPageFixture {
  QTemporaryDir dir;
  std::unique_ptr<TalbProject> project;
  TFrameCatalogue catalogue;
  TFrameCache cache{&catalogue};
  TCacheFrames frames{cache, &catalogue};

  TPageFixture() {
    CommonAppDir = dir.filePath(QStringLiteral("common")) + "/";
    UserAppDir = dir.filePath(QStringLiteral("user")) + "/";
    QDir().mkpath(CommonAppDir + AdditionsFolderName);
    QDir().mkpath(UserAppDir + AdditionsFolderName);
    const QString additions = CommonAppDir + AdditionsFolderName;
    WriteFrameFile(additions + "teacher.alf", BenchFrame(Color32(212, 175, 55), 0.5, 0));
    WriteFrameFile(additions + "pupil.alf", BenchFrame(Color32(180, 180, 200), 0.5, 0));
    WriteFrameFile(additions + "all.alf", BenchFrame(Color32(120, 30, 40), 0.4, -0.05));
    catalogue.LoadShablons();
    DefaultFrameFile = QStringLiteral("pupil.alf");

    project = std::make_unique<TalbProject>(dir.filePath(QStringLiteral("class.alw")));
    TalbProject& p = *project;
    p.SetPaperSize(210, 297);
    p.SetDefFileFrame_O2A(QStringLiteral("all.alf"));
    p.SetFrameSize_O2A(60, 75);

    // Four photos, each person's own copy of the bytes (as read from a file).
    QByteArray photos[4];
    for (int i = 0; i < 4; ++i) photos[i] = PhotoLikeJpeg(3000, 4000, i);
    TEFont font = DefaultEFont;
    font.Size = 3.5;
    font.Shadow = true;
    font.ShadDist = 3;
    font.ShadBlur = true;
    font.Glow = true;
    font.GlowDist = 3;
    for (int i = 0; i < kPersons; ++i) {
      auto person = std::make_unique<TalbPerson>(p.FileName(), 25.0, 31.25, p.FileList().Root());
      person->JPEGBuf = QByteArray(photos[i % 4].constData(), photos[i % 4].size());
      person->FileName = QStringLiteral("%1.jpg").arg(i, 8, 10, QLatin1Char('0'));
      person->Number = i;
      person->SetLevel(i < kTeachers ? 0 : 1);
      person->FrameLeftTop = QPoint(500, 700);
      person->FrameRightBottom = QPoint(2500, 3200);
      person->SetFileFrame(i < kTeachers ? QStringLiteral("teacher.alf") : QStringLiteral("pupil.alf"), 0, 0.8);
      person->Scribe = QStringList{QStringLiteral("Иванова Мария"), QStringLiteral("Сергеевна %1").arg(i)};
      person->EFont = font;
      person->X = -0.8 + 0.4 * (i % 5);
      person->Y = 0.8 - 0.32 * (i / 5);
      p.FileList().Add(std::move(person));
    }
    p.O2A_Index = kTeachers + 11;
    p.O2A_EFont = font;
    p.O2A_EFont.Size = 6;
    p.O2A_Angle = 8;
    p.O2A_Transparent = 255;

    // Two graphics (one turned), two texts (one turned, with glow).
    for (int k = 0; k < 2; ++k) {
      auto g = std::make_unique<TalbImage>();
      TBitmap32 picture;
      DecodeJPEGStream(picture, PhotoLikeJpeg(k == 0 ? 2000 : 800, k == 0 ? 1500 : 800, 5 + k));
      g->OrigBMP = std::move(picture);
      g->FileName = QStringLiteral("graphic%1.jpg").arg(k);
      g->SetSize(k == 0 ? 0.8 : 0.3, k == 0 ? 0.4 : 0.2);
      g->X = k == 0 ? 0.1 : -0.6;
      g->Y = k == 0 ? -0.5 : 0.9;
      g->SetAngle(k == 0 ? 15 : 0);
      g->Transparent = 220;
      p.GraphList().Add(std::move(g));
    }
    TEFont title = font;
    title.Size = 9;
    p.TextList().AddText(QStringList{QStringLiteral("Выпуск 2024")}, title, p.DPI());
    p.TextList().AddText(QStringList{QStringLiteral("Школа № 12"), QStringLiteral("11 «Б» класс")}, font, p.DPI());
    p.TextList().GetPhText(0)->X = 0;
    p.TextList().GetPhText(0)->Y = 0.93;
    p.TextList().GetPhText(1)->X = 0.7;
    p.TextList().GetPhText(1)->Y = -0.9;
    p.TextList().GetPhText(1)->SetAngle(-12);

    TBitmap32 ground;
    DecodeJPEGStream(ground, PhotoLikeJpeg(3000, 4000, 9));
    p.SetGround(ground, 0);
    p.GroundDrawStyle = 2;
    p.SetChanged(false);
  }

  // Fresh photo bytes for every person: no reduced decode kept, as after
  // opening the project.
  void ColdPhotos() {
    for (int i = 0; i < kPersons; ++i) project->FileList().GetPhFile(i)->JPEGBuf.detach();
  }
};

inline TPageFixture& Fixture() {
  static TPageFixture f;
  return f;
}

// CPU time of the whole process (every thread), in seconds: the work done,
// whatever other programs take of the machine meanwhile.
inline double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Arg 1: all cores; 0: one core (persons one after another, every pixel
// loop on the calling thread).
class TCores {
 public:
  explicit TCores(bool all) : fOld(PixelWorkSplit()) {
    if (!all) SetPixelWorkSplit(1);
  }
  ~TCores() { SetPixelWorkSplit(fOld); }

 private:
  int fOld;
};

}  // namespace pagebench
