#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <iterator>

#include "core/base/atomicfile.h"
#include "core/base/inifile.h"
#include "core/base/sysreason.h"
#include "tests/support/test_env.h"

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

// The reader trims a value and takes a pair of double quotes off it. A value
// written with blanks at its ends (a folder named so), or itself in quotes (a
// command line), reads back as written, before the save and after it; the
// others are saved as they always were.
TEST(IniFile, ValuesWithBlanksOrQuotesAtTheirEndsReadBackAsWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("v.ini");
  const QString values[] = {
      QStringLiteral(" /home/u/Фото "), "/home/u/album\t", "\"/opt/setup\" --quiet \"C:/a b\"", "\"\"", "\" ", "\"",
      "a \"b\" c", "plain", "",
  };
  TIniFile ini(path);
  for (int i = 0; i < std::ssize(values); ++i) ini.WriteString("V", QString::number(i), values[i]);
  ASSERT_TRUE(ini.UpdateFile());
  const TIniFile back(path);
  for (int i = 0; i < std::ssize(values); ++i) {
    SCOPED_TRACE(values[i].toStdString());
    EXPECT_EQ(ini.ReadString("V", QString::number(i), "-").toStdString(), values[i].toStdString());
    EXPECT_EQ(back.ReadString("V", QString::number(i), "-").toStdString(), values[i].toStdString());
  }
  const QByteArray saved = albumora::test::ReadFileBytes(path);
  EXPECT_TRUE(saved.contains("\r\n6=a \"b\" c\r\n7=plain\r\n8=\r\n")) << saved.toStdString();
}

// A section or key name that the saved text would not read back as itself is
// not written: saved, it would turn into another name that hides one written
// after it in the same section, or start a section of its own that takes the
// keys after it. Names that are there already keep being written.
TEST(IniFile, NamesTheTextCannotCarryAreNotWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("n.ini");
  TIniFile ini(path);
  ini.WriteString("S", "first", "1");
  const struct {
    QString section, key;
  } odd[] = {
      {"S", "k=x"}, {"S", " k"}, {"S", "k\t"}, {"S", ""}, {"S", ";k"}, {"S", "[T"}, {"S", "a\r\n[T]\r\nk"},
      {"S", "k\rk"}, {"S", QString(QChar(0xD800))}, {"T]x", "k"}, {" T", "k"}, {"T\nk=1", "k"},
  };
  for (const auto& o : odd) {
    SCOPED_TRACE((o.section + u'/' + o.key).toStdString());
    ini.WriteString(o.section, o.key, "odd");
    EXPECT_FALSE(ini.ValueExists(o.section, o.key));
  }
  ini.WriteString("S", "k", "2");
  ini.WriteString("S", "last", "3");
  ini.WriteString("T", "k", "4");
  ini.WriteString("s", "FIRST", "5");
  ASSERT_TRUE(ini.UpdateFile());
  const TIniFile back(path);
  for (const TIniFile* i : {static_cast<const TIniFile*>(&ini), &back}) {
    EXPECT_EQ(i->ReadSections(), QStringList({"S", "T"}));
    EXPECT_EQ(i->ReadSection("S"), QStringList({"first", "k", "last"}));
    EXPECT_EQ(i->ReadString("S", "first", ""), "5");
    EXPECT_EQ(i->ReadString("S", "k", ""), "2");
    EXPECT_EQ(i->ReadString("S", "last", ""), "3");
    EXPECT_EQ(i->ReadString("T", "k", ""), "4");
  }
}

