#pragma once
// Small frames and templates for the tests, written with our own writers.

#include <QByteArray>
#include <QString>
#include <cstring>

#include "core/base/binstream.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"

namespace fixtures {

// A 40 x 50 frame: an opaque border with a half-transparent inner rim around a
// transparent window, a mask that cuts the corners fully and their edge by half.
// The corners grow with the frame so that they survive shrinking to previews.
inline TAlboFrame SmallFrame(int w = 40, int h = 50) {
  TAlboFrame f;
  f.Name = QStringLiteral("Рамка «Овал»");
  f.Info = QStringList{QStringLiteral("Первая строка"), QStringLiteral("second line")};
  f.Frame.SetSize(w, h);
  f.MaskBMP.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool border = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
      const bool rim = !border && (x < 6 || y < 6 || x >= w - 6 || y >= h - 6);
      const TColor32 c = border ? Color32(200, 160, 40) : rim ? Color32(250, 240, 200, 128) : Color32(10, 20, 30, 0);
      f.Frame.SetPixel(x, y, c);
      const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
      const int cut = std::max(3, w / 8);
      f.MaskBMP.SetValue(x, y, dx + dy < cut ? 255 : dx + dy < cut + 2 ? 128 : 0);
    }
  f.Icon.SetSize(8, 10);
  f.Icon.Clear(Color32(90, 120, 200));
  f.TextRect = {5, 40, 35, 48};
  f.FaceScale = 0.6;
  f.FaceShiftX = 0.1;
  f.FaceShiftY = -0.25;
  return f;
}

// A template with a teacher track, two pupil tracks and a one-for-all track.
inline TAlboMaket SmallMaket() {
  TAlboMaket m;
  m.Name = QStringLiteral("Класс: педагоги и ученики");
  m.Info = QStringList{QStringLiteral("Макет для проверки"), QString(), QStringLiteral("third")};
  auto track = [&](std::initializer_list<std::pair<double, double>> pts, uint8_t level, TCurveKind kind) {
    TPline p(2);
    for (auto [x, y] : pts) p.AddVertex({x, y});
    m.AddTrack(std::move(p));
    m.Track.back().SetLevel(level);
    m.Track.back().SetKind(kind);
  };
  track({{-0.8, 0.8}, {0.8, 0.8}}, 0, TCurveKind::ckSimple);
  track({{-0.8, 0.3}, {0.0, 0.2}, {0.8, 0.3}}, 1, TCurveKind::ckSimple);
  track({{-0.8, -0.3}, {0.8, -0.3}}, 1, TCurveKind::ckUser1);
  track({{-0.1, -0.7}, {0.1, -0.7}}, 1, TCurveKind::ckOneForAll);
  m.PaperOrientation = TPaperOrientation::poPortrait;
  m.PaperSize = 5;
  m.FrameSizes = {40, 50, 24, 30, 0, 0, 0, 0, 80, 100};
  m.FrameCounts = {3, 9, 0, 0, 0};
  m.FramesFileName = {QStringLiteral("teacher.alf"), QStringLiteral("pupil.alf"), QString(), QString(),
                      QStringLiteral("all.alf")};
  m.Icon_Small.SetSize(20, 20);
  m.Icon_Small.Clear(Color32(30, 60, 90));
  m.GroundBMP.SetSize(16, 24);
  m.GroundBMP.Clear(Color32(220, 230, 250));
  m.GroundRotate = 1;
  return m;
}

// Helpers to build corrupted copies of valid files.
inline void PutInt32(QByteArray& b, qsizetype pos, int32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
}
inline void PutInt64(QByteArray& b, qsizetype pos, int64_t v) {
  for (int i = 0; i < 8; ++i) b[pos + i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}
inline int32_t GetInt32(const QByteArray& b, qsizetype pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[pos + i]);
  return static_cast<int32_t>(v);
}

}  // namespace fixtures
