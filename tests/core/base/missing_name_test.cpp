// Telling a name that is gone from one hidden for a moment: a local disk is
// taken at its first word, a file system that may hide names is looked at
// again until the name is back or has been missing look after look, and which
// kind a file system is, it is asked itself (here a bindfs mount).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <optional>

#include "core/base/missing_name.h"
#include "tests/core/base/bind_mount.h"
#include "tests/core/base/hidden_name.h"

namespace {

using albumora::test::TBindMount;
using albumora::test::THiddenName;

struct TRow {
  const char* what;
  std::optional<bool> mayHide;  // what the file system is taken for; nullopt: it is asked
  int missedLooks;              // before the name is back; -1: it never is
  int result;                   // of the look: 0 (found) or ENOENT
  int looks;                    // at the name; 0: several, more than a name found may miss
};

// A name found after missing this many looks in a row (the most the rows hide one).
constexpr int kMostMissed = 3;

// Hides the file `path` as `row` says and looks at it, with a look of its
// own and as NameGone does.
void LookAtHiddenName(const QString& path, const TRow& row) {
  SCOPED_TRACE(row.what);
  ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
  THiddenName hidden(path, row.mayHide);
  ASSERT_TRUE(hidden.Hide(row.missedLooks));
  struct stat st {};
  EXPECT_EQ(TNameLook(QFile::encodeName(path)).Stat(&st), row.result);
  const int looks = hidden.Looks();
  if (row.looks > 0) {
    EXPECT_EQ(looks, row.looks);
  } else {
    EXPECT_GT(looks, kMostMissed + 1);
  }
  EXPECT_EQ(NameGone(path), row.result == ENOENT);
  if (row.result == 0) {
    EXPECT_EQ(hidden.Looks(), looks + 1);  // found at once now
  }
  QFile::remove(path + ".aside");
}

}  // namespace

TEST(MissingName, ALocalDiskIsTakenAtItsWordAndAFileSystemThatHidesNamesIsLookedAtAgain) {
  QTemporaryDir dir;
  const TRow rows[] = {
      {"a local disk, asked: one missing look is final", std::nullopt, -1, ENOENT, 1},
      {"names kept: one missing look is final", false, -1, ENOENT, 1},
      {"names hidden: a name missing for a few looks is found", true, kMostMissed, 0, kMostMissed + 1},
      {"names hidden: gone only when missing look after look", true, -1, ENOENT, 0},
  };
  for (const TRow& row : rows) LookAtHiddenName(dir.filePath("class.alw"), row);

  // Anything else than a missing name is no missing name.
  const QString loop = dir.filePath("loop.alw");
  ASSERT_EQ(::symlink("loop.alw", QFile::encodeName(loop).constData()), 0);
  EXPECT_FALSE(NameGone(loop));
  EXPECT_TRUE(NameGone(QString()));
  EXPECT_TRUE(NameGone(dir.filePath("dangling.alw")));
}

// A bindfs mount says itself that it is a file system in user space, also to
// a look through a link on the local disk that leads into it.
TEST(MissingName, AFileSystemInUserSpaceIsToldByItself) {
  QTemporaryDir dir;
  const QString source = dir.filePath("source");
  ASSERT_TRUE(QDir().mkpath(source));
  const QString mountPoint = dir.filePath("mnt");
  const TBindMount mount(source, mountPoint, {});
  if (!mount.Mounted()) GTEST_SKIP() << "no bindfs mount here: " << mount.Error().toStdString();
  EXPECT_TRUE(NamesMayHide(QFile::encodeName(mountPoint + "/class.alw")));
  EXPECT_FALSE(NamesMayHide(QFile::encodeName(dir.filePath("class.alw"))));
  const TRow rows[] = {
      {"a name missing for a few looks is found", std::nullopt, kMostMissed, 0, kMostMissed + 1},
      {"gone only when missing look after look", std::nullopt, -1, ENOENT, 0},
  };
  for (const TRow& row : rows) LookAtHiddenName(mountPoint + "/class.alw", row);

  const QString link = dir.filePath("link.alw");
  ASSERT_EQ(::symlink(QFile::encodeName(mountPoint + "/gone.alw").constData(), QFile::encodeName(link).constData()), 0);
  EXPECT_TRUE(NamesMayHide(QFile::encodeName(link)));
  THiddenName looks(link, std::nullopt);
  EXPECT_TRUE(NameGone(link));
  EXPECT_GT(looks.Looks(), kMostMissed + 1);
}

