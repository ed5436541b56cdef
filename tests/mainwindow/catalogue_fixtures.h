#pragma once
// Data folders and small frame and template files for the catalogue and frame
// cache tests, written with the program's own writers.

#include <QDir>
#include <QFile>
#include <QString>

#include "core/base/paths.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "core/frames/frame_writer.h"
#include "core/frames/template_writer.h"
#include "core/settings/appconsts.h"
#include "tests/support/test_env.h"

namespace catfix {

// Common and user data folders with their Additions folders in a temporary
// place; the globals the catalogue reads are put back afterwards.
class TDataDirs {
 public:
  TDataDirs()
      : fOldCommon(CommonAppDir), fOldUser(UserAppDir), fOldDefault(DefaultFrameFile) {
    CommonAppDir = IncludeTrailingSlash(fDirs.Common());
    UserAppDir = IncludeTrailingSlash(fDirs.User());
    QDir().mkpath(CommonAdd());
    QDir().mkpath(UserAdd());
    QDir().mkpath(Outside());
    DefaultFrameFile = QStringLiteral("default.alf");
  }
  ~TDataDirs() {
    CommonAppDir = fOldCommon;
    UserAppDir = fOldUser;
    DefaultFrameFile = fOldDefault;
  }
  TDataDirs(const TDataDirs&) = delete;
  TDataDirs& operator=(const TDataDirs&) = delete;

  QString CommonAdd() const { return fDirs.Common() + QStringLiteral("/Additions"); }
  QString UserAdd() const { return fDirs.User() + QStringLiteral("/Additions"); }
  QString User() const { return fDirs.User(); }
  // A folder outside both data folders, where files to be added come from.
  QString Outside() const { return fDirs.Root() + QStringLiteral("/outside"); }

 private:
  albumora::test::TTempDataDirs fDirs;
  QString fOldCommon, fOldUser, fOldDefault;
};

// A w x h frame: an opaque border of `color` around a transparent window, a
// mask that cuts its corners, a caption rectangle and a face placement.
inline TAlboFrame MakeFrame(const QString& name, int w = 40, int h = 50, TColor32 color = Color32(200, 160, 40)) {
  TAlboFrame f;
  f.Name = name;
  f.Frame.SetSize(w, h);
  f.MaskBMP.SetSize(w, h);
  const int cut = std::max(3, w / 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool border = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
      f.Frame.SetPixel(x, y, border ? color : Color32(10, 20, 30, 0));
      const int dx = std::min(x, w - 1 - x), dy = std::min(y, h - 1 - y);
      f.MaskBMP.SetValue(x, y, dx + dy < cut ? 255 : 0);
    }
  f.Icon.SetSize(8, 10);
  f.Icon.Clear(Color32(90, 120, 200));
  f.TextRect = {4, 40, 24, 48};
  f.FaceScale = 0.6;
  f.FaceShiftX = 0.1;
  f.FaceShiftY = -0.25;
  return f;
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A frame file in the current form (version 4 stores previews, version 1 none).
inline QString WriteFrame(const QString& folder, const QString& file, const QString& name, int version = 4,
                          int w = 40, int h = 50) {
  const QString path = JoinPath(folder, file);
  WriteFrameFile(path, MakeFrame(name, w, h), version);
  return path;
}

inline QString WriteLegacyFrame(const QString& folder, const QString& file, const QString& name) {
  const QString path = JoinPath(folder, file);
  WriteBytes(path, LegacyFrameFileBytes(MakeFrame(name)));
  return path;
}

inline QString WriteMaket(const QString& folder, const QString& file, const QString& name) {
  TAlboMaket m;
  m.Name = name;
  TPline track(2);
  track.AddVertex({-0.8, 0.0});
  track.AddVertex({0.8, 0.0});
  m.AddTrack(std::move(track));
  m.Icon_Small.SetSize(MaketIconWidth, MaketIconHeight);
  m.Icon_Small.Clear(Color32(30, 60, 90));
  const QString path = JoinPath(folder, file);
  WriteMaketFile(path, m, 2);
  return path;
}

}  // namespace catfix
