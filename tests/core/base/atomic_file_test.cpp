// Atomic writes: a write that stops short keeps the old file and says why.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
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
