#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/base/atomicfile.h"
#include "core/base/inifile.h"

namespace {

QString WriteRaw(const QTemporaryDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath("t.ini");
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

TEST(IniFile, WindowsSemantics) {
  QTemporaryDir dir;
  const QString path = WriteRaw(dir,
                                "[Interface]\r\n"
                                "  DPI =  300  \r\n"
                                "dpi=150\n"
                                "Hex=$1F\r"
                                "Neg=-12\n"
                                "Bool=2\n"
                                "F1=1,5\n"
                                "F2=2.25\n"
                                "Bad=12abc\n"
                                "[interface]\n"
                                "Later=1\n"
                                "[Other]\n"
                                "Key=value with = sign\n"
                                "Quoted=\"  Иванов  \"\n"
                                "Num=\"42\"\n"
                                "Half=\"open\n"
                                "Inner=a \"b\" c\n");
  const TIniFile ini(path);
  struct Row {
    const char* section;
    const char* key;
    int def;
    int expected;
  };
  const Row ints[] = {
      {"interface", "dpi", 0, 300},   // case-insensitive, trimmed, first wins
      {"INTERFACE", "hex", 0, 31},    // Delphi hex
      {"Interface", "Neg", 0, -12},
      {"Interface", "Bad", 7, 7},     // not a number: default
      {"Interface", "Missing", 5, 5},
      {"Interface", "Later", 9, 1},   // a repeated section header continues the first
      {"Nowhere", "dpi", 4, 4},
  };
  for (const Row& r : ints) EXPECT_EQ(ini.ReadInteger(r.section, r.key, r.def), r.expected) << r.section << "/" << r.key;
  EXPECT_TRUE(ini.ReadBool("Interface", "Bool", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Interface", "F1", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Interface", "F2", 0), 2.25);
  EXPECT_EQ(ini.ReadString("other", "key", ""), "value with = sign");
  // A value in a pair of double quotes is read without them, blanks inside kept.
  EXPECT_EQ(ini.ReadString("other", "Quoted", ""), QStringLiteral("  Иванов  "));
  EXPECT_EQ(ini.ReadInteger("other", "Num", 0), 42);
  EXPECT_EQ(ini.ReadString("other", "Half", ""), "\"open");
  EXPECT_EQ(ini.ReadString("other", "Inner", ""), "a \"b\" c");
  EXPECT_EQ(ini.ReadSection("Interface"), QStringList({"DPI", "Hex", "Neg", "Bool", "F1", "F2", "Bad", "Later"}));
}

TEST(IniFile, WriteKeepsOrderAndRoundTrips) {
  QTemporaryDir dir;
  const QString path = dir.filePath("w.ini");
  {
    TIniFile ini(path);
    ini.WriteString("Common", "LastOpenedPrj", QString::fromUtf8("Проект.alw"));
    ini.WriteInteger("ProjectsList", "0", 42);
    ini.WriteBool("ProjectsList", "1", true);
    ini.WriteFloat("ProjectsList", "2", 0.1);
    ini.WriteString("common", "lastopenedprj", "second");  // replaces, keeps the first spelling
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile back(path);
  EXPECT_EQ(back.ReadSections(), QStringList({"Common", "ProjectsList"}));
  EXPECT_EQ(back.ReadString("Common", "LastOpenedPrj", ""), "second");
  EXPECT_EQ(back.ReadString("ProjectsList", "1", ""), "1");
  EXPECT_EQ(back.ReadFloat("ProjectsList", "2", 0), 0.1);
}

TEST(IniFile, Cp1251FileIsDecoded) {
  QTemporaryDir dir;
  // "Имя" in Windows-1251.
  const QString path = WriteRaw(dir, QByteArray("[A]\r\nName=\xC8\xEC\xFF\r\n"));
  EXPECT_EQ(TIniFile(path).ReadString("A", "Name", ""), QString::fromUtf8("Имя"));
}

TEST(IniFile, FailedWriteKeepsOldFile) {
  QTemporaryDir dir;
  const QString path = WriteRaw(dir, "[A]\nk=old\n");
  TIniFile ini(path);
  ini.WriteString("A", "k", "new");
  InjectAtomicWriteFailures(1);  // as on a full disk
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_TRUE(ini.Modified());
  EXPECT_EQ(TIniFile(path).ReadString("A", "k", ""), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"t.ini"}));  // no temporary left
  EXPECT_TRUE(ini.UpdateFile());
  EXPECT_FALSE(ini.Modified());
  EXPECT_EQ(TIniFile(path).ReadString("A", "k", ""), "new");
}

}  // namespace
