// Atomic writes: a write that stops short keeps the old file and says why.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstring>

#include "core/base/atomicfile.h"
#include "core/base/sysreason.h"

namespace {

// Limits the size of files this process may write for the lifetime of the
// object: a write past it stops short with "File too large", as a disk that
// fills part-way through does.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &fOld);
    fOldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = fOld;
    limit.rlim_cur = bytes;
    fSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~TFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &fOld);
    std::signal(SIGXFSZ, fOldSignal);
  }
  bool Set() const { return fSet; }

 private:
  rlimit fOld{};
  void (*fOldSignal)(int) = nullptr;
  bool fSet = false;
};

}  // namespace

TEST(AtomicFile, AWriteThatStopsShortKeepsTheOldFileAndGivesTheSystemsReason) {
  QTemporaryDir dir;
  const QString path = dir.filePath("project.alw");
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray("the old project")));

  const QByteArray big(1 << 20, 'x');
  QString error;
  bool ok = true;
  {
    TFileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Set());
    ok = SaveFileAtomic(path, big, &error);
  }
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, SystemReasonText(EFBIG));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("the old project"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind
}

// Replacing a large file: the new bytes are there at once, and the old file,
// held open across the rename so that freeing it costs the caller nothing, is
// let go soon after (no descriptor is left open).
TEST(AtomicFile, ALargeFileReplacedGivesTheNewBytesAndLetsTheOldOneGo) {
  QTemporaryDir dir;
  const QString path = dir.filePath("project.alw");
  const qsizetype size = 20 << 20;
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray(size, 'a')));
  const auto openFiles = [] {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
  };
  const qsizetype before = openFiles();

  ASSERT_TRUE(SaveFileAtomic(path, QByteArray(size, 'b')));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(size, 'b'));
  f.close();
  QDeadlineTimer deadline(5000);
  while (openFiles() > before && !deadline.hasExpired()) QThread::msleep(5);
  EXPECT_EQ(openFiles(), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}