// A UTF-16 file may hold a lone surrogate in a name. Such a name is found
// whatever the case of its letters, and one with another lone surrogate is
// another name.
TEST(IniFile, NamesWithALoneSurrogateAreFoundInAnyCase) {
  const QString text = QStringLiteral("[F\xDC00]\r\nK\xDC01=1\r\nK\xDC02=2\r\n[F\xDC03]\r\nK\xDC01=3\r\n");
  QByteArray bytes("\xFF\xFE", 2);
  for (const QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
  TIniFile ini{QString()};
  ASSERT_TRUE(ini.SetText(bytes));
  EXPECT_EQ(ini.ReadSections().size(), 2);
  const auto lone = [](const char* letter, char16_t surrogate) { return letter + QString(QChar(surrogate)); };
  for (const char* section : {"F", "f"}) {
    for (const char* key : {"K", "k"}) {
      SCOPED_TRACE(std::string(section) + key);
      EXPECT_EQ(ini.ReadInteger(lone(section, 0xDC00), lone(key, 0xDC01), 0), 1);
      EXPECT_EQ(ini.ReadInteger(lone(section, 0xDC00), lone(key, 0xDC02), 0), 2);
      EXPECT_EQ(ini.ReadInteger(lone(section, 0xDC03), lone(key, 0xDC01), 0), 3);
    }
  }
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

// Erasing a section or a key moves the ones after it up: they are still
// found under their names, and the file keeps its order.
TEST(IniFile, EraseAndDeleteKeepTheRestFoundAndInOrder) {
  TIniFile ini{QString()};
  ini.SetText("[A]\nk=1\n[B]\nx=1\ny=2\nz=3\n[C]\nk=3\n[D]\nk=4\n");
  ini.EraseSection("b");
  ini.DeleteKey("A", "K");
  ini.WriteString("c", "new", "5");
  ini.WriteString("E", "k", "6");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_EQ(ini.ReadSections(), QStringList({"A", "C", "D", "E"}));
  EXPECT_EQ(ini.ReadSection("A"), QStringList());
  EXPECT_EQ(ini.ReadInteger("C", "k", 0), 3);
  EXPECT_EQ(ini.ReadInteger("d", "K", 0), 4);
  EXPECT_EQ(ini.ReadSection("C"), QStringList({"k", "new"}));

  TIniFile keys{QString()};
  keys.SetText("[S]\na=1\nb=2\nc=3\n");
  keys.DeleteKey("s", "A");
  keys.WriteString("S", "d", "4");
  EXPECT_EQ(keys.ReadSection("S"), QStringList({"b", "c", "d"}));
  EXPECT_EQ(keys.ReadInteger("S", "C", 0), 3);
  EXPECT_FALSE(keys.ValueExists("S", "a"));
  EXPECT_EQ(keys.Text(), QStringLiteral("[S]\r\nb=2\r\nc=3\r\nd=4\r\n\r\n"));
}

// A lookup compares a name or two, however many sections and keys the file
// holds: reading every key of a file of 4,000 sections costs ten times what
// a file of 400 costs, not a hundred.
TEST(IniFile, LookupsCompareAFewNamesWhateverTheSizeOfTheFile) {
  constexpr int kKeys = 16;
  const auto comparisons = [](int sections) {
    QByteArray text;
    for (int s = 0; s < sections; ++s) {
      text += "[File" + QByteArray::number(s) + "]\r\n";
      for (int k = 0; k < kKeys; ++k) text += "Key" + QByteArray::number(k) + "=" + QByteArray::number(s) + "\r\n";
    }
    const qint64 before = TIniFile::NameComparisons();
    TIniFile ini{QString()};
    ini.SetText(text);
    int sum = 0;
    for (int s = 0; s < sections; ++s)
      for (int k = 0; k < kKeys; ++k)
        sum += ini.ReadInteger(QStringLiteral("FILE%1").arg(s), QStringLiteral("key%1").arg(k), -1) == s;
    EXPECT_EQ(sum, sections * kKeys);
    return TIniFile::NameComparisons() - before;
  };
  const qint64 small = comparisons(400), large = comparisons(4000);
  // Each key is added once and read once, in a section looked up each time.
  const qint64 lookups = 4000 * (kKeys * 3 + 1);
  EXPECT_LT(large, 4 * lookups) << "names compared: " << large;
  EXPECT_LT(large, 20 * small) << "names compared: " << small << " and " << large;
}

// A named pipe in the place of an ini file is refused at once instead of
// waiting for a writer, and so is a file too large to be one; what is there
// reads as empty and is never written over.
TEST(IniFile, WhatCannotBeReadIsRefusedAtOnceAndLeftAsItIs) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath("pipe.ini");
  constexpr int kPatience = 3000;
  const albumora::test::TIdleFifo fifo(pipe, kPatience);
  ASSERT_TRUE(fifo.Made());
  const QString large = dir.filePath("large.ini");
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[A]\nk=old\n");
    ASSERT_TRUE(f.resize(17 * 1024 * 1024));
  }
  const struct {
    const char* what;
    QString path;
    QString reason;
  } cases[] = {
      {"named pipe", pipe, NotRegularFileReason()},
      {"too large", large, SystemReasonText(EFBIG)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray before = c.path == large ? albumora::test::ReadFileBytes(large) : QByteArray();
    QElapsedTimer timer;
    timer.start();
    TIniFile ini(c.path);
    EXPECT_LT(timer.elapsed(), kPatience / 2);
    EXPECT_EQ(ini.ReadError().toStdString(), c.reason.toStdString());
    EXPECT_EQ(ini.ReadString("A", "k", "default"), "default");
    ini.WriteString("A", "k", "new");
    EXPECT_FALSE(ini.UpdateFile());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(c.path).constData(), &st), 0);
    if (c.path == pipe) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(albumora::test::ReadFileBytes(large), before);
    }
  }
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden),
            QStringList({"large.ini", "pipe.ini"}));
  // A file that is not there yet is no fault: the first write makes it.
  TIniFile fresh(dir.filePath("new.ini"));
  EXPECT_TRUE(fresh.ReadError().isEmpty());
  fresh.WriteString("A", "k", "v");
  EXPECT_TRUE(fresh.UpdateFile());
}

