// Fetching a file into place: a partial file never takes the target's place,
// and a resumable download continues where a broken transfer stopped.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <atomic>
#include <functional>
#include <thread>

#include "tests/support/test_env.h"
#include "tests/update/support/http_test_server.h"
#include "update/download.h"

using namespace httptest;
using albumora::test::ReadFileBytes;

namespace {

// Fills `size` bytes with (i*7 + i/251) & 0xff. For example, i=1 gives 7 and i=251 gives 1758 &
// 255 = 222. A copy shifted by five bytes differs at every position, because each step adds 35 or
// 36, never a multiple of 256, so a resume from the wrong offset cannot pass as the original.
QByteArray Pattern(int size) {
  QByteArray b(size, '\0');
  for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 251) & 0xff);
  return b;
}

// Lower-case hex SHA-256 of `b`, the form put into TDownloadOptions::Sha256; one test upper-cases
// it to show that the case of the digits does not matter.
QString Sha(const QByteArray& b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); }

// Each test gets its own scripted server and its own empty temporary folder, so no leftovers from
// one test reach another.
class DownloadTest : public ::testing::Test {
 protected:
  // The read timeout of 300 ms makes the 5000 ms stalls fail quickly; `resumable` is off unless a
  // test asks for it.
  TDownloadOptions Options(const QString& path, bool resumable = false) {
    TDownloadOptions o;
    o.Url = server.Url(path);
    o.FileName = Target();
    o.Resumable = resumable;
    o.ConnectTimeoutMs = 2000;
    o.ReadTimeoutMs = 300;
    return o;
  }
  QString Target() const { return dir.filePath(QStringLiteral("setup")); }
  // The name beside the target under which the bytes are gathered before they replace it; the
  // tests look for it to see what a failure keeps.
  QString Part() const { return Target() + QStringLiteral(".part"); }
  // Lists folders as well as files, sorted by name, so any leftover beside "setup" makes the
  // comparison fail.
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name); }

  TTestHttpServer server;
  QTemporaryDir dir;
};

TEST_F(DownloadTest, FailuresLeaveThePreviousFileAndNoPartialOne) {
  const QByteArray file = Pattern(5000);
  TResponse cut = Ok(file);
  cut.CutAfter = 1000;
  TResponse stall = Ok(file);
  stall.StallMs = 5000;
  server.Route("/missing", Status(404));
  server.Route("/broken", Status(500));
  server.Route("/cut", cut);
  server.Route("/stall", stall);
  server.Route("/file", Ok(file));
  struct TCase {
    const char* path;
    QString sha;
    const char* errorStart;
  };
  // Each error is matched only by its start: the message and the code in parentheses. The "/file"
  // case sends good bytes but expects the digest of other bytes, so only the checksum can refuse
  // it.
  const TCase cases[] = {
      {"/missing", QString(), "Невозможно установить соединение с сервером (404"},
      {"/broken", QString(), "Невозможно установить соединение с сервером (500"},
      {"/cut", QString(), "Ошибка передачи данных (18"},
      {"/stall", QString(), "Ошибка передачи данных (28"},
      {"/file", Sha("something else"), "Контрольная сумма SHA-256 файла не совпадает"},
  };
  // Every pass writes "previous" into the target first, so each case starts from the same good
  // file and shows that the failure did not touch it.
  for (const auto& c : cases) {
    // The previous good file stays as it was.
    {
      QFile old(Target());
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("previous");
    }
    TDownloadOptions o = Options(QString::fromUtf8(c.path));
    o.Sha256 = c.sha;
    const TDownloadResult r = DownloadToFile(o);
    EXPECT_FALSE(r.Ok) << c.path;
    EXPECT_TRUE(r.Error.startsWith(QString::fromUtf8(c.errorStart))) << c.path << " " << r.Error.toStdString();
    EXPECT_EQ(ReadFileBytes(Target()), QByteArray("previous")) << c.path;
    // Without Resumable nothing may be kept beside the target, not even a partial file.
    EXPECT_EQ(Files(), QStringList{QStringLiteral("setup")}) << c.path;
  }
}

