// Opening an old ini project of 400 and of 4,000 persons, each a section of
// 16 keys: the open grows with the file, not with its square. Peer: reading
// the bytes of the larger file. Beside them, a file of the largest size an
// ini project may have, made of 1.6 million tiny sections or keys: it is
// refused after one pass over its text. Peer: reading its bytes.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include "core/base/file_read.h"
#include "core/base/inifile.h"
#include "core/base/uiservices.h"
#include "core/document/project.h"

namespace {

// The project's ini text: its page, template and `persons` sections of 16
// keys, their photos named but not there.
QByteArray IniProject(int persons) {
  QByteArray text =
      "[Project]\r\nName=Bench\r\nFileMaket=default.alm\r\n[Paper]\r\nDPI=150\r\nSize=7\r\n"
      "[Files]\r\nFilesCount=" +
      QByteArray::number(persons) + "\r\nFrameWidth=25\r\nFrameHeight=35\r\n";
  for (int i = 0; i < persons; ++i) {
    const QByteArray n = QByteArray::number(i);
    text += "[File" + n + "]\r\nFileName=photo" + n + ".jpg\r\nX=0,25\r\nY=-0.5\r\nAutoX=0.25\r\nAutoY=0.5\r\nLevel=" +
            QByteArray(i < 2 ? "0" : "1") + "\r\nScribeCount=2\r\nS0=Фамилия" + n +
            "\r\nS1=Имя\r\nFLTX=1\r\nFLTY=2\r\nFRBX=17\r\nFRBY=22\r\nHeadTop=0,1\r\nHeadBottom=0,5\r\n"
            "HeadLeft=0,2\r\n";
  }
  return text;
}

// Just under 16 MB of tiny lines: sections ("[S123]") or keys of one
// section ("k123=").
QByteArray TinyLines(bool keys) {
  constexpr qsizetype kBytes = 16 * 1024 * 1024 - 64;
  QByteArray text = keys ? "[Project]\r\n" : "";
  text.reserve(kBytes);
  for (int i = 0; text.size() < kBytes - 16; ++i)
    text.append(keys ? "k" : "[S").append(QByteArray::number(i)).append(keys ? "=\n" : "]\n");
  return text;
}

struct TFixture {
  QTemporaryDir dir;
  std::map<int, QString> paths;
  std::map<bool, QString> tinyPaths;

  const QString& TinyPath(bool keys) {
    auto it = tinyPaths.find(keys);
    if (it != tinyPaths.end()) return it->second;
    const QString path = dir.filePath(keys ? QStringLiteral("keys.prj") : QStringLiteral("sections.prj"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(TinyLines(keys));
    return tinyPaths.emplace(keys, path).first->second;
  }

  const QString& Path(int persons) {
    auto it = paths.find(persons);
    if (it != paths.end()) return it->second;
    const QString path = dir.filePath(QStringLiteral("class%1.prj").arg(persons));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(IniProject(persons));
    return paths.emplace(persons, path).first->second;
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_OpenIniProject(benchmark::State& state) {
  const int persons = int(state.range(0));
  const QString& path = Fixture().Path(persons);
  // The open names the photos it does not find in one message, which goes
  // nowhere here.
  TScopedUiRecorder ui;
  const qint64 before = TIniFile::NameComparisons();
  for (auto _ : state) {
    ui->messages.clear();
    auto p = TalbProject::CreateFromFile(path, nullptr);
    if (!p || p->FileList().Count() != persons) {
      state.SkipWithError("the project did not open whole");
      return;
    }
    benchmark::DoNotOptimize(p.get());
  }
  state.counters["sections"] = persons + 3;
  state.counters["names compared per open"] =
      double(TIniFile::NameComparisons() - before) / double(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK(BM_OpenIniProject)->Arg(400)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers: the bytes of a file read from the page cache.
void ReadBytes(benchmark::State& state, const QString& path) {
  for (auto _ : state) {
    TReadFile file;
    QByteArray bytes;
    if (!file.Open(path) || !file.ReadAll(bytes)) {
      state.SkipWithError("cannot read the file");
      return;
    }
    benchmark::DoNotOptimize(bytes.data());
  }
}

// Peer: the file of 4,000 persons.
void BM_ReadIniProjectBytes(benchmark::State& state) { ReadBytes(state, Fixture().Path(4000)); }
BENCHMARK(BM_ReadIniProjectBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file of tiny sections (0) or keys (1) is refused as no project.
void BM_RefuseTinyLinesIniProject(benchmark::State& state) {
  const QString& path = Fixture().TinyPath(state.range(0) != 0);
  TScopedUiRecorder ui;
  for (auto _ : state) {
    ui->messages.clear();
    if (TalbProject::CreateFromFile(path, nullptr) || ui->messages.size() != 1) {
      state.SkipWithError("the file was not refused");
      return;
    }
  }
}
BENCHMARK(BM_RefuseTinyLinesIniProject)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peer: the file of tiny sections.
void BM_ReadTinyLinesBytes(benchmark::State& state) { ReadBytes(state, Fixture().TinyPath(false)); }
BENCHMARK(BM_ReadTinyLinesBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