// What a read of an ini file in a process of its own took and found.
struct TIniRun {
  bool ended = false;
  int peakMb = -1;  // the most it held beyond what it held before the read
  QString ms, sections, error;
};

TIniRun ReadInOwnProcess(const QString& path) {
  QProcess proc;
  proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  proc.start(QStringLiteral(ALBUMORA_READ_INI_PATH), {path});
  TIniRun run;
  if (!proc.waitForStarted(10000)) return run;
  if (!proc.waitForFinished(120000)) {
    proc.kill();
    proc.waitForFinished();
    return run;
  }
  run.ended = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
  const QStringList lines = QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n');
  if (lines.size() < 4) return run;
  run.peakMb = lines[0].toInt();
  run.ms = lines[1];
  run.sections = lines[2];
  run.error = lines[3];
  return run;
}

// A file just under the size limit made of tiny lines is judged within a
// few dozen megabytes: one of more sections or keys than any ini file holds
// is refused with the reason, and lines that hold neither cost nothing each.
TEST(IniFile, AFileOfMillionsOfTinyLinesIsJudgedWithinBounds) {
  QTemporaryDir dir;
  constexpr qsizetype kBytes = 16 * 1024 * 1024 - 64;
  // `head`, then lines of `before`, a number counting up and `after`.
  const auto fill = [](const char* head, const char* before, const char* after) {
    QByteArray text(head);
    text.reserve(kBytes);
    char number[16];
    for (int i = 0; text.size() < kBytes - 16; ++i) {
      text.append(before).append(number, std::snprintf(number, sizeof number, "%d", i)).append(after);
    }
    return text;
  };
  const struct {
    const char* what;
    QByteArray text;
    const char* sections;
    QString error;
  } cases[] = {
      {"sections", fill("", "[S", "]\n"), "0", QStringLiteral("В файле больше 16384 разделов")},
      {"keys", fill("[A]\n", "k", "=\n"), "0", QStringLiteral("В файле больше 262144 ключей")},
      {"neither", "[A]\nk=1\n" + QByteArray("x\n").repeated(kBytes / 2 - 8), "1", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.text.size(), kBytes);
    const TIniRun run = ReadInOwnProcess(WriteRaw(dir, c.text));
    ASSERT_TRUE(run.ended);
    EXPECT_GE(run.peakMb, 0);
    EXPECT_LT(run.peakMb, 200) << "read in " << run.ms.toStdString() << " ms";
    EXPECT_EQ(run.sections.toStdString(), c.sections);
    EXPECT_EQ(run.error.toStdString(), c.error.toStdString());
  }
}

