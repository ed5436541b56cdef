#pragma once
// Class projects for the benchmarks: persons added as an import adds them.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "bench/bench_photos.h"
#include "core/base/parallel.h"
#include "core/document/project.h"
#include "core/image/jpeg_codec.h"

// Appends a person with the photo `jpeg`, numbered and named after its place
// in the list ("00000007.jpg"), at `level` (0 teachers, 1 pupils), with the
// usual 25 x 31.25 mm frame; the caller sets the rest.
inline TalbPerson& AddBenchPerson(TalbProject& project, const QByteArray& jpeg, int level) {
  const int number = project.FileList().Count();
  auto person = std::make_unique<TalbPerson>(project.FileName(), 25.0, 31.25, project.FileList().Root());
  person->JPEGBuf = jpeg;
  person->FileName = QStringLiteral("%1.jpg").arg(number, 8, 10, QLatin1Char('0'));
  person->Number = number;
  person->SetLevel(level);
  TalbPerson& added = *person;
  project.FileList().Add(std::move(person));
  return added;
}

// The class project of the open and save benchmarks: 30 persons (3 teachers)
// with 12-megapixel photos, four distinct ones taking turns, head areas and
// crops set, written to `path`. Returns the distinct photos.
inline constexpr int kClassPersons = 30;
inline std::vector<QByteArray> WriteClassProject(const QString& path) {
  constexpr int kPhotoW = 4000, kPhotoH = 3000, kDistinctPhotos = 4;
  std::vector<QByteArray> photos;
  for (int i = 0; i < kDistinctPhotos; ++i) photos.push_back(PhotoLikeJpeg(kPhotoW, kPhotoH, i));
  TalbProject p(path);
  for (int i = 0; i < kClassPersons; ++i) {
    TalbPerson& person = AddBenchPerson(p, photos[static_cast<size_t>(i % kDistinctPhotos)], i < 3 ? 0 : 1);
    person.SetHeadRect({0.35f, 0.2f, 0.65f, 0.6f});
    person.Scribe = QStringList{QStringLiteral("Ученик %1").arg(i)};
    person.FrameLeftTop = QPoint(1200, 300);
    person.FrameRightBottom = QPoint(2800, 2300);
    person.ReloadIcons();
  }
  p.PreView.SetSize(300, 212);
  p.PreView.Clear(Color32(240, 240, 240));
  p.Save();
  return photos;
}

// The floor of an open: the file read whole and each photo decoded at an
// eighth of its size, as its icons need, one photo at a time on every core.
inline void OpenFloor(const QString& path, int persons) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return;
  const QByteArray bytes = f.readAll();
  std::vector<std::pair<qsizetype, qsizetype>> photos;
  for (qsizetype at = bytes.indexOf("\xFF\xD8\xFF", 0); at >= 0 && int(photos.size()) <= persons;) {
    const qsizetype n = qFromLittleEndian<int64_t>(bytes.constData() + at - 8);
    photos.emplace_back(at, n);
    at = bytes.indexOf("\xFF\xD8\xFF", at + n);
  }
  ParallelFor(int(photos.size()), 1, [&](int b, int e) {
    for (int i = b; i < e; ++i) {
      TBitmap32 eighth;
      DecodeJPEGStream(eighth, QByteArray::fromRawData(bytes.constData() + photos[size_t(i)].first,
                                                       photos[size_t(i)].second),
                       kJPEGMaxScaleIndex);
      benchmark::DoNotOptimize(eighth.Bits());
    }
  });
}

// Memory of this process in bytes from /proc/self/status ("VmRSS", "VmHWM").
inline int64_t StatusBytes(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key)) return line.mid(int(std::strlen(key)) + 1).trimmed().split(' ').front().toLongLong() * 1024;
  return 0;
}

// The peak of this process is reset to what it holds now (Linux).
inline void ResetPeakMemory() {
  QFile clear(QStringLiteral("/proc/self/clear_refs"));
  if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}