TEST_F(DownloadTest, ASuccessReplacesTheTargetAfterTheChecksumMatched) {
  const QByteArray file = Pattern(20000);
  server.Route("/file", Ok(file));
  TDownloadOptions o = Options(QStringLiteral("/file"));
  o.Sha256 = Sha(file).toUpper();  // the case of the digits does not matter
  const TDownloadResult r = DownloadToFile(o);
  EXPECT_TRUE(r.Ok) << r.Error.toStdString();
  EXPECT_EQ(ReadFileBytes(Target()), file);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("setup")});
}

TEST_F(DownloadTest, ATargetThatCannotBeReplacedIsAFailure) {
  server.Route("/file", Ok(Pattern(100)));
  // A non-empty folder at the target's path makes the final rename fail after the whole file has
  // arrived; the part file must still go.
  ASSERT_TRUE(QDir().mkpath(Target()));  // a folder in the way
  QDir(Target()).mkpath(QStringLiteral("inside"));
  const TDownloadResult r = DownloadToFile(Options(QStringLiteral("/file")));
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Невозможно переименовать"))) << r.Error.toStdString();
  EXPECT_FALSE(QFile::exists(Part()));
}

// Both calls fail with no error text, and the server log stays empty after both, so neither one
// sent a request.
TEST_F(DownloadTest, EmptyAddressOrNameTriesNothing) {
  TDownloadOptions o = Options(QStringLiteral("/file"));
  o.Url.clear();
  EXPECT_FALSE(DownloadToFile(o).Ok);
  o = Options(QStringLiteral("/file"));
  o.FileName.clear();
  const TDownloadResult r = DownloadToFile(o);
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Error.isEmpty());
  EXPECT_TRUE(server.Requests().empty());
}

// The first transfer breaks off; the second asks for the rest with the
// server's validator and ends with the whole file.
TEST_F(DownloadTest, ABrokenTransferIsResumedWithARangeRequest) {
  const QByteArray file = Pattern(50000);
  const QByteArray etag = "\"v1\"";
  std::atomic<int> calls{0};
  // The handler counts calls: only the first answer is cut after 12000 bytes, and later ones are
  // served whole or ranged from the same bytes and ETag.
  server.Route("/setup", [&](const TRequest& req) {
    TResponse r = RangedFile(req, file, etag);
    if (calls++ == 0) r.CutAfter = 12000;
    return r;
  });
  TDownloadOptions o = Options(QStringLiteral("/setup"), true);
  o.Sha256 = Sha(file);
  const TDownloadResult first = DownloadToFile(o);
  EXPECT_FALSE(first.Ok);
  // The broken transfer keeps exactly the 12000 bytes that arrived, and the target is not created
  // yet.
  EXPECT_EQ(QFileInfo(Part()).size(), 12000);
  EXPECT_FALSE(QFile::exists(Target()));

  const TDownloadResult second = DownloadToFile(o);
  EXPECT_TRUE(second.Ok) << second.Error.toStdString();
  // ResumedFrom is the size of the kept part, so only the remaining 38000 bytes travel the second
  // time.
  EXPECT_EQ(second.ResumedFrom, 12000);
  EXPECT_EQ(ReadFileBytes(Target()), file);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("setup")});
  const auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  // The first request asks for the whole file; the second asks from byte 12000 on and sends the
  // ETag back as If-Range.
  EXPECT_TRUE(log[0].Header("Range").isEmpty());
  EXPECT_EQ(log[1].Header("Range"), QByteArray("bytes=12000-"));
  EXPECT_EQ(log[1].Header("If-Range"), etag);
}

