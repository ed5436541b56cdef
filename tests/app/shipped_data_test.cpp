// The frames and templates shipped with the program, as the build draws them.
#include <gtest/gtest.h>

#include <QDir>

#include "core/document/project.h"
#include "core/frames/albo_frame.h"
#include "core/frames/albo_maket.h"
#include "tests/support/test_env.h"

namespace {

QString ShippedFolder() { return QStringLiteral(ALBUMORA_BUILD_DATA_DIR) + QStringLiteral("/Additions"); }

QStringList ShippedFiles(const QString& pattern) {
  // Listed as the catalogue lists a folder: by name, letter case aside.
  return QDir(ShippedFolder()).entryList({pattern}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Every shipped file reads; a new project, which takes the first template by
// name, finds one made for its own paper and orientation, so the first page a
// user sees is laid out for the sheet it is printed on.
TEST(ShippedData, EveryFileReadsAndTheFirstTemplateSuitsANewProject) {
  const QStringList makets = ShippedFiles(QStringLiteral("*.alm"));
  const QStringList frames = ShippedFiles(QStringLiteral("*.alf"));
  ASSERT_FALSE(makets.isEmpty()) << ShippedFolder().toStdString();
  ASSERT_FALSE(frames.isEmpty());
  for (const QString& name : frames) {
    TAlboFrame f;
    EXPECT_TRUE(f.ReadFromFile(QDir(ShippedFolder()).filePath(name))) << name.toStdString();
  }
  std::vector<TAlboMaket> read(makets.size());
  for (int i = 0; i < makets.size(); ++i)
    EXPECT_TRUE(read[i].ReadFromFile(QDir(ShippedFolder()).filePath(makets[i]))) << makets[i].toStdString();

  albumora::test::TTempDataDirs dirs;
  const TalbProject fresh(dirs.Projects() + QStringLiteral("/new.alw"));
  EXPECT_EQ(read[0].PaperSize, fresh.PaperSize()) << makets[0].toStdString();
  EXPECT_EQ(read[0].PaperOrientation, fresh.PaperOrientation()) << makets[0].toStdString();
}

}  // namespace
