// Project files (.alw) come from disk and from other people: any bytes must
// give either a project or a clean refusal, never a crash, a hang or a huge
// allocation. A project that was read must also save, and what was saved must
// read back.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/document/project.h"
#include "fuzz/project_fuzz_env.h"

namespace {
const QTemporaryDir& Dir() { return FuzzProjectDir(); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString name = Dir().filePath(QStringLiteral("fuzz.alw"));
  const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  {  // the welcome panel's preview reader works on the file
    QFile f(name);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
  TBitmap32 preview;
  ReadProjectPreview(name, preview);

  TalbProject project(name);
  if (!project.OpenFromBytes(bytes, name)) return 0;
  project.DefineAutoCoords();
  project.PreView.Delete();  // keeps the re-encoding cheap; the preview reader was fuzzed above
  if (!project.Save()) std::abort();
  TalbProject again(name);
  if (!again.Open(name) || again.FileList().Count() != project.FileList().Count() ||
      again.GraphList().Count() != project.GraphList().Count() ||
      again.TextList().Count() != project.TextList().Count())
    std::abort();
  return 0;
}