TEST_F(DownloadTest, AChangedFileOrAServerWithoutRangesStartsOver) {
  const QByteArray oldFile = Pattern(30000);
  QByteArray newFile = Pattern(40000);
  // Pattern(40000) starts with the same 30000 bytes as oldFile, so the changed first byte is what
  // shows whether the kept 10000 bytes of the old file were thrown away.
  newFile[0] = 'N';
  struct TCase {
    const char* name;
    std::function<TResponse(const TRequest&)> second;
    QByteArray expected;
  };
  const TCase cases[] = {
      // If-Range does not match: the whole new file comes with 200.
      {"changed", [&](const TRequest& req) { return RangedFile(req, newFile, "\"v2\""); }, newFile},
      // Ranges ignored: 200 with everything.
      {"no ranges", [&](const TRequest&) { return Ok(oldFile, {{"ETag", "\"v1\""}}); }, oldFile},
      // A range that starts elsewhere than asked.
      {"wrong range",
       [&](const TRequest& req) {
         // A request without Range gets the whole file. A Range request gets bytes from offset 5,
         // marked 206, whereas the client asked from 10000. The client must refuse this answer; a
         // plain request after that reaches the first branch and brings oldFile.
         if (req.Header("Range").isEmpty()) return Ok(oldFile, {{"ETag", "\"v1\""}});
         TResponse r = Ok(oldFile.mid(5), {{"ETag", "\"v1\""}, {"Content-Range", "bytes 5-29999/30000"}});
         r.Status = 206;
         return r;
       },
       oldFile},
  };
  for (const auto& c : cases) {
    // Removes the target left by the previous case so that this case's result is the only one
    // compared.
    QFile::remove(Target());
    // A fresh counter per case: the first call answers with a cut at 10000 bytes, and every later
    // call goes to the case's own answer.
    std::atomic<int> calls{0};
    server.Route("/setup", [&](const TRequest& req) {
      if (calls++ == 0) {
        TResponse r = RangedFile(req, oldFile, "\"v1\"");
        r.CutAfter = 10000;
        return r;
      }
      return c.second(req);
    });
    TDownloadOptions o = Options(QStringLiteral("/setup"), true);
    EXPECT_FALSE(DownloadToFile(o).Ok) << c.name;
    const TDownloadResult r = DownloadToFile(o);
    EXPECT_TRUE(r.Ok) << c.name << " " << r.Error.toStdString();
    EXPECT_EQ(ReadFileBytes(Target()), c.expected) << c.name;
    EXPECT_EQ(Files(), QStringList{QStringLiteral("setup")}) << c.name;
  }
}

TEST_F(DownloadTest, OnlyABrokenTransferOfAResumableDownloadIsKept) {
  const QByteArray file = Pattern(8000);
  // A default TRequest carries no Range, so this fixed answer is the whole file with an ETag; only
  // the cut at 3000 bytes makes it a broken transfer.
  TResponse cut = RangedFile(TRequest(), file, "\"v1\"");
  cut.CutAfter = 3000;
  TResponse noValidator = Ok(file);
  noValidator.CutAfter = 3000;
  server.Route("/cut", cut);
  server.Route("/novalidator", noValidator);
  server.Route("/missing", Status(404));
  struct TCase {
    const char* path;
    bool resumable;
    bool kept;
  };
  const TCase cases[] = {
      {"/cut", true, true},
      {"/cut", false, false},          // the version file is never resumed
      {"/novalidator", true, false},   // nothing to prove the rest belongs to it
      {"/missing", true, false},
  };
  for (const auto& c : cases) {
    // Emptied and made again so that no part left by an earlier case can be resumed here.
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    EXPECT_FALSE(DownloadToFile(Options(QString::fromUtf8(c.path), c.resumable)).Ok);
    EXPECT_EQ(QFile::exists(Part()), c.kept) << c.path << " " << c.resumable;
    EXPECT_FALSE(QFile::exists(Target())) << c.path;
  }
}

TEST_F(DownloadTest, AnAbortedDownloadLeavesNothing) {
  const QByteArray file = Pattern(8000);
  TResponse stall = RangedFile(TRequest(), file, "\"v1\"");
  stall.CutAfter = 2000;
  stall.StallMs = 20000;
  server.Route("/stall", stall);
  std::atomic<bool> stop{false};
  TDownloadOptions o = Options(QStringLiteral("/stall"), true);
  // The read timeout is switched off, so the stop flag raised after 300 ms is what ends the 20 s
  // stall.
  o.ReadTimeoutMs = -1;
  o.StopFlag = &stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
  });
  const TDownloadResult r = DownloadToFile(o);
  stopper.join();
  EXPECT_FALSE(r.Ok);
  // Unlike a broken transfer, an abort removes even the 2000 bytes of a resumable download.
  EXPECT_TRUE(Files().isEmpty()) << Files().join(u' ').toStdString();
}

