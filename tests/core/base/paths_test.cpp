/*
 * Checks the path helpers on plain strings and on a temporary folder: joining and splitting paths
 * written with either separator, cutting untrusted names down to a bare file name, and folder
 * lookups that ignore case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/paths.h"

namespace {

// Makes an empty file; a failed ASSERT here ends only this helper, and the calling test goes on.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(Paths, JoinAndSplit) {
  EXPECT_EQ(JoinPath("a/b/", "c.jpg"), "a/b/c.jpg");
  EXPECT_EQ(JoinPath("a\\b", "\\c.jpg"), "a/b/c.jpg");
  EXPECT_EQ(JoinPath("", "c"), "c");
  EXPECT_EQ(ExtractFileName("C:\\Photos\\Иван.JPG"), QString::fromUtf8("Иван.JPG"));
  EXPECT_EQ(ExtractFilePath("a/b/c.jpg"), "a/b/");
  // The only dot is in the folder part, so the name has no extension.
  EXPECT_EQ(ExtractFileExt("a.b/c"), "");
  EXPECT_EQ(ExtractFileExt("c.tar.GZ"), ".GZ");
  EXPECT_EQ(ChangeFileExt("dir.x/name", ".ini"), "dir.x/name.ini");
  EXPECT_EQ(ChangeFileExt("dir/name.exe", ".ini"), "dir/name.ini");
}

TEST(Paths, NamesFromFilesStayInsideTheirFolder) {
  struct Row {
    const char* in;
    const char* bare;
  };
  // Climbing out, a drive prefix or a trailing separator leaves only the last name, or nothing.
  const Row rows[] = {{"frame.alf", "frame.alf"}, {"..", ""},          {"../../etc/passwd", "passwd"},
                      {"C:\\x\\y.alf", "y.alf"},  {"/abs/z.alm", "z.alm"}, {"", ""},
                      {"dir/", ""},               {"c:name", ""}};
  for (const Row& r : rows) EXPECT_EQ(SafeBareName(r.in), QString(r.bare)) << r.in;
}

TEST(Paths, CaseInsensitiveLookupAndSortedListing) {
  QTemporaryDir dir;
  Touch(dir.filePath("b.ALF"));
  Touch(dir.filePath("A.alf"));
  Touch(dir.filePath("c.alm"));
  // This folder has a matching extension but must not appear in the listing.
  QDir(dir.path()).mkdir("sub.alf");
  EXPECT_EQ(FindFileNoCase(dir.path(), "B.alf"), dir.filePath("b.ALF"));
  EXPECT_EQ(FindFileNoCase(dir.path(), "missing.alf"), "");
  // A name with a folder part finds nothing, even though the file exists.
  EXPECT_EQ(FindFileNoCase(dir.path(), "../b.ALF"), "");
  EXPECT_EQ(ListFilesByExt(dir.path(), ".alf"), QStringList({dir.filePath("A.alf"), dir.filePath("b.ALF")}));
  EXPECT_EQ(ListFilesByExt(dir.path(), "").size(), 3);
  EXPECT_TRUE(ListFilesByExt(dir.filePath("nope"), ".alf").isEmpty());
}

}  // namespace
