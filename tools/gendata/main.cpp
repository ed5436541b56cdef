// gendata: makes the frames and templates the program ships in its common data
// folder ("Additions"), with our own frame and template writers.
//
//   gendata OUTDIR                 the default set into OUTDIR
//   gendata --previews DIR [--portrait FILE]
//                                  PNG pictures of every frame (bare and over a
//                                  portrait) and of every template page, to look at
//   gendata --seeds DIR            small seed files for the fuzz targets into
//                                  DIR/frame and DIR/template

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "artwork.h"
#include "core/base/atomicfile.h"
#include "core/frames/albo_maket.h"
#include "core/frames/frame_draw.h"
#include "core/frames/frame_writer.h"
#include "core/frames/template_writer.h"
#include "core/image/jpeg_codec.h"
#include "core/settings/appconsts.h"

using namespace gendata;

namespace {

// ---- Templates ----

// Positions in millimetres on the page as the user sees it (x right, y down),
// turned into the normalised knots of a track.
struct TPage {
  double w, h;
  std::pair<double, double> N(double x, double y) const { return {2 * x / w - 1, 1 - 2 * y / h}; }
};

void AddTrack(TAlboMaket& m, const TPage& page, std::initializer_list<std::pair<double, double>> mm, uint8_t level,
              TCurveKind kind = TCurveKind::ckSimple) {
  TPline knots(2);
  for (auto [x, y] : mm) {
    const auto [nx, ny] = page.N(x, y);
    knots.AddVertex({nx, ny});
  }
  m.AddTrack(std::move(knots));
  m.Track.back().SetLevel(level);
  m.Track.back().SetKind(kind);
}

struct TTemplateDesign {
  QString fileName;
  TAlboMaket maket;
};

TAlboMaket NewMaket(const QString& name, const QStringList& info, int paper, TPaperOrientation o) {
  TAlboMaket m;
  m.Name = name;
  m.Info = info;
  m.PaperSize = paper;
  m.PaperOrientation = o;
  m.FramesFileName = {QStringLiteral("teacher_laurel.alf"), QStringLiteral("default.alf"), QString(), QString(),
                      QStringLiteral("one_for_all.alf")};
  return m;
}

// Ground pictures at 5 pixels per millimetre (4 for A3).
TBitmap32 Ground(TBackground kind, const TPage& page, double pxPerMm) {
  return MakeBackground(kind, static_cast<int>(page.w * pxPerMm), static_cast<int>(page.h * pxPerMm));
}

// A new project takes the first template by file name, on its own A4 landscape
// paper: the names sort so that the A4 landscape class comes first.
std::vector<TTemplateDesign> MakeTemplates() {
  std::vector<TTemplateDesign> out;
  {
    // A4 portrait: a row of five teachers above four rows of five pupils; a
    // class of 30 puts seven to a row, still apart.
    TAlboMaket m = NewMaket(QStringLiteral("Класс: педагоги и ученики"),
                            {QStringLiteral("Лист A4: ряд педагогов над четырьмя рядами учеников.")}, 5,
                            TPaperOrientation::poPortrait);
    const TPage page{210, 297};
    AddTrack(m, page, {{25, 50}, {185, 50}}, 0);
    for (double y : {110.0, 157.0, 204.0, 251.0}) AddTrack(m, page, {{20, y}, {190, y}}, 1);
    m.FrameSizes = {34, 42.5, 28, 35, 0, 0, 0, 0, 70, 87.5};
    m.FrameCounts = {5, 20, 0, 0, 0};
    m.GroundBMP = Ground(TBackground::SkyWaves, page, 5);
    out.push_back({QStringLiteral("default.alm"), std::move(m)});
  }
  {
    // A4 landscape: teachers on a gentle arch, pupils on three smiling arcs.
    TAlboMaket m = NewMaket(QStringLiteral("Класс полукругом"),
                            {QStringLiteral("Лист A4, альбомный: педагоги и три дуги учеников.")}, 5,
                            TPaperOrientation::poLandScape);
    const TPage page{297, 210};
    AddTrack(m, page, {{78, 36}, {148.5, 30}, {219, 36}}, 0);
    for (double y : {78.0, 122.0, 166.0}) AddTrack(m, page, {{28, y}, {148.5, y + 12}, {269, y}}, 1);
    m.FrameSizes = {28, 35, 26, 32.5, 0, 0, 0, 0, 70, 87.5};
    m.FrameCounts = {4, 21, 0, 0, 0};
    m.GroundBMP = Ground(TBackground::WarmArcs, page, 5);
    out.push_back({QStringLiteral("class_arc.alm"), std::move(m)});
  }
  {
    // A4 portrait: the one-for-all vignette in the middle, pupils around it:
    // a row above, two short columns on either side and a row below. A class
    // of 30 (two teachers, 8 + 4 x 3 + 7 pupils and one in the middle) keeps
    // its vignettes apart: 27.5 mm high frames stand 35 mm apart in a column.
    TAlboMaket m = NewMaket(QStringLiteral("Один за всех"),
                            {QStringLiteral("Лист A4: общая виньетка в центре, ученики вокруг нее.")}, 5,
                            TPaperOrientation::poPortrait);
    const TPage page{210, 297};
    AddTrack(m, page, {{45, 40}, {165, 40}}, 0);
    AddTrack(m, page, {{22, 88}, {188, 88}}, 1);
    for (double x : {22.0, 49.0, 161.0, 188.0}) AddTrack(m, page, {{x, 140}, {x, 210}}, 1);
    AddTrack(m, page, {{31, 262}, {179, 262}}, 1);
    AddTrack(m, page, {{100, 175}, {110, 175}}, 1, TCurveKind::ckOneForAll);
    m.FrameSizes = {30, 37.5, 22, 27.5, 0, 0, 0, 0, 70, 87.5};
    m.FrameCounts = {2, 28, 0, 0, 0};
    m.GroundBMP = Ground(TBackground::Sunburst, page, 5);
    out.push_back({QStringLiteral("one_for_all.alm"), std::move(m)});
  }
  {
    // A3 portrait: six teachers and five rows of six pupils.
    TAlboMaket m = NewMaket(QStringLiteral("Большой класс (A3)"),
                            {QStringLiteral("Лист A3: шесть педагогов и пять рядов по шесть учеников.")}, 7,
                            TPaperOrientation::poPortrait);
    const TPage page{297, 420};
    AddTrack(m, page, {{36, 62}, {261, 62}}, 0);
    for (double y : {132.0, 190.0, 248.0, 306.0, 364.0}) AddTrack(m, page, {{36, y}, {261, y}}, 1);
    m.FrameSizes = {36, 45, 32, 40, 0, 0, 0, 0, 80, 100};
    m.FrameCounts = {6, 30, 0, 0, 0};
    m.GroundBMP = Ground(TBackground::Starry, page, 4);
    out.push_back({QStringLiteral("large_class_a3.alm"), std::move(m)});
  }
  return out;
}

// The page preview's size for a template: 800 pixels on the long side.
QSize PreviewSize(const TAlboMaket& m, int longSide) {
  const TPaperSize p = PaperSizes[m.PaperSize];
  const double w = m.PaperOrientation == TPaperOrientation::poPortrait ? p.Width : p.Height;
  const double h = m.PaperOrientation == TPaperOrientation::poPortrait ? p.Height : p.Width;
  return w >= h ? QSize(longSide, static_cast<int>(longSide * h / w)) : QSize(static_cast<int>(longSide * w / h), longSide);
}

// Gives the template the thumbnail the catalogue shows: its page with sample people.
void MakeThumbnail(TAlboMaket& m) {
  const QSize size = PreviewSize(m, 500);
  TBitmap32 page(size.width(), size.height());
  page.Clear(0xFFFFFFFF);
  std::vector<TBitmap32> teachers, pupils;
  for (int i = 0; i < 3; ++i) teachers.push_back(MakeSilhouette(64, 80, true, i));
  for (int i = 0; i < 4; ++i) pupils.push_back(MakeSilhouette(64, 80, false, i));
  m.MakeIconWithPeople(m.FrameSizes, m.FrameCounts, page, teachers, pupils, false, true);
}

// ---- Output ----

bool Save(const QString& path, const QByteArray& bytes) {
  QString error;
  if (!SaveFileAtomic(path, bytes, &error)) {
    std::fprintf(stderr, "gendata: cannot write %s: %s\n", qPrintable(path), qPrintable(error));
    return false;
  }
  return true;
}

bool SavePng(const QString& path, const TBitmap32& b) {
  if (!b.ToQImage().save(path, "PNG")) {
    std::fprintf(stderr, "gendata: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

int WriteDefaultSet(const QString& dir) {
  if (!QDir().mkpath(dir)) {
    std::fprintf(stderr, "gendata: cannot make %s\n", qPrintable(dir));
    return 1;
  }
  bool ok = true;
  for (const TFrameDesign& d : MakeDefaultFrames()) ok &= Save(QDir(dir).filePath(d.fileName), FrameFileBytes(d.frame));
  for (TTemplateDesign& t : MakeTemplates()) {
    MakeThumbnail(t.maket);
    ok &= Save(QDir(dir).filePath(t.fileName), MaketFileBytes(t.maket, 2));
  }
  return ok ? 0 : 1;
}

// A 4:5 portrait cut from a photo (top, a little left of the middle, where a
// frontal portrait has its face), or a drawn one.
TBitmap32 SamplePortrait(const QString& file) {
  QImage img;
  if (!file.isEmpty() && img.load(file)) {
    const int cw = static_cast<int>(img.width() * 0.6);
    const int ch = std::min(img.height(), static_cast<int>(cw * 1.25));
    const int x = std::clamp(static_cast<int>(img.width() * 0.44) - cw / 2, 0, img.width() - cw);
    return TBitmap32::FromQImage(img.copy(x, 0, cw, ch).convertToFormat(QImage::Format_ARGB32));
  }
  return MakeSilhouette(400, 500, false, 0);
}

// The portrait set into a frame and cut by its mask, as a vignette looks on the page.
TBitmap32 Vignette(const TAlboFrame& f, const TBitmap32& portrait) {
  TBitmap32 v(f.Frame.Width(), f.Frame.Height());
  StretchDrawAs(v, v.BoundsRect(), portrait, TResamplerKind::rkLinear, TDrawMode::dmOpaque);
  TBitmap32 frame = f.Frame;
  frame.DrawMode = TDrawMode::dmBlend;
  v.Draw(0, 0, frame);
  v.SetAlpha(255);
  ApplyMaskToAlpha(v, f.MaskBMP);
  return v;
}

// A light checkerboard under a picture with alpha, to show its transparency.
TBitmap32 OnChecker(const TBitmap32& b) {
  TBitmap32 out(b.Width(), b.Height());
  for (int y = 0; y < out.Height(); ++y)
    for (int x = 0; x < out.Width(); ++x) out.SetPixel(x, y, ((x / 24 + y / 24) % 2) ? 0xFFD8D8D8 : 0xFFF4F4F4);
  TBitmap32 top = b;
  top.DrawMode = TDrawMode::dmBlend;
  out.Draw(0, 0, top);
  return out;
}

int WritePreviews(const QString& dir, const QString& portraitFile) {
  if (!QDir().mkpath(dir)) return 1;
  const TBitmap32 portrait = SamplePortrait(portraitFile);
  bool ok = true;
  std::vector<TFrameDesign> frames = MakeDefaultFrames();
  for (TFrameDesign& d : frames) {
    // Read back through the program's own reader, as the program will see it.
    TAlboFrame f;
    if (!f.ReadFromBytes(FrameFileBytes(d.frame), d.fileName)) {
      std::fprintf(stderr, "gendata: %s does not read back: %s\n", qPrintable(d.fileName), qPrintable(f.LastError));
      return 1;
    }
    const QString base = QDir(dir).filePath(QFileInfo(d.fileName).completeBaseName());
    ok &= SavePng(base + "_frame.png", OnChecker(f.Frame));
    ok &= SavePng(base + "_vignette.png", OnChecker(Vignette(f, portrait)));
    TBitmap32 sample = portrait;
    f.MakeIcons(sample);
    ok &= SavePng(base + "_iconlarge.png", f.IconLarge);
  }
  auto frameNamed = [&](const QString& name) -> const TAlboFrame& {
    for (const TFrameDesign& d : frames)
      if (d.fileName == name) return d.frame;
    return frames.front().frame;
  };
  for (TTemplateDesign& t : MakeTemplates()) {
    MakeThumbnail(t.maket);
    TAlboMaket m;
    if (!m.ReadFromBytes(MaketFileBytes(t.maket, 2), t.fileName)) {
      std::fprintf(stderr, "gendata: %s does not read back: %s\n", qPrintable(t.fileName), qPrintable(m.LastError));
      return 1;
    }
    const QSize size = PreviewSize(m, 900);
    TBitmap32 page(size.width(), size.height());
    page.Clear(0xFFFFFFFF);
    TBitmap32 teacher = Vignette(frameNamed(m.FramesFileName[0]), portrait);
    TBitmap32 pupil = Vignette(frameNamed(m.FramesFileName[1]), portrait);
    TBitmap32 all = Vignette(frameNamed(m.FramesFileName[4]), portrait);
    const QString base = QDir(dir).filePath(QFileInfo(t.fileName).completeBaseName());
    ok &= SavePng(base + "_thumbnail.png", m.Icon_Small);
    m.MakeIconWithPeople(m.FrameSizes, m.FrameCounts, page, teacher, pupil, all, false, true);
    ok &= SavePng(base + "_page.png", page);
  }
  return ok ? 0 : 1;
}

// ---- Fuzz seeds: small files of every form and version ----

int WriteSeeds(const QString& dir) {
  const QString frameDir = QDir(dir).filePath("frame"), templateDir = QDir(dir).filePath("template");
  if (!QDir().mkpath(frameDir) || !QDir().mkpath(templateDir)) return 1;
  TAlboFrame f;
  f.Name = QStringLiteral("Семя");
  f.Info = {QStringLiteral("seed")};
  f.Frame.SetSize(12, 15);
  f.MaskBMP.SetSize(12, 15);
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool border = x < 2 || y < 2 || x >= 10 || y >= 13;
      f.Frame.SetPixel(x, y, border ? 0xFFC8A040 : 0x00000000);
      f.MaskBMP.SetValue(x, y, (x == 0 || x == 11) && (y == 0 || y == 14) ? 255 : 0);
    }
  f.Icon.SetSize(4, 5);
  f.Icon.Clear(0xFF8090A0);
  f.TextRect = {2, 11, 10, 13};
  f.FaceScale = 0.4;
  f.FaceShiftY = -0.1;
  bool ok = true;
  for (int v = kFrameVersionMin; v <= kFrameVersionMax; ++v)
    ok &= Save(QDir(frameDir).filePath(QStringLiteral("v%1.alf").arg(v)), FrameFileBytes(f, v));
  ok &= Save(QDir(frameDir).filePath("legacy.alf"), LegacyFrameFileBytes(f));

  TAlboMaket m;
  m.Name = QStringLiteral("Семя");
  m.Info = {QStringLiteral("seed")};
  const TPage page{210, 297};
  AddTrack(m, page, {{30, 40}, {180, 40}}, 0);
  AddTrack(m, page, {{30, 120}, {105, 140}, {180, 120}}, 1);
  AddTrack(m, page, {{100, 220}, {110, 220}}, 1, TCurveKind::ckOneForAll);
  m.PaperSize = 5;
  m.PaperOrientation = TPaperOrientation::poPortrait;
  m.FrameCounts = {3, 6, 0, 0, 0};
  m.FramesFileName[1] = QStringLiteral("default.alf");
  m.Icon_Small.SetSize(6, 6);
  m.Icon_Small.Clear(0xFFC0C0C0);
  m.GroundBMP.SetSize(8, 11);
  m.GroundBMP.Clear(0xFFE0F0FF);
  for (int v = 0; v <= kMaketVersionMax; ++v)
    ok &= Save(QDir(templateDir).filePath(QStringLiteral("v%1.alm").arg(v)), MaketFileBytes(m, v));
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: gendata OUTDIR\n"
               "       gendata --previews DIR [--portrait FILE]\n"
               "       gendata --seeds DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Text and painting need a GUI application, never a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() == 1 && !args[0].startsWith("--")) return WriteDefaultSet(args[0]);
  if (args.size() >= 2 && args[0] == "--previews") {
    QString portrait;
    if (args.size() == 4 && args[2] == "--portrait") portrait = args[3];
    else if (args.size() != 2) return Usage();
    return WritePreviews(args[1], portrait);
  }
  if (args.size() == 2 && args[0] == "--seeds") return WriteSeeds(args[1]);
  return Usage();
}