// The size limit counts the whole file, a resumed part included; the free
// space counts what is still to be written. Either is refused from the
// announced size before anything is written, and from the received size
// when none is announced.
TEST_F(DownloadTest, AFileBiggerThanTheLimitOrTheFreeSpaceIsRefused) {
  const QByteArray file = Pattern(20000);
  TResponse unannounced = Ok(file);
  // Served without an announced length, so the limits can only be applied to the bytes as they
  // arrive.
  unannounced.ContentLength = -2;
  server.Route("/unannounced", unannounced);
  struct TCase {
    const char* name;
    const char* path;
    qint64 maxSize;
    qint64 freeSpace;  // -1: not checked
    qint64 resumedPart;
    TDownloadFailure failure;
  };
  // "Resumed over the limit" counts 5000 kept bytes plus 15000 sent as 20000 > 19999. In "the rest
  // fits", 15000 of free space meets 20000 - 5000, and the 20000 limit meets the whole file.
  // "Exactly fits" shows that both bounds include their own value.
  const TCase cases[] = {
      {"announced over the limit", "/announced", 19999, -1, 0, TDownloadFailure::TooLarge},
      {"received over the limit", "/unannounced", 19999, -1, 0, TDownloadFailure::TooLarge},
      {"resumed over the limit", "/announced", 19999, -1, 5000, TDownloadFailure::TooLarge},
      {"announced over the free space", "/announced", -1, 19999, 0, TDownloadFailure::NoSpace},
      {"received over the free space", "/unannounced", -1, 19999, 0, TDownloadFailure::NoSpace},
      {"the rest fits beside a resumed part", "/announced", 20000, 15000, 5000, TDownloadFailure::None},
      {"exactly fits", "/unannounced", 20000, 20000, 0, TDownloadFailure::None},
  };
  for (const auto& c : cases) {
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
    server.Route("/announced", [&](const TRequest& req) { return RangedFile(req, file, "\"v1\""); });
    TDownloadOptions o = Options(QString::fromUtf8(c.path), true);
    // Fakes an earlier broken transfer: the first `resumedPart` bytes, plus an .info file holding
    // the address and the ETag, one per line.
    if (c.resumedPart > 0) {
      QFile part(Part());
      ASSERT_TRUE(part.open(QIODevice::WriteOnly));
      part.write(file.left(c.resumedPart));
      part.close();
      QFile info(Part() + QStringLiteral(".info"));
      ASSERT_TRUE(info.open(QIODevice::WriteOnly));
      info.write(o.Url.toUtf8() + "\n\"v1\"\n");
    }
    o.MaxSize = c.maxSize;
    // Counts calls to FreeSpace; when a free space is given, it must be asked at least once, and
    // when none is given it stays unset.
    int asked = 0;
    if (c.freeSpace >= 0)
      o.FreeSpace = [&] {
        ++asked;
        return c.freeSpace;
      };
    const TDownloadResult r = DownloadToFile(o);
    EXPECT_EQ(r.Failure, c.failure) << c.name << " " << r.Error.toStdString();
    EXPECT_EQ(r.Ok, c.failure == TDownloadFailure::None) << c.name;
    if (c.freeSpace >= 0) {
      EXPECT_GE(asked, 1) << c.name;
    }
    if (r.Ok) {
      EXPECT_EQ(ReadFileBytes(Target()), file) << c.name;
      EXPECT_EQ(Files(), QStringList{QStringLiteral("setup")}) << c.name;
    } else {
      // A refused file leaves nothing behind, not even the resumed part.
      EXPECT_TRUE(Files().isEmpty()) << c.name << " " << Files().join(u' ').toStdString();
    }
  }
}

// Exactly 64 digits are accepted, either case; one digit too few or too many, a 'g', or an empty
// text are refused.
TEST(Sha256Text, AcceptsExactlySixtyFourHexDigits) {
  EXPECT_TRUE(IsSha256Text(QString(64, u'a')));
  EXPECT_TRUE(IsSha256Text(QString(32, u'F') + QString(32, u'0')));
  EXPECT_FALSE(IsSha256Text(QString(63, u'a')));
  EXPECT_FALSE(IsSha256Text(QString(65, u'a')));
  EXPECT_FALSE(IsSha256Text(QString(63, u'a') + u'g'));
  EXPECT_FALSE(IsSha256Text(QString()));
}

}  // namespace
