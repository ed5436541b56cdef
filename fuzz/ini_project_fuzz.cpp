// Old ini projects: ini text (Windows-1251 or UTF-8) naming photos and pictures
// in the picture folder beside the project. Any text must give a project or a
// clean refusal; a project read must save as a binary project that reads back.
// The picture folder holds a small photo ("a.jpg") and picture ("b.png") that
// the corpus files name.
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/document/project.h"
#include "core/document/project_file.h"
#include "core/image/image_file.h"
#include "fuzz/project_fuzz_env.h"

namespace {
const QTemporaryDir& Dir() {
  return FuzzProjectDir([](const QTemporaryDir& dir) {
    QDir().mkpath(dir.filePath(QStringLiteral("old")));
    TBitmap32 photo(16, 20), picture(6, 4);
    photo.Clear(Color32(180, 140, 120));
    picture.Clear(Color32(10, 20, 30, 128));
    SaveImageFile(dir.filePath(QStringLiteral("old/a.jpg")), photo);
    SaveImageFile(dir.filePath(QStringLiteral("old/b.png")), picture);
  });
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  if (HasProjectMagic(bytes)) return 0;  // the binary reader has a target of its own
  const QString name = Dir().filePath(QStringLiteral("old.prj"));
  TalbProject project(name);
  if (!project.OpenFromBytes(bytes, name)) return 0;
  const QString saved = Dir().filePath(QStringLiteral("saved.alw"));
  if (!project.SaveAs(saved)) std::abort();
  TalbProject again(saved);
  if (!again.Open(saved) || again.FileList().Count() != project.FileList().Count()) std::abort();
  return 0;
}