namespace {

// Answers the looks at one name with `err` while `hidden` says so, and counts
// them; every file system is taken as `mayHide` says.
class TAnsweredLooks {
 public:
  TAnsweredLooks(const QByteArray& path, std::optional<bool> mayHide,
                 std::function<int(int look, std::chrono::steady_clock::duration sinceFirst)> answer) {
    AssumeNamesMayHide(mayHide);
    SetNameLookHook([this, path, answer](const QByteArray& name, int look) {
      if (name != path) return 0;
      const auto now = std::chrono::steady_clock::now();
      if (fLooks++ == 0) fFirst = now;
      fLast = now;
      return answer(look, now - fFirst);
    });
  }
  ~TAnsweredLooks() {
    SetNameLookHook(nullptr);
    AssumeNamesMayHide(std::nullopt);
  }
  TAnsweredLooks(const TAnsweredLooks&) = delete;
  TAnsweredLooks& operator=(const TAnsweredLooks&) = delete;

  int Looks() const { return fLooks; }
  // From the first look to the last.
  std::chrono::steady_clock::duration Span() const { return fLast - fFirst; }

 private:
  int fLooks = 0;
  std::chrono::steady_clock::time_point fFirst, fLast;
};

}  // namespace

// What a file system answers a look with decides it: a name it calls stale
// (as a network file system does for a name renamed over on the server) is
// missing like one it does not find, and any other failure is told at once.
TEST(MissingName, AStaleNameIsMissingAndAnyOtherFailureIsToldAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath("class.alw");
  ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
  const struct {
    const char* what;
    bool mayHide;
    int err;          // the file system's answer to the first looks
    int answered;     // looks it answers so; -1: every one
    int result;
    int looks;
  } rows[] = {
      {"stale for a few looks where names may hide", true, ESTALE, kMostMissed, 0, kMostMissed + 1},
      {"stale where names are kept: missing at once", false, ESTALE, 1, ENOENT, 1},
      {"not found for a few looks where names may hide", true, ENOENT, kMostMissed, 0, kMostMissed + 1},
      {"no right to look", true, EACCES, 1, EACCES, 1},
      {"an error of the device", true, EIO, 1, EIO, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const TAnsweredLooks looks(QFile::encodeName(path), row.mayHide, [&row](int look, auto) {
      return row.answered < 0 || look < row.answered ? row.err : 0;
    });
    struct stat st {};
    EXPECT_EQ(TNameLook(QFile::encodeName(path)).Stat(&st), row.result);
    EXPECT_EQ(looks.Looks(), row.looks);
  }
}

// Where names may hide, the looks at a missing name wait between them and
// span some 30 ms: a name hidden for most of that time (by the clock, not by
// a number of looks) is found, and one never back is gone only after that.
TEST(MissingName, TheLooksAtAHiddenNameSpanTheTimeARenameMayTake) {
  using namespace std::chrono_literals;
  QTemporaryDir dir;
  const QString path = dir.filePath("class.alw");
  ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly));
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  {
    const TAnsweredLooks looks(name, true, [](int, auto sinceFirst) { return sinceFirst < 28ms ? ENOENT : 0; });
    EXPECT_EQ(TNameLook(name).Stat(&st), 0);
    EXPECT_GE(looks.Span(), 28ms);
  }
  {
    const TAnsweredLooks looks(name, true, [](int, auto) { return ENOENT; });
    EXPECT_EQ(TNameLook(name).Stat(&st), ENOENT);
    EXPECT_GE(looks.Span(), 30ms);
  }
}

// Which kind a file system is, a name that cannot be asked about (here the
// folder is a loop of links) does not tell: it is given the time a name that
// may hide is given, never taken for a local disk.
TEST(MissingName, AFileSystemThatCannotBeAskedIsNotTakenForALocalDisk) {
  QTemporaryDir dir;
  const QString loop = dir.filePath("loop");
  ASSERT_EQ(::symlink("loop", QFile::encodeName(loop).constData()), 0);
  EXPECT_TRUE(NamesMayHide(QFile::encodeName(loop + "/class.alw")));
  EXPECT_FALSE(NamesMayHide(QFile::encodeName(dir.filePath("class.alw"))));
}