// The limits count the lines of sections and of keys, repeated names too. A
// text beyond them changes nothing, and the file is never written over.
TEST(IniFile, TextBeyondTheLimitsIsRefusedAndChangesNothing) {
  QTemporaryDir dir;
  const QByteArray before = "[Kept]\nk=1\n";
  const auto repeated = [](const QByteArray& head, const QByteArray& line, qsizetype count) {
    QByteArray text = head;
    for (qsizetype i = 0; i < count; ++i) text += line;
    return text;
  };
  const struct {
    const char* what;
    QByteArray text;
    QString error;
  } cases[] = {
      {"sections at the limit", repeated("", "[S]\n", TIniFile::kMaxSections), QString()},
      {"one section more", repeated("", "[S]\n", TIniFile::kMaxSections + 1),
       QStringLiteral("В файле больше 16384 разделов")},
      {"keys at the limit", repeated("[S]\n", "k=1\n", TIniFile::kMaxKeys), QString()},
      {"one key more", repeated("[S]\n", "k=1\n", TIniFile::kMaxKeys + 1),
       QStringLiteral("В файле больше 262144 ключей")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = WriteRaw(dir, before);
    TIniFile ini(path);
    EXPECT_EQ(ini.SetText(c.text), c.error.isEmpty());
    EXPECT_EQ(ini.ReadError().toStdString(), c.error.toStdString());
    EXPECT_EQ(ini.ReadSections(), c.error.isEmpty() ? QStringList{"S"} : QStringList{"Kept"});
    ini.WriteString("S", "new", "2");
    EXPECT_EQ(ini.UpdateFile(), c.error.isEmpty());
    if (!c.error.isEmpty()) {
      EXPECT_EQ(albumora::test::ReadFileBytes(path), before);
    }
  }
}

// Writes stop where the reader does: an ini the program saves must read back,
// or the next start would lose all it holds and never write it again.
TEST(IniFile, WritesStopAtTheLimitsOfTheReader) {
  QTemporaryDir dir;
  const auto lines = [](const char* head, const char* name, qsizetype count, const char* tail) {
    QByteArray text = head;
    for (qsizetype i = 0; i < count; ++i) text += name + QByteArray::number(i) + tail;
    return text;
  };
  {
    SCOPED_TRACE("sections");
    const QString path = dir.filePath("sections.ini");
    TIniFile ini(path);
    ASSERT_TRUE(ini.SetText(lines("", "[S", TIniFile::kMaxSections, "]\n")));
    ini.WriteString("New", "k", "1");
    ini.WriteString("s0", "k", "2");
    EXPECT_FALSE(ini.SectionExists("New"));
    ASSERT_TRUE(ini.UpdateFile());
    const TIniFile back(path);
    EXPECT_EQ(back.ReadError().toStdString(), "");
    EXPECT_EQ(back.ReadSections().size(), TIniFile::kMaxSections);
    EXPECT_EQ(back.ReadString("S0", "k", ""), "2");
  }
  {
    SCOPED_TRACE("keys");
    const QString path = dir.filePath("keys.ini");
    TIniFile ini(path);
    ASSERT_TRUE(ini.SetText(lines("[A]\n", "k", TIniFile::kMaxKeys - 2, "=\n") + "[B]\nx=1\n"));
    ini.WriteString("A", "one more", "1");
    ini.WriteString("A", "two more", "2");
    ini.WriteString("C", "k", "3");
    ini.WriteString("B", "x", "4");
    ini.DeleteKey("a", "K0");
    ini.WriteString("B", "y", "5");
    EXPECT_FALSE(ini.ValueExists("A", "two more"));
    EXPECT_FALSE(ini.SectionExists("C"));
    ASSERT_TRUE(ini.UpdateFile());
    const TIniFile back(path);
    EXPECT_EQ(back.ReadError().toStdString(), "");
    EXPECT_EQ(back.ReadSections(), QStringList({"A", "B"}));
    EXPECT_EQ(back.ReadSection("A").size(), TIniFile::kMaxKeys - 2);
    EXPECT_EQ(back.ReadString("A", "one more", ""), "1");
    EXPECT_EQ(back.ReadSection("B"), QStringList({"x", "y"}));
    EXPECT_EQ(back.ReadString("B", "x", ""), "4");
  }
}

}  // namespace
