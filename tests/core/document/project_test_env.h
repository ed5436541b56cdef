#pragma once
// The surroundings a project needs in the tests: private data folders with
// their Additions folders holding a default template and frame (written with
// our own writers), a message recorder, and small helpers to make photo files.

#include <QDir>
#include <QFile>
#include <QString>

#include "core/base/uiservices.h"
#include "core/document/project.h"
#include "core/frames/frame_writer.h"
#include "core/frames/template_writer.h"
#include "core/settings/appconsts.h"
#include "tests/core/document/project_file_builder.h"
#include "tests/core/frames/frame_fixtures.h"
#include "tests/support/test_env.h"

namespace albumora::test {

class TProjectEnv {
 public:
  TProjectEnv() : fOldCommon(CommonAppDir), fOldUser(UserAppDir), fOldFrame(DefaultFrameFile) {
    CommonAppDir = fDirs.Common() + "/";
    UserAppDir = fDirs.User() + "/";
    QDir().mkpath(CommonAdditions());
    QDir().mkpath(UserAdditions());
    QDir().mkpath(fDirs.Projects());
    DefaultFrameFile = QStringLiteral("default.alf");
    WriteMaket(CommonAdditions() + "default.alm", QStringLiteral("Макет по умолчанию"));
    WriteFrame(CommonAdditions() + "default.alf", 40, 50);
  }
  ~TProjectEnv() {
    CommonAppDir = fOldCommon;
    UserAppDir = fOldUser;
    DefaultFrameFile = fOldFrame;
  }
  TProjectEnv(const TProjectEnv&) = delete;
  TProjectEnv& operator=(const TProjectEnv&) = delete;

  QString CommonAdditions() const { return fDirs.Common() + "/Additions/"; }
  QString UserAdditions() const { return fDirs.User() + "/Additions/"; }
  QString Projects() const { return fDirs.Projects() + "/"; }
  QString Root() const { return fDirs.Root() + "/"; }
  TRecordingUiServices& Ui() { return *fUi; }

  static void WriteMaket(const QString& path, const QString& name) {
    TAlboMaket m = fixtures::SmallMaket();
    m.Name = name;
    WriteMaketFile(path, m, 2);
  }
  // A frame whose caption rectangle tells frames apart by their size.
  static void WriteFrame(const QString& path, int w, int h) { WriteFrameFile(path, fixtures::SmallFrame(w, h)); }

  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // A small JPEG photo file; returns its bytes.
  QByteArray WritePhoto(const QString& path, int w = 40, int h = 50, int seed = 0) {
    const QByteArray jpeg = TinyJpeg(w, h, seed);
    WriteBytes(path, jpeg);
    return jpeg;
  }

 private:
  TTempDataDirs fDirs;
  QString fOldCommon, fOldUser, fOldFrame;
  TScopedUiRecorder fUi;
};

}  // namespace albumora::test
