/*
 * Checks the PDF in an atomic write's copy before it replaces the file. CommitPdfFile sizes the
 * copy, PdfWrittenWhole checks the trailer against that size, and WhyCutShort asks the system why
 * a short copy stopped.
 */
#include "core/base/pdf_file_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/atomicfile.h"
#include "core/base/file_read.h"
#include "core/base/sysreason.h"

bool PdfWrittenWhole(int fd, int64_t size) {
  const int64_t tailSize = std::min<int64_t>(size, 1024);
  QByteArray tail(static_cast<qsizetype>(tailSize), Qt::Uninitialized);
  // At most the last 1024 bytes are read; an empty file then fails the trailer test.
  if (ReadFileAt(fd, tail.data(), tailSize, size - tailSize) != tailSize) return false;
  tail = tail.trimmed();
  if (!tail.endsWith("%%EOF")) return false;
  tail.chop(5);
  const qsizetype at = tail.lastIndexOf("startxref");
  if (at < 0) return false;
  bool number = false;
  // The text after "startxref" must be a number alone: "startxref\n1234\n" gives 1234.
  const int64_t xref = tail.mid(at + 9).trimmed().toLongLong(&number);
  // Four bytes must fit after the offset to hold the keyword.
  if (!number || xref < 0 || xref > size - 4) return false;
  char word[4];
  return ReadFileAt(fd, word, 4, xref) == 4 && std::memcmp(word, "xref", 4) == 0;
}

int WhyCutShort(int fd, int64_t size) {
  const char block[4096] = {};
  for (int i = 0; i < 16; ++i) {
    // Up to 16 blocks of 4096 bytes go past the end; an interrupted write still uses up one try.
    const ssize_t n = ::pwrite(fd, block, sizeof block, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    size += n;
  }
  return 0;
}

bool CommitPdfFile(TAtomicFile& file, QString& reason) {
  struct stat written {};
  if (::fstat(file.Handle(), &written) != 0) {
    reason = SystemReasonText(errno);
    return false;
  }
  if (!PdfWrittenWhole(file.Handle(), written.st_size)) {
    const int why = WhyCutShort(file.Handle(), written.st_size);
    reason = why != 0 ? SystemReasonText(why) : QStringLiteral("Файл записан не полностью");
    return false;
  }
  if (!file.Commit()) {
    reason = file.ErrorString();
    return false;
  }
  return true;
}
