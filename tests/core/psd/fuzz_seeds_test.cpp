// The committed seeds of the layer-file and PSD fuzz targets must read cleanly,
// so that fuzzing starts from inputs that reach every part of the readers.
#include <gtest/gtest.h>

#include <QDir>
#include <vector>

#include "core/psd/layered_temp.h"
#include "tests/support/psd_reader.h"
#include "tests/support/test_env.h"

namespace {

QDir CorpusDir(const QString& name) {
  return QDir(QDir::cleanPath(albumora::test::TestDataPath(QStringLiteral("../../fuzz/corpus/")) + QLatin1Char('/') + name));
}

using albumora::test::ReadFileBytes;

TEST(PsdFuzzSeeds, CommittedSeedsReadCleanly) {
  const QDir layerFiles = CorpusDir("layered_temp");
  ASSERT_FALSE(layerFiles.entryList(QDir::Files).isEmpty());
  for (const QString& f : layerFiles.entryList(QDir::Files)) {
    TLayeredTempHeader header;
    std::vector<TLayeredTempLayer> layers;
    QString error;
    EXPECT_TRUE(ReadLayeredTemp(ReadFileBytes(layerFiles.filePath(f)), header, layers, &error))
        << f.toStdString() << ": " << error.toStdString();
  }
  const QDir psdFiles = CorpusDir("psd_file");
  ASSERT_FALSE(psdFiles.entryList(QDir::Files).isEmpty());
  for (const QString& f : psdFiles.entryList(QDir::Files)) {
    albumora::test::TPsdReadFile psd;
    QString error;
    EXPECT_TRUE(albumora::test::ReadPsd(ReadFileBytes(psdFiles.filePath(f)), psd, &error))
        << f.toStdString() << ": " << error.toStdString();
  }
}

}  // namespace
