// The checks a PDF written by a writer that keeps its write errors to itself
// goes through before it replaces an older file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>

#include "core/base/atomicfile.h"
#include "core/base/pdf_file_check.h"
#include "core/base/sysreason.h"
#include "tests/support/test_env.h"

namespace {

using albumora::test::ReadFileBytes;
using albumora::test::WriteFileBytes;

// A small PDF as a writer leaves it, its trailer giving where the
// cross-reference table begins (`xrefShift` bytes off where it is).
QByteArray Pdf(int xrefShift = 0) {
  QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                   "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
         "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
         QByteArray::number(xref + xrefShift) + "\n%%EOF\n";
  return pdf;
}

// Whether the bytes, as a file, pass for a whole PDF.
bool Whole(const QTemporaryDir& dir, const QByteArray& bytes) {
  const QString path = dir.filePath("check.pdf");
  EXPECT_TRUE(WriteFileBytes(path, bytes));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  const bool whole = PdfWrittenWhole(fd, bytes.size());
  ::close(fd);
  return whole;
}

TEST(PdfFileCheck, OnlyAFileThatEndsWithItsTrailerAndFindsItsTableIsWhole) {
  QTemporaryDir dir;
  const QByteArray good = Pdf();
  const qsizetype table = good.indexOf("xref\n0 3");
  const struct {
    const char* what;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"whole", good, true},
      {"whole, blank lines after the end", good + "\r\n\r\n", true},
      {"cut short in the trailer", good.left(good.size() - 8), false},
      {"cut short before the table", good.left(table - 1), false},
      {"table one byte off", Pdf(1), false},
      {"table beyond the end", Pdf(100000), false},
      {"table at a negative place", good.left(good.lastIndexOf("startxref")) + "startxref\n-5\n%%EOF\n", false},
      {"no startxref", good.left(good.lastIndexOf("startxref")) + "%%EOF\n", false},
      {"a byte lost in the middle", good.left(20) + good.mid(21), false},
      {"empty", QByteArray(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(Whole(dir, c.bytes), c.whole) << c.what;
}

// A writer cut short by the file size limit: writing on at its end tells why.
TEST(PdfFileCheck, WritingOnAtTheEndTellsWhyAFileWasCutShort) {
  QTemporaryDir dir;
  const QString path = dir.filePath("short.pdf");
  ASSERT_TRUE(WriteFileBytes(path, Pdf().left(100)));
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(WhyCutShort(fd, 100), 0);  // there is room: no reason
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &before), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limit = saved;
  limit.rlim_cur = 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int why = WhyCutShort(fd, 100);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);
  ::close(fd);
  EXPECT_EQ(why, EFBIG);
}

// Only a whole PDF replaces the older file, and only while that name is still
// a file: a named pipe put in its place while the PDF was written stays.
TEST(PdfFileCheck, OnlyAWholePdfReplacesTheOlderFile) {
  QTemporaryDir dir;
  const QByteArray older = "%PDF-1.4\n% an older print\n%%EOF\n";
  std::optional<albumora::test::TIdleFifo> fifo;
  const struct {
    const char* what;
    QByteArray written;
    bool pipeMeanwhile;
    QString reason;  // empty: it replaces the older file
  } cases[] = {
      {"whole", Pdf(), false, QString()},
      {"cut short", Pdf().left(200), false, QStringLiteral("Файл записан не полностью")},
      {"a named pipe put in its place", Pdf(), true, NotRegularFileReason()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.filePath(QString::fromLatin1(c.what));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name = folder + "/page.pdf";
    ASSERT_TRUE(WriteFileBytes(name, older));
    TAtomicFile file(name);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(WriteFileBytes(file.CopyPath(), c.written));
    if (c.pipeMeanwhile) {
      ASSERT_TRUE(QFile::remove(name));
      fifo.emplace(name);
      ASSERT_TRUE(fifo->Made());
    }
    QString reason;
    EXPECT_EQ(CommitPdfFile(file, reason), c.reason.isEmpty());
    EXPECT_EQ(reason.toStdString(), c.reason.toStdString());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(name).constData(), &st), 0);
    if (c.pipeMeanwhile) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));
    } else {
      EXPECT_EQ(ReadFileBytes(name), c.reason.isEmpty() ? c.written : older);
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{"page.pdf"});
    fifo.reset();
  }
}

}  // namespace
