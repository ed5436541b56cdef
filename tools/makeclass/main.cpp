// makeclass PORTRAIT OUTDIR [COUNT [MEGAPIXELS [PROJECT.alw]]]
// Writes COUNT portraits (teachers first: one in ten) made from PORTRAIT,
// each scaled to about MEGAPIXELS and tinted differently, into OUTDIR; with a
// project name, also a project holding them with their names as captions,
// each in the default frame of its level with a crop around the face.
// The program's data folders are those the program run from this build uses
// (or their ALBUMORA_* overrides).
#include <QDir>
#include <QGuiApplication>
#include <cmath>
#include <cstdio>

#include "core/document/project.h"
#include "core/image/image_file.h"
#include "core/pixel/resample.h"
#include "core/settings/appconsts.h"

namespace {
const char* const kNames[] = {"Анна Петрова",   "Борис Иванов",   "Вера Смирнова", "Глеб Кузнецов", "Дарья Попова",
                              "Егор Васильев",  "Жанна Соколова", "Захар Михайлов", "Ирина Новикова", "Кирилл Фёдоров",
                              "Лиза Морозова",  "Максим Волков",  "Нина Алексеева", "Олег Лебедев",  "Полина Семёнова"};
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: makeclass PORTRAIT OUTDIR [COUNT [MEGAPIXELS [PROJECT.alw]]]\n");
    return 2;
  }
  const QString portrait = QString::fromLocal8Bit(argv[1]);
  const QString out = QString::fromLocal8Bit(argv[2]);
  const int count = argc > 3 ? std::atoi(argv[3]) : 30;
  const double megapixels = argc > 4 ? std::atof(argv[4]) : 12.0;
  const QString project = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
  TBitmap32 src;
  if (!LoadImageFile(portrait, src) || src.Empty()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  QDir().mkpath(out);
  const double k = std::sqrt(megapixels * 1e6 / (double(src.Width()) * src.Height()));
  const int w = std::max(1, int(src.Width() * k)), h = std::max(1, int(src.Height() * k * 1.25));
  QStringList files;
  for (int i = 0; i < count; ++i) {
    // A portrait frame (taller than wide) with the face in its upper part.
    TBitmap32 b(w, h);
    b.Clear(0xFF808890);
    StretchDraw(b, QRect(0, 0, w, int(src.Height() * k)), src, src.BoundsRect(), TResamplerKind::rkLinear);
    const int tint = (i * 37) % 60 - 30;
    for (int y = 0; y < h; ++y) {
      TColor32* row = b.ScanLine(y);
      for (int x = 0; x < w; ++x) {
        const int r = std::clamp(int((row[x] >> 16) & 255) + tint, 0, 255);
        const int bl = std::clamp(int(row[x] & 255) - tint, 0, 255);
        row[x] = (row[x] & 0xFF00FF00u) | (uint32_t(r) << 16) | uint32_t(bl);
      }
    }
    const QString name = QString::fromUtf8(kNames[i % std::size(kNames)]) +
                         (i >= int(std::size(kNames)) ? QStringLiteral(" %1").arg(i / int(std::size(kNames)) + 1) : QString());
    const QString file = out + u'/' + name + QStringLiteral(".jpg");
    if (!SaveImageFile(file, b, 300)) {
      std::fprintf(stderr, "cannot write %s\n", file.toLocal8Bit().constData());
      return 1;
    }
    files << file;
    std::printf("%s\n", file.toLocal8Bit().constData());
  }
  if (project.isEmpty()) return 0;
  if (!InitAppConsts(nullptr, QStringLiteral(ALBUMORA_BUILD_DATA_DIR))) return 1;
  TalbProject p(project);
  p.SetName(QStringLiteral("Выпуск"));
  // The shipped template and frame, as a new project in the program gets them.
  p.SetFileMaket(QStringLiteral("default.alm"));
  p.SetDefFileFrame0(QStringLiteral("default.alf"));
  p.SetDefFileFrame1(QStringLiteral("default.alf"));
  p.SetDefFileFrame_O2A(QStringLiteral("default.alf"));
  for (int i = 0; i < files.size(); ++i) {
    const int index = p.AddPhoto(files[i], i % 10 == 0 ? 0 : 1);
    if (index < 0) continue;
    TalbPerson* person = p.FileList().GetPhFile(index);
    person->Scribe = QStringList{QFileInfo(files[i]).completeBaseName()};
    // As the photo import leaves a new person: on its level's default frame;
    // then a crop around the face (the upper part of the portrait), as the
    // framing tab gives it, so that the page can be drawn at once.
    const TAlboFrame& def = person->Level() == 0 ? p.DefFrame0() : p.DefFrame1();
    person->isDefFileFrame = true;
    person->SetFileFrame(person->Level() == 0 ? p.DefFileFrame0() : p.DefFileFrame1(), def.TextCenterX,
                         def.TextCenterY);
    const int cw = int(w * 0.7), ch = int(cw / 0.8);
    person->FrameLeftTop = QPoint((w - cw) / 2, int(h * 0.04));
    person->FrameRightBottom = QPoint((w - cw) / 2 + cw, int(h * 0.04) + ch);
  }
  const bool ok = p.Save();
  FinalizeAppConsts();
  return ok ? 0 : 1;
}
