// Opening an old ini project of 400 and of 4,000 persons, each a section of
// 16 keys: the open grows with the file, not with its square. Peer: reading
// the bytes of the larger file.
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

struct TFixture {
  QTemporaryDir dir;
  std::map<int, QString> paths;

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

// Peer: the bytes of the file of 4,000 persons read from the page cache.
void BM_ReadIniProjectBytes(benchmark::State& state) {
  const QString& path = Fixture().Path(4000);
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
BENCHMARK(BM_ReadIniProjectBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
