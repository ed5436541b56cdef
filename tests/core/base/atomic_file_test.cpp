// Atomic writes: a write that stops short keeps the old file and says why; a
// name that is not a regular file is refused at once; a write through links
// replaces the file the system opens; what the old file was (its owner,
// permissions, access list and attributes, a symbolic link to it) carries
// over to the new one; a write told done has its folder synced.

#include <dirent.h>
#include <dlfcn.h>
#include <poll.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>

#include "core/base/atomicfile.h"
#include "core/base/file_access.h"
#include "core/base/sysreason.h"
#include "tests/core/base/bind_mount.h"
#include "tests/core/base/file_user.h"
#include "tests/core/base/hidden_name.h"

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

qsizetype OpenFiles() {
  return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every name in the folder, hidden ones and pipes included.
QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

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
  const qsizetype before = OpenFiles();

  ASSERT_TRUE(SaveFileAtomic(path, QByteArray(size, 'b')));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(size, 'b'));
  f.close();
  QDeadlineTimer deadline(5000);
  while (OpenFiles() > before && !deadline.hasExpired()) QThread::msleep(5);
  EXPECT_EQ(OpenFiles(), before);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// When no thread can be started to close the replaced file, whatever the
// reason, the write closes it itself and succeeds.
TEST(AtomicFile, AReplacedFileIsClosedInPlaceWhenNoThreadStarts) {
  QTemporaryDir dir;
  const QString path = dir.filePath("project.alw");
  const qsizetype size = 20 << 20;
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray(size, 'a')));
  const qsizetype before = OpenFiles();
  int starts = 0;
  SetCloserThreadStartHook([&starts] {
    ++starts;
    throw 42;  // not even a std::exception
  });
  QString error;
  const bool ok = SaveFileAtomic(path, QByteArray(size, 'b'), &error);
  SetCloserThreadStartHook(nullptr);
  EXPECT_TRUE(ok) << error.toStdString();
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(OpenFiles(), before);  // closed already, not some time later
  EXPECT_EQ(ReadAll(path), QByteArray(size, 'b'));
  EXPECT_EQ(Names(dir.path()), QStringList{"project.alw"});
}

// A named pipe, a link to one, or a socket under the name: the write is
// refused at once with a reason, and the name stays what it was. (Opening a
// pipe to read waits for a writer; the guard below opens its writing end if
// the write hangs there, so the test ends either way.)
TEST(AtomicFile, ANameThatIsNotARegularFileIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath("pipe.alw");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  const QString link = dir.filePath("link.alw");
  ASSERT_TRUE(QFile::link(fifo, link));
  const QString socketPath = dir.filePath("socket.alw");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const QByteArray socketName = QFile::encodeName(socketPath);
  ASSERT_LT(size_t(socketName.size()), sizeof(addr.sun_path));
  std::memcpy(addr.sun_path, socketName.constData(), size_t(socketName.size()));
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)), 0);
  const QStringList names = Names(dir.path());

  for (const QString& path : {fifo, link, socketPath}) {
    SCOPED_TRACE(path.toStdString());
    // Big enough for the old file to be worth holding, were it a file.
    const QByteArray bytes(20 << 20, 'x');
    QString error;
    auto write = std::async(std::launch::async, [&] { return SaveFileAtomic(path, bytes, &error); });
    if (write.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      const int unblock = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      write.wait();
      if (unblock >= 0) ::close(unblock);
      ADD_FAILURE() << "the write waited on the pipe";
    }
    EXPECT_FALSE(write.get());
    EXPECT_EQ(error.toStdString(), NotRegularFileReason().toStdString());
    EXPECT_EQ(Names(dir.path()), names);
  }
  EXPECT_EQ(QFileInfo(fifo).isFile(), false);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  ::close(sock);
}

// What the user set up around a file outlives its replacement: the old
// file's permissions, and a symbolic link that led to it. A new file gets the
// usual permissions.
TEST(AtomicFile, AReplacedFileKeepsItsPermissionsAndItsLinks) {
  QTemporaryDir dir;
  const QString real = dir.filePath("real.alw");
  ASSERT_TRUE(SaveFileAtomic(real, QByteArray("old")));
  ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
  const QString link = dir.filePath("link.alw");
  ASSERT_TRUE(QFile::link(QStringLiteral("real.alw"), link));

  ASSERT_TRUE(SaveFileAtomic(link, QByteArray("new")));
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(real), QByteArray("new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const mode_t mask = ::umask(022);
  ASSERT_TRUE(SaveFileAtomic(dir.filePath("fresh.alw"), QByteArray("x")));
  ::umask(mask);
  ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("fresh.alw")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(Names(dir.path()), (QStringList{"fresh.alw", "link.alw", "real.alw"}));
}

// A write given up (not committed, or failed on the way) leaves the old
// file and no temporary copy. Where the system allows, the copy has no name
// while it is written, so not even a write cut short by a crash leaves one.
TEST(AtomicFile, AWriteGivenUpLeavesTheOldFileAndNoCopy) {
  QTemporaryDir dir;
  const QString path = dir.filePath("project.alw");
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray("old")));
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed copy" : "named copy");
    UseUnnamedTempFiles(unnamed);
    {
      TAtomicFile f(path);
      ASSERT_TRUE(f.Open());
      ASSERT_TRUE(f.Write(QByteArray(200 << 10, 'n')));  // past the buffer, so the copy has bytes
      EXPECT_EQ(Names(dir.path()).size(), unnamed ? 1 : 2);
    }
    EXPECT_EQ(Names(dir.path()), QStringList{"project.alw"});
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    {
      TAtomicFile f(path);
      InjectAtomicWriteFailures(1);
      ASSERT_TRUE(f.Open());
      EXPECT_FALSE(f.Write(QByteArray("new")));
      EXPECT_FALSE(f.Commit());
      EXPECT_EQ(f.ErrorString().toStdString(), SystemReasonText(ENOSPC).toStdString());
    }
    EXPECT_EQ(Names(dir.path()), QStringList{"project.alw"});
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    ASSERT_TRUE(SaveFileAtomic(path, QByteArray("new")));
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
    ASSERT_TRUE(SaveFileAtomic(path, QByteArray("old")));
  }
  UseUnnamedTempFiles(true);
}

namespace {

// Every regular file under `root` (links not followed) with its bytes, and
// every symbolic link with its text, by path relative to `root`.
std::map<std::string, std::string> Tree(const QString& root) {
  std::map<std::string, std::string> tree;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info = it.nextFileInfo();
    const std::string name = QDir(root).relativeFilePath(info.filePath()).toStdString();
    if (info.isSymLink()) {
      char text[PATH_MAX];
      const ssize_t n = ::readlink(QFile::encodeName(info.filePath()).constData(), text, sizeof text);
      tree[name] = "-> " + std::string(text, n < 0 ? 0 : size_t(n));
    } else if (info.isFile()) {
      tree[name] = ReadAll(info.filePath()).toStdString();
    }
  }
  return tree;
}

}  // namespace

// A save through symbolic links writes the file the system opens under that
// name: each link is taken from the folder that really holds it, so a ".."
// in a link that lies behind a link to a folder leads where the system goes,
// and a link to a file not yet there gives the place of the new file. The
// links stay as they were, and nothing is written anywhere else.
TEST(AtomicFile, ASaveThroughLinksWritesTheFileTheSystemOpens) {
  const struct {
    const char* path;     // what the save is given
    const char* written;  // the file that gets the new bytes; none when the save fails
  } cases[] = {
      {"dirlink/class.alw", "real/data/class.alw"},
      {"chain.alw", "real/data/class.alw"},  // a link to a link behind a link to a folder
      {"absolute.alw", "real/data/class.alw"},
      {"dirlink/new.alw", "real/data/new.alw"},
      {"loop1.alw", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QTemporaryDir dir;
    const QString root = dir.path() + '/';
    ASSERT_TRUE(QDir().mkpath(root + "real/sub"));
    ASSERT_TRUE(QDir().mkpath(root + "real/data"));
    ASSERT_TRUE(QDir().mkpath(root + "data"));  // where the links' text would lead, read as text
    ASSERT_TRUE(SaveFileAtomic(root + "real/data/class.alw", "old"));
    ASSERT_TRUE(QFile::link("real/sub", root + "dirlink"));
    ASSERT_TRUE(QFile::link("../data/class.alw", root + "real/sub/class.alw"));
    ASSERT_TRUE(QFile::link("../data/new.alw", root + "real/sub/new.alw"));  // nothing there yet
    ASSERT_TRUE(QFile::link("dirlink/class.alw", root + "chain.alw"));
    ASSERT_TRUE(QFile::link(root + "dirlink/class.alw", root + "absolute.alw"));
    ASSERT_TRUE(QFile::link("loop2.alw", root + "loop1.alw"));
    ASSERT_TRUE(QFile::link("loop1.alw", root + "loop2.alw"));
    std::map<std::string, std::string> expected = Tree(root);

    QString error;
    const bool ok = SaveFileAtomic(root + c.path, "new", &error);
    if (c.written) {
      EXPECT_TRUE(ok) << error.toStdString();
      EXPECT_EQ(ReadAll(root + c.path), QByteArray("new"));
      expected[c.written] = "new";
    } else {
      EXPECT_FALSE(ok);
      EXPECT_EQ(error.toStdString(), SystemReasonText(ELOOP).toStdString());
    }
    EXPECT_EQ(Tree(root), expected);
  }
}

// The folder is synced after the rename. Should that fail, the new file is in
// place but may not survive a crash of the system: the write fails, saying so
// with the system's reason. A file system that cannot sync a folder is taken
// as it is.
TEST(AtomicFile, AFolderThatCannotBeSyncedFailsTheWriteAndSaysTheFileIsInPlace) {
  const struct {
    int error;
    bool ok;
  } cases[] = {{EIO, false}, {ENOSPC, false}, {EINVAL, true}};
  for (const bool unnamed : {true, false}) {
    UseUnnamedTempFiles(unnamed);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed copy, " : "named copy, ") + std::strerror(c.error));
      QTemporaryDir dir;
      const QString path = dir.filePath("project.alw");
      ASSERT_TRUE(SaveFileAtomic(path, QByteArray("old")));
      InjectFolderSyncFailure(c.error);
      QString error;
      EXPECT_EQ(SaveFileAtomic(path, QByteArray("new"), &error), c.ok);
      InjectFolderSyncFailure(0);
      EXPECT_EQ(error.toStdString(), c.ok ? "" : FolderNotSyncedReason(c.error).toStdString());
      if (!c.ok) {
        EXPECT_TRUE(error.endsWith(SystemReasonText(c.error))) << error.toStdString();
      }
      EXPECT_EQ(ReadAll(path), QByteArray("new"));
      EXPECT_EQ(Names(dir.path()), QStringList{"project.alw"});
    }
  }
  UseUnnamedTempFiles(true);
}

namespace {

// Every extended attribute of `path`, the access list included.
std::map<std::string, std::string> Xattrs(const QString& path) {
  std::map<std::string, std::string> xattrs;
  const QByteArray file = QFile::encodeName(path);
  char names[4096];
  const ssize_t n = ::llistxattr(file.constData(), names, sizeof names);
  for (ssize_t i = 0; i < n; i += ssize_t(std::strlen(names + i)) + 1) {
    char value[4096];
    const ssize_t size = ::lgetxattr(file.constData(), names + i, value, sizeof value);
    xattrs[names + i] = size < 0 ? "(unreadable)" : std::string(value, size_t(size));
  }
  return xattrs;
}

// An access list as the system keeps it in "system.posix_acl_access" (and
// a folder's default one in "system.posix_acl_default").
struct TAclEntry {
  uint16_t tag;  // 1 owner, 2 a user, 4 group, 8 a group, 0x10 mask, 0x20 others
  uint16_t perm;
  uint32_t id = uint32_t(-1);
};
QByteArray AclValue(std::initializer_list<TAclEntry> entries) {
  QByteArray value;
  const auto put = [&value](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) value += char((v >> (8 * i)) & 0xff);
  };
  put(2, 4);  // the format's version
  for (const TAclEntry& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return value;
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr uid_t kDaemon = 1;  // its own group has the same number

using albumora::test::TBindMount;
using albumora::test::TFileUser;
using albumora::test::MakeSharedFolder;

}  // namespace

// What the replaced file had besides its bytes goes to the new one: owner
// and group where the writer may keep them (root keeps both, a member of the
// file's group keeps the group), every permission bit with setgid, the
// access list and the extended attributes. A writer who cannot keep the
// owner names the old owner in the list with the rights he had, unless the
// group gives him those, as the system says who is in it. An access
// list the copy got from its folder, where the old file had none, does not
// stay. Files of other users need root to make.
TEST(AtomicFile, AReplacedFileKeepsWhatItHadBesidesItsBytes) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of other users needs root";
  const QByteArray acl = AclValue({{1, 6}, {2, 6, kDaemon}, {4, 6}, {0x10, 6}, {0x20, 4}});
  // The list after the save: the old one, one that names the old owner with
  // his rights instead of the writer, or none.
  enum TListAfter { kKept, kOwnerNamed, kNone };
  const struct {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool acl;          // the file has the access list above, and attributes of its own
    bool folderAcl;    // its folder gives new files an access list of its own
    uid_t writer;      // root, or a user working with the groups below
    std::vector<gid_t> writerGroups;
    uid_t newOwner;  // the new file's, when it is written
    gid_t newGroup;
    bool saved = true;
    TListAfter list = kKept;
  } cases[] = {
      {"root keeps everything", kNobody, kNogroup, 02664, true, false, 0, {}, kNobody, kNogroup},
      {"the folder's list does not come in", 0, 0, 0640, false, true, 0, {}, 0, 0},
      // The old owner is one of the group, as the system says: the group
      // gives him what he had.
      {"a member of the group keeps it", kNobody, kNogroup, 02660, true, false, kDaemon, {kNogroup}, kDaemon,
       kNogroup, true, kNone},
      {"a member of the group keeps it, the old owner not of it", kNobody, kDaemon, 02660, true, false, kDaemon,
       {kDaemon}, kDaemon, kDaemon, true, kOwnerNamed},
      {"anybody else keeps the permissions", kNobody, kNogroup, 0666, false, false, kDaemon, {}, kDaemon, kDaemon},
      // Its attribute would be lost: the write is refused, and nothing changes.
      {"an attribute the writer may not read", kNobody, kNogroup, 0222, true, false, kDaemon, {}, kNobody, kNogroup,
       false},
  };
  for (const bool unnamed : {true, false}) {
    UseUnnamedTempFiles(unnamed);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed copy: " : "named copy: ") + c.what);
      QTemporaryDir dir;
      ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
      const QString folder = dir.filePath("shared");
      ASSERT_TRUE(QDir().mkdir(folder));
      const QByteArray folderName = QFile::encodeName(folder);
      ASSERT_EQ(::chmod(folderName.constData(), 0777), 0);
      const QString path = folder + "/class.alw";
      const QByteArray file = QFile::encodeName(path);
      ASSERT_TRUE(SaveFileAtomic(path, "old"));
      ASSERT_EQ(::chown(file.constData(), c.owner, c.group), 0);
      if (c.acl) {
        if (::setxattr(file.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
          GTEST_SKIP() << "no access lists here";
        ASSERT_EQ(::setxattr(file.constData(), "user.note", "отметка", std::strlen("отметка"), 0), 0);
        // Root alone may read or set a trusted name.
        if (c.writer == 0) {
          ASSERT_EQ(::setxattr(file.constData(), "trusted.tag", "t", 1, 0), 0);
        }
      }
      ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
      if (c.folderAcl) {
        const QByteArray inherited = AclValue({{1, 7}, {4, 7}, {8, 6, 100}, {0x10, 7}, {0x20, 0}});
        if (::setxattr(folderName.constData(), "system.posix_acl_default", inherited.constData(),
                       size_t(inherited.size()), 0) != 0)
          GTEST_SKIP() << "no access lists here";
      }
      std::map<std::string, std::string> xattrs = Xattrs(path);

      QString error;
      bool ok = false;
      if (c.writer == 0) {
        ok = SaveFileAtomic(path, "new", &error);
      } else {
        const TFileUser user(c.writer, c.writer, c.writerGroups);
        ASSERT_TRUE(user.Set());
        ok = SaveFileAtomic(path, "new", &error);
      }
      EXPECT_EQ(ok, c.saved) << error.toStdString();
      if (!c.saved) {
        EXPECT_TRUE(error.endsWith(SystemReasonText(EACCES))) << error.toStdString();
      }
      EXPECT_EQ(ReadAll(path), QByteArray(c.saved ? "new" : "old"));
      struct stat st {};
      ASSERT_EQ(::stat(file.constData(), &st), 0);
      EXPECT_EQ(st.st_uid, c.newOwner);
      EXPECT_EQ(st.st_gid, c.newGroup);
      EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << (st.st_mode & 07777);
      // The writer's own entry goes: it would count for nothing beside the
      // owner's.
      if (c.list == kOwnerNamed) {
        const QByteArray named = AclValue({{1, 6}, {2, 6, kNobody}, {4, 6}, {0x10, 6}, {0x20, 0}});
        xattrs["system.posix_acl_access"] = named.toStdString();
      } else if (c.list == kNone) {
        xattrs.erase("system.posix_acl_access");
      }
      EXPECT_EQ(Xattrs(path), xattrs);
      EXPECT_EQ(Names(folder), QStringList{"class.alw"});
    }
  }
  UseUnnamedTempFiles(true);
}

// A folder its writers may add to but not read (a drop box) cannot be opened
// to be synced; the save syncs the whole file system instead and succeeds.
TEST(AtomicFile, AFolderTheWriterMayNotReadTakesSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "working as another user needs root";
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString folder = dir.filePath("dropbox");
  ASSERT_TRUE(QDir().mkdir(folder));
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0333), 0);
  const QString path = folder + "/class.alw";
  for (const char* bytes : {"first", "second"}) {  // a new file, then one replaced
    SCOPED_TRACE(bytes);
    QString error;
    bool ok = false;
    {
      const TFileUser user(kDaemon, kDaemon, {});
      ASSERT_TRUE(user.Set());
      ok = SaveFileAtomic(path, bytes, &error);
    }
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray(bytes));
    EXPECT_EQ(Names(folder), QStringList{"class.alw"});
  }
}

namespace {

constexpr uid_t kAlice = 2001, kBob = 2002, kCarol = 2003, kDave = 2004, kHank = 2006, kKim = 2007, kIvan = 2008,
                kLena = 2009, kMona = 2010, kSomebody = 2100;
// Every user but ivan, lena and mona has a group of his own with his number.
constexpr gid_t kTeachers = 3001, kStudents = 3002, kUsers = 3003;

struct TPerson {
  std::string name;
  uid_t uid;
  gid_t gid;
  std::vector<gid_t> groups;
};

const TPerson alice{"alice", kAlice, kAlice, {kAlice, kTeachers}};
const TPerson bob{"bob", kBob, kBob, {kBob, kTeachers}};
const TPerson carol{"carol", kCarol, kCarol, {kCarol}};
const TPerson dave{"dave", kDave, kDave, {kDave}};
const TPerson hank{"hank", kHank, kHank, {kHank, kTeachers, kStudents}};
const TPerson kim{"kim", kKim, kKim, {kKim, kTeachers, kCarol}};
const TPerson ivan{"ivan", kIvan, kUsers, {kUsers}};
const TPerson lena{"lena", kLena, kUsers, {kUsers, kStudents}};
const TPerson mona{"mona", kMona, kUsers, {kUsers, kTeachers}};
const TPerson* const kUserDatabase[] = {&alice, &bob, &carol, &dave, &hank, &kim, &ivan, &lena, &mona};

// The people above are the system's users, in the groups they are in, for
// the saves made while this lives; but for those in `unknown`, of whom the
// system knows nothing.
class TUserDatabase {
 public:
  explicit TUserDatabase(std::vector<uid_t> unknown) {
    SetUserGroupsLookup([unknown](uid_t uid) -> std::optional<std::vector<gid_t>> {
      if (std::find(unknown.begin(), unknown.end(), uid) != unknown.end()) return std::nullopt;
      for (const TPerson* p : kUserDatabase)
        if (p->uid == uid) return p->groups;
      return std::nullopt;
    });
  }
  ~TUserDatabase() { SetUserGroupsLookup(nullptr); }
  TUserDatabase(const TUserDatabase&) = delete;
  TUserDatabase& operator=(const TUserDatabase&) = delete;
};

// The people above as they are; then each of them the system knows nothing
// of (`unknown`), and somebody no entry names, in every combination of the
// groups in play, which the kernel may tell apart ("2001/5": alice in the
// first and third group). The users the system knows are asked as they are:
// their files are judged by the groups it gives them.
std::vector<TPerson> Everybody(const std::vector<uid_t>& unknown) {
  std::vector<TPerson> people;
  for (const TPerson* p : kUserDatabase) people.push_back(*p);
  const gid_t inPlay[] = {kTeachers, kStudents, kUsers, kAlice, kBob, kCarol, kDave};
  constexpr int kGroups = int(sizeof inPlay / sizeof inPlay[0]);
  std::vector<uid_t> anyGroups = unknown;
  anyGroups.push_back(kSomebody);
  for (const uid_t uid : anyGroups) {
    for (unsigned set = 0; set < (1u << kGroups); ++set) {
      std::vector<gid_t> groups;
      for (int g = 0; g < kGroups; ++g)
        if (set & (1u << g)) groups.push_back(inPlay[g]);
      people.push_back({std::to_string(uid) + "/" + std::to_string(set), uid,
                        groups.empty() ? kNogroup : groups.front(), groups});
    }
  }
  return people;
}

// What each person may do with `path` ("rw", "r-", "--"), as the kernel
// decides when each opens it.
std::map<std::string, std::string> Access(const QString& path, const std::vector<TPerson>& people) {
  std::map<std::string, std::string> access;
  const QByteArray file = QFile::encodeName(path);
  for (const TPerson& p : people) {
    const TFileUser user(p.uid, p.gid, p.groups);
    const auto can = [&](int flags) {
      const int fd = ::open(file.constData(), flags | O_NOCTTY | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
      return fd >= 0;
    };
    access[p.name] = std::string(can(O_RDONLY) ? "r" : "-") + (can(O_WRONLY) ? "w" : "-");
  }
  return access;
}

// The access of everybody but the writer in groups he is not in: his rights
// go with him into the owner's entry, which no group changes.
std::map<std::string, std::string> AccessBut(std::map<std::string, std::string> access, const TPerson& writer) {
  const std::string his = std::to_string(writer.uid) + "/";
  std::erase_if(access, [&](const auto& entry) { return entry.first.rfind(his, 0) == 0; });
  return access;
}

bool SaveAs(const TPerson& p, const QString& path, const QByteArray& bytes, QString* error) {
  const TFileUser user(p.uid, p.gid, p.groups);
  return user.Set() && SaveFileAtomic(path, bytes, error);
}

// An access list's value in the system's order, to compare with another.
TAcl Sorted(const QByteArray& value) {
  TAcl acl;
  if (!value.isEmpty()) ParseAcl(value, &acl);
  return acl;
}

std::string AclText(const TAcl& acl) {
  std::string text;
  for (const ::TAclEntry& e : acl) text += std::to_string(e.tag) + ":" + std::to_string(e.id) + ":" + std::to_string(e.perm) + " ";
  return text;
}

QByteArray FileAcl(const QString& path) {
  char value[4096];
  const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", value, sizeof value);
  return n < 0 ? QByteArray() : QByteArray(value, int(n));
}

// Alice's file "class.alw" ("old"), of group teachers with `mode`, in a
// folder of teachers with `folderMode`; empty where it cannot be made.
QString AlicesFile(const QTemporaryDir& dir, mode_t folderMode, mode_t mode) {
  const QString folder = MakeSharedFolder(dir, "S", 0, kTeachers, folderMode);
  const QString path = folder + "/class.alw";
  const QByteArray file = QFile::encodeName(path);
  const bool made = !folder.isEmpty() && SaveFileAtomic(path, "old") &&
                    ::chown(file.constData(), kAlice, kTeachers) == 0 && ::chmod(file.constData(), mode) == 0;
  return made ? path : QString();
}

QString Refusal(const QStringList& gain, const QStringList& lose = {}) {
  return AccessWouldChangeReason({gain, lose}, false);
}

// `save` run in a process of its own that has `seconds` to end: a save that
// would go on for ever fails its test in seconds, not at the suite's
// timeout. Nothing where it did not end in time (it is killed then) or told
// nothing; else whether it saved, with `error` as it said.
std::optional<bool> SaveWithin(int seconds, const std::function<bool(QString*)>& save, QString* error) {
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(told[0]);
    QString why;
    const bool saved = save(&why);
    const QByteArray said = QByteArray(saved ? "1" : "0") + why.toUtf8();
    ::_exit(::write(told[1], said.constData(), size_t(said.size())) == ssize_t(said.size()) ? 0 : 1);
  }
  ::close(told[1]);
  if (child < 0) {
    ::close(told[0]);
    return std::nullopt;
  }
  QByteArray said;
  bool ended = false;
  const QDeadlineTimer deadline(seconds * 1000);
  for (;;) {
    pollfd ready{told[0], POLLIN, 0};
    if (::poll(&ready, 1, int(deadline.remainingTime())) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(told[0], buffer, sizeof buffer);
    if (n <= 0) {
      ended = n == 0;
      break;
    }
    said.append(buffer, int(n));
  }
  ::close(told[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!ended || said.isEmpty()) return std::nullopt;
  *error = QString::fromUtf8(said.mid(1));
  return said[0] == '1';
}

// The same where the file system takes no access list.
QString RefusalWithoutList(const QStringList& gain, const QStringList& lose = {}) {
  return AccessWouldChangeReason({gain, lose}, true);
}

// The names in `folder` once a mount in user space lets go of a replaced file
// it hid while it was still open, which it is told of a moment later.
QStringList SettledNames(const QString& folder) {
  QDeadlineTimer settled(5000);
  while (Names(folder).size() > 1 && !settled.hasExpired()) QThread::msleep(10);
  return Names(folder);
}

}  // namespace

// A colleague's save of a project in a shared folder leaves every person
// exactly the rights they had, as the kernel tells when each opens the file:
// a user the file names with the groups the system gives him, anybody else
// whichever groups he is in. The owner and the members who could read or
// write still can and no more, the writer keeps his own rights as the new
// owner, and nobody gains, or the save is refused naming who would gain or
// lose, and the file stays as it was. A mask narrower than an entry holds
// the entry to it, and entries that change nobody's rights do not pile up
// as colleagues save in turn: a member's save of a group file leaves it
// plain, also where the file system takes no access list (a mount that keeps
// none, or that will not set one).
TEST(AtomicFile, AColleaguesSaveLeavesEveryPersonTheRightsTheyHad) {
  if (::geteuid() != 0) GTEST_SKIP() << "working as other users needs root";
  struct TSave {
    const TPerson* by;
    QString refusal = {};  // empty: saved
  };
  const struct {
    const char* what;
    mode_t folderMode;      // of the folder root:teachers
    QByteArray folderAcl;   // its own access list; empty: none
    mode_t fileMode;        // of alice's file
    QByteArray fileAcl;     // empty: none
    std::vector<TSave> saves;
    QByteArray lastAcl;     // the list after the last save; empty: none
    const char* mount = nullptr;  // the bindfs option the folder is seen through; null: the local disk
    gid_t fileGroup = kTeachers;
    std::vector<uid_t> unknown = {};  // users the system has no entry for
  } cases[] = {
      {"closed to the group, opened by name to a colleague who saves, as its owner does",
       02770, {}, 0600, AclValue({{1, 6}, {2, 6, kBob}, {4, 0}, {0x10, 6}, {0x20, 0}}),
       {{&bob}, {&alice}, {&bob}},
       AclValue({{1, 6}, {2, 6, kAlice}, {4, 0}, {0x10, 6}, {0x20, 0}})},
      {"the owner may only read, the colleague who saves read and write",
       02770, {}, 0400, AclValue({{1, 4}, {2, 6, kBob}, {4, 0}, {0x10, 6}, {0x20, 0}}),
       {{&bob}, {&bob}},
       AclValue({{1, 6}, {2, 4, kAlice}, {4, 0}, {0x10, 4}, {0x20, 0}})},
      {"the colleague who saves may write but not read",
       02770, {}, 0420, AclValue({{1, 4}, {2, 6, kBob}, {4, 0}, {0x10, 2}, {0x20, 0}}),
       {{&bob}, {&bob}},
       AclValue({{1, 2}, {2, 4, kAlice}, {4, 0}, {0x10, 4}, {0x20, 0}})},
      // Bob, one of the group, needs no entry once alice saves.
      {"a mask narrower than a named entry and the group",
       02770, {}, 0620, AclValue({{1, 6}, {2, 6, kDave}, {4, 6}, {0x10, 2}, {0x20, 0}}),
       {{&bob}, {&alice}},
       AclValue({{1, 6}, {2, 2, kDave}, {4, 2}, {0x10, 2}, {0x20, 0}})},
      // The group may write, its owner only read: the mask must not hold
      // the group to her entry.
      {"the owner may do less than her group",
       02770, {}, 0460, {},
       {{&bob}},
       AclValue({{1, 6}, {2, 4, kAlice}, {4, 6}, {0x10, 6}, {0x20, 0}})},
      {"members of the group save its plain file in turn",
       02770, {}, 0660, {},
       {{&bob}, {&hank}, {&mona}, {&alice}, {&bob}},
       {}},
      {"members of the group save its plain file in turn, without lists",
       02770, {}, 0660, {},
       {{&bob}, {&hank}, {&mona}, {&alice}, {&bob}},
       {}, "--xattr-none"},
      {"members of the group save its file that the others may read",
       02770, {}, 0664, {},
       {{&hank}, {&bob}},
       {}},
      {"members of the group save its file that the others may read, without lists",
       02770, {}, 0664, {},
       {{&hank}, {&bob}},
       {}, "--xattr-none"},
      // Nobody knows which groups alice is in: only her entry keeps hers.
      {"a member saves the group's file of an owner the system has no entry for",
       02770, {}, 0660, {},
       {{&bob}},
       AclValue({{1, 6}, {2, 6, kAlice}, {4, 6}, {0x10, 6}, {0x20, 0}}), nullptr, kTeachers, {kAlice}},
      {"a colleague outside the group named, saved by a member",
       02770, {}, 0660, AclValue({{1, 6}, {2, 6, kCarol}, {4, 6}, {0x10, 6}, {0x20, 0}}),
       {{&bob}},
       AclValue({{1, 6}, {2, 6, kCarol}, {4, 6}, {0x10, 6}, {0x20, 0}})},
      {"a colleague outside the group named, saved by a member where no list can be set",
       02770, {}, 0660, AclValue({{1, 6}, {2, 6, kCarol}, {4, 6}, {0x10, 6}, {0x20, 0}}),
       {{&bob, RefusalWithoutList({}, {UserLabel(kCarol)})}},
       AclValue({{1, 6}, {2, 6, kCarol}, {4, 6}, {0x10, 6}, {0x20, 0}}), "--xattr-ro"},
      {"a file of a group its owner is not in, saved by a member",
       02770, {}, 0660, {},
       {{&hank}},
       AclValue({{1, 6}, {2, 6, kAlice}, {4, 6}, {0x10, 6}, {0x20, 0}}), nullptr, kStudents},
      {"a file of a group its owner is not in, saved by a member, without lists",
       02770, {}, 0660, {},
       {{&hank, RefusalWithoutList({}, {UserLabel(kAlice)})}},
       {}, "--xattr-none", kStudents},
      // Dave's group had an entry of its own: as the new owning group it
      // keeps what that gave, not what the others had.
      {"the writer's group, named, becomes the owning group",
       0777, {}, 0660, AclValue({{1, 6}, {4, 6}, {8, 6, kDave}, {0x10, 6}, {0x20, 0}}),
       {{&dave}},
       AclValue({{1, 6}, {4, 6}, {8, 6, kTeachers}, {0x10, 6}, {0x20, 0}})},
      {"a folder open by name to a colleague outside its group, saved in turn",
       0770, AclValue({{1, 7}, {2, 7, kCarol}, {4, 7}, {0x10, 7}, {0x20, 0}}),
       0660, AclValue({{1, 6}, {2, 6, kCarol}, {4, 6}, {0x10, 6}, {0x20, 0}}),
       {{&carol}, {&alice}, {&bob}, {&carol}},
       AclValue({{1, 6}, {4, 0}, {8, 6, kTeachers}, {0x10, 6}, {0x20, 0}})},
      {"a file open to all stays plain, whoever saves it",
       02777, {}, 0666, {},
       {{&dave}, {&carol}},
       {}},
      // The others may do more than a group: a member of that group and of
      // the writer's, which must give what the others had, would gain.
      {"the others may do more than the owning group, the writer is not of it",
       0777, {}, 0606, {},
       {{&dave, Refusal({GroupsLabel(kDave, kTeachers)})}},
       {}},
      {"the others may read, the owning group not, the writer named",
       0777, {}, 0604, AclValue({{1, 6}, {2, 6, kCarol}, {4, 0}, {0x10, 6}, {0x20, 4}}),
       {{&carol, Refusal({GroupsLabel(kCarol, kTeachers)})}},
       AclValue({{1, 6}, {2, 6, kCarol}, {4, 0}, {0x10, 6}, {0x20, 4}})},
      {"a named group given less than the others",
       0777, {}, 0664, AclValue({{1, 6}, {2, 6, kIvan}, {4, 6}, {8, 0, kStudents}, {0x10, 6}, {0x20, 4}}),
       {{&ivan, Refusal({GroupsLabel(kStudents, kUsers)})}},
       AclValue({{1, 6}, {2, 6, kIvan}, {4, 6}, {8, 0, kStudents}, {0x10, 6}, {0x20, 4}})},
  };
  for (const bool unnamed : {true, false}) {
    UseUnnamedTempFiles(unnamed);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed copy: " : "named copy: ") + c.what);
      const TUserDatabase database(c.unknown);
      const std::vector<TPerson> everybody = Everybody(c.unknown);
      QTemporaryDir dir;
      const QString folder = MakeSharedFolder(dir, "S", 0, kTeachers, c.folderMode);
      ASSERT_FALSE(folder.isEmpty());
      if (!c.folderAcl.isEmpty() && ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_access",
                                               c.folderAcl.constData(), size_t(c.folderAcl.size()), 0) != 0)
        GTEST_SKIP() << "no access lists here";
      const QString real = folder + "/mine.alw";
      const QByteArray file = QFile::encodeName(real);
      QString error;
      ASSERT_TRUE(SaveAs(alice, real, "alice's", &error)) << error.toStdString();
      ASSERT_EQ(::chown(file.constData(), kAlice, c.fileGroup), 0);
      ASSERT_EQ(::chmod(file.constData(), c.fileMode), 0);
      if (!c.fileAcl.isEmpty() && ::setxattr(file.constData(), "system.posix_acl_access", c.fileAcl.constData(),
                                             size_t(c.fileAcl.size()), 0) != 0)
        GTEST_SKIP() << "no access lists here";
      // Saved and opened where the mount shows it; what it holds is read
      // from the disk below.
      std::optional<TBindMount> mount;
      QString path = real;
      if (c.mount) {
        mount.emplace(folder, dir.filePath("M"), QStringList{QString::fromLatin1(c.mount)});
        if (!mount->Mounted()) GTEST_SKIP() << "no bindfs mount here: " << mount->Error().toStdString();
        path = dir.filePath("M/mine.alw");
      }

      QByteArray bytes = "alice's";
      for (const TSave& save : c.saves) {
        SCOPED_TRACE("saved by " + save.by->name);
        struct stat before {};
        ASSERT_EQ(::stat(file.constData(), &before), 0);
        const QByteArray aclBefore = FileAcl(real);
        const auto access = AccessBut(Access(path, everybody), *save.by);
        const QByteArray next = QByteArray("saved by ") + save.by->name.c_str();
        const bool ok = SaveAs(*save.by, path, next, &error);
        EXPECT_EQ(ok, save.refusal.isEmpty()) << error.toStdString();
        if (ok) bytes = next;
        EXPECT_EQ(error.toStdString(), save.refusal.toStdString());
        EXPECT_EQ(ReadAll(real), bytes);
        EXPECT_EQ(AccessBut(Access(path, everybody), *save.by), access);
        EXPECT_EQ(SettledNames(folder), QStringList{"mine.alw"});
        if (!ok) {
          struct stat after {};
          ASSERT_EQ(::stat(file.constData(), &after), 0);
          EXPECT_EQ(after.st_ino, before.st_ino);
          EXPECT_EQ(after.st_mode, before.st_mode);
          EXPECT_EQ(FileAcl(real), aclBefore);
        }
      }
      EXPECT_EQ(AclText(Sorted(FileAcl(real))), AclText(Sorted(c.lastAcl)));
    }
  }
  UseUnnamedTempFiles(true);
}

// A copy named from its creation (as on every file system in user space) is
// private to its writer until it has the file's owner, group, list and mode:
// a member of the folder's group with no right to the file, who opens every
// copy he sees while a colleague saves, opens none. Whatever he opened then
// would read all that was written to it afterwards.
TEST(AtomicFile, NobodyOpensAColleaguesCopyBeforeItHasItsRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "working as other users needs root";
  QTemporaryDir dir;
  const QString path = AlicesFile(dir, 02770, 0600);
  ASSERT_FALSE(path.isEmpty());
  const QString folder = QFileInfo(path).path();
  const QByteArray file = QFile::encodeName(path);
  const QByteArray acl = AclValue({{1, 6}, {2, 6, kBob}, {4, 0}, {0x10, 6}, {0x20, 0}});
  if (::setxattr(file.constData(), "system.posix_acl_access", acl.constData(), size_t(acl.size()), 0) != 0)
    GTEST_SKIP() << "no access lists here";
  const QByteArray folderName = QFile::encodeName(folder);

  // Hank looks from a process of his own until told to stop, then tells how
  // many copies he saw and how many he opened.
  int stop[2], told[2];
  ASSERT_EQ(::pipe(stop), 0);
  ASSERT_EQ(::pipe(told), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(stop[1]);
    const gid_t groups[] = {kHank, kTeachers, kStudents};
    if (::setgroups(3, groups) != 0 || ::setgid(kHank) != 0 || ::setuid(kHank) != 0) ::_exit(1);
    long counts[2] = {0, 0};  // seen, opened
    pollfd done{stop[0], POLLIN, 0};
    while (::poll(&done, 1, 0) == 0) {
      DIR* d = ::opendir(folderName.constData());
      if (!d) ::_exit(2);
      while (const dirent* e = ::readdir(d)) {
        if (!std::strstr(e->d_name, "~albumora-tmp~")) continue;
        ++counts[0];
        const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
          ++counts[1];
          ::close(fd);
        }
      }
      ::closedir(d);
    }
    ::_exit(::write(told[1], counts, sizeof counts) == ssize_t(sizeof counts) ? 0 : 3);
  }
  ::close(stop[0]);
  ::close(told[1]);

  UseUnnamedTempFiles(false);
  int saved = 0;
  {
    const TFileUser user(bob.uid, bob.gid, bob.groups);
    ASSERT_TRUE(user.Set());
    const QByteArray bytes(64 << 10, 'b');
    for (int i = 0; i < 300; ++i) saved += SaveFileAtomic(path, bytes) ? 1 : 0;
  }
  UseUnnamedTempFiles(true);
  ::close(stop[1]);
  long counts[2] = {-1, -1};
  EXPECT_EQ(::read(told[0], counts, sizeof counts), ssize_t(sizeof counts));
  ::close(told[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(saved, 300);
  EXPECT_GT(counts[0], 0) << "hank never saw a copy: the test shows nothing";
  EXPECT_EQ(counts[1], 0) << "of " << counts[0] << " copies seen";
}

// What a user can do with files of his own, with no rights beyond: the
// setgid bit of his own group, attributes of his own (user.*), an access
// list that names others, a folder whose default list would give a new file
// another. Run by root, the rows work as an ordinary user.
TEST(AtomicFile, AnOrdinaryUsersFileKeepsWhatHeGaveIt) {
  const bool root = ::geteuid() == 0;
  const uid_t me = root ? kDaemon : ::geteuid();
  const gid_t myGroup = root ? kDaemon : ::getegid();
  const uid_t someone = me == kNobody ? kDaemon : kNobody;
  const QByteArray named = AclValue({{1, 6}, {2, 4, someone}, {4, 4}, {8, 6, kNogroup}, {0x10, 6}, {0x20, 0}});
  const QByteArray folderDefault = AclValue({{1, 7}, {2, 7, someone}, {4, 7}, {0x10, 7}, {0x20, 5}});
  const struct {
    const char* what;
    mode_t mode;
    bool attribute;       // user.note
    QByteArray acl;       // the file's own list
    bool defaultList;     // its folder gives new files a list of its own
  } cases[] = {
      {"the setgid bit of his group", 02640, false, {}, false},
      {"an attribute of his own", 0644, true, {}, false},
      {"a list naming others", 0660, true, named, false},
      {"a folder's default list does not come in", 0640, false, {}, true},
      {"nor replaces the file's own", 0660, false, named, true},
  };
  for (const bool unnamed : {true, false}) {
    UseUnnamedTempFiles(unnamed);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed copy: " : "named copy: ") + c.what);
      QTemporaryDir dir;
      const QString folder = MakeSharedFolder(dir, "mine", me, myGroup, 0755);
      ASSERT_FALSE(folder.isEmpty());
      const QByteArray folderName = QFile::encodeName(folder);
      std::optional<TFileUser> user;
      if (root) {
        user.emplace(me, myGroup, std::vector<gid_t>{myGroup});
        ASSERT_TRUE(user->Set());
      }
      const QString path = folder + "/class.alw";
      const QByteArray file = QFile::encodeName(path);
      ASSERT_TRUE(SaveFileAtomic(path, "old"));
      ASSERT_EQ(::chmod(file.constData(), c.mode), 0);
      if (c.attribute && ::setxattr(file.constData(), "user.note", "note", 4, 0) != 0)
        GTEST_SKIP() << "no attributes of users here";
      if (!c.acl.isEmpty() &&
          ::setxattr(file.constData(), "system.posix_acl_access", c.acl.constData(), size_t(c.acl.size()), 0) != 0)
        GTEST_SKIP() << "no access lists here";
      if (c.defaultList && ::setxattr(folderName.constData(), "system.posix_acl_default",
                                      folderDefault.constData(), size_t(folderDefault.size()), 0) != 0)
        GTEST_SKIP() << "no access lists here";
      struct stat before {};
      ASSERT_EQ(::stat(file.constData(), &before), 0);
      const std::map<std::string, std::string> xattrs = Xattrs(path);

      QString error;
      EXPECT_TRUE(SaveFileAtomic(path, "new", &error)) << error.toStdString();
      EXPECT_EQ(ReadAll(path), QByteArray("new"));
      struct stat after {};
      ASSERT_EQ(::stat(file.constData(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << (after.st_mode & 07777);
      EXPECT_EQ(after.st_uid, me);
      EXPECT_EQ(after.st_gid, before.st_gid);
      EXPECT_EQ(Xattrs(path), xattrs);
      EXPECT_EQ(Names(folder), QStringList{"class.alw"});
    }
  }
  UseUnnamedTempFiles(true);
}

// A writer who is not one of the file's group cannot set its setgid bit: the
// save says so and keeps the old file, rather than dropping the bit.
TEST(AtomicFile, ASetgidBitTheWriterCannotKeepIsToldAndTheOldFileKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "working as another user needs root";
  QTemporaryDir dir;
  const QString path = AlicesFile(dir, 02777, 02666);
  ASSERT_FALSE(path.isEmpty());
  const QString folder = QFileInfo(path).path();
  const QByteArray file = QFile::encodeName(path);

  QString error;
  EXPECT_FALSE(SaveAs({"dave", kDave, kDave, {kDave}}, path, "new", &error));
  EXPECT_EQ(error.toStdString(), SetgidNotKeptReason(kTeachers).toStdString());
  EXPECT_EQ(ReadAll(path), QByteArray("old"));
  struct stat st {};
  ASSERT_EQ(::stat(file.constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02666u);
  EXPECT_EQ(st.st_uid, kAlice);
  EXPECT_EQ(Names(folder), QStringList{"class.alw"});
}

// The syncs a write makes, recorded as the system is asked for them: these
// stand in for the C library's fsync and fdatasync in this test program,
// note each call with what it was given, and pass it on.
namespace {

struct TSyncCall {
  bool dataOnly;   // fdatasync
  bool folder;     // the descriptor is a folder's
  ino_t file;      // its file
  ino_t named;     // the file the watched name led to at that moment
};

std::mutex gSyncMutex;
std::vector<TSyncCall>* gSyncCalls = nullptr;
QByteArray gSyncWatched;

void RecordSync(int fd, bool dataOnly) {
  const std::lock_guard lock(gSyncMutex);
  if (!gSyncCalls) return;
  struct stat st {}, named {};
  if (::fstat(fd, &st) != 0) return;
  ::lstat(gSyncWatched.constData(), &named);
  gSyncCalls->push_back({dataOnly, S_ISDIR(st.st_mode), st.st_ino, named.st_ino});
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = Next<int (*)(int)>("fsync");
  RecordSync(fd, false);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = Next<int (*)(int)>("fdatasync");
  RecordSync(fd, true);
  return real(fd);
}

// A write told done survives a crash of the system: the copy is synced whole
// (its size and times too, not only its data) before it takes the name, and
// the folder after, so the new name is on the disk as well.
TEST(AtomicFile, ACopyIsSyncedWholeBeforeTheRenameAndItsFolderAfter) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed copy" : "named copy");
    UseUnnamedTempFiles(unnamed);
    QTemporaryDir dir;
    const QString path = dir.filePath("project.alw");
    ASSERT_TRUE(SaveFileAtomic(path, QByteArray("old")));
    struct stat folder {}, old {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.path()).constData(), &folder), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &old), 0);
    std::vector<TSyncCall> calls;
    {
      const std::lock_guard lock(gSyncMutex);
      gSyncWatched = QFile::encodeName(path);
      gSyncCalls = &calls;
    }
    QString error;
    const bool ok = SaveFileAtomic(path, QByteArray("new"), &error);
    {
      const std::lock_guard lock(gSyncMutex);
      gSyncCalls = nullptr;
    }
    ASSERT_TRUE(ok) << error.toStdString();
    struct stat written {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &written), 0);
    ASSERT_NE(written.st_ino, old.st_ino);
    const auto made = [&](const auto& match) { return std::any_of(calls.begin(), calls.end(), match); };
    EXPECT_TRUE(made([&](const TSyncCall& c) {
      return !c.dataOnly && !c.folder && c.file == written.st_ino && c.named == old.st_ino;
    })) << "no fsync of the copy before the rename";
    EXPECT_FALSE(made([&](const TSyncCall& c) { return c.dataOnly && c.file == written.st_ino; }))
        << "the copy synced without its size and times";
    EXPECT_TRUE(made([&](const TSyncCall& c) {
      return !c.dataOnly && c.folder && c.file == folder.st_ino && c.named == written.st_ino;
    })) << "no fsync of the folder after the rename";
  }
  UseUnnamedTempFiles(true);
}

// On a file system in user space that will not change modes or attributes
// as asked (bindfs with --chmod-ignore, --chmod-deny or --xattr-ro), a save
// gives the new file the old one's mode or is refused saying so, the old file
// kept; a file with nothing the mount refuses saves. Where the mount takes no
// access list, a colleague's save is refused, naming who would gain or lose,
// unless nobody would.
TEST(AtomicFile, SavesOnAMountThatWillNotChangeModesOrAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const QString kept = QStringLiteral("kept");
  const struct {
    const char* option;
    mode_t mode;
    bool attribute;  // user.note
    bool byBob;      // the file is another's, of a group of Bob's, and Bob saves it
    QString error;   // empty: saved
    uid_t owner = kAlice;  // whose it is then
    gid_t group = kTeachers;
    mode_t umask = 022;    // of the writer
  } cases[] = {
      {"--chmod-ignore", 0644, false, false, {}},
      {"--chmod-ignore", 0664, false, false, ModeNotKeptReason(0664, 0644)},
      {"--chmod-deny", 0640, false, false, {}},
      {"--chmod-deny", 0666, false, false, ModeNotKeptReason(0666, 0644)},
      // A umask that takes the owner's write from every new file: the copy
      // made again with the file's mode is no better, and is not made a
      // third time.
      {"--chmod-ignore", 0600, false, false, ModeNotKeptReason(0600, 0400), kAlice, kTeachers, 0277},
      {"--xattr-ro", 0644, false, false, {}},
      {"--xattr-ro", 0644, true, false, kept},
      {"--xattr-ro", 0660, false, true, AccessWouldChangeReason({{}, {UserLabel(kAlice)}}, true)},
      {"--xattr-ro", 0666, false, true, {}},
      // The owner is one of the group, as the system says: the group keeps
      // his rights, and no list is needed.
      {"--xattr-ro", 0660, false, true, {}, kDaemon, kDaemon},
      // The old group may do less than everybody else, and Bob's copy gets
      // the folder's group: without a list, the old group's members gain.
      {"--xattr-none", 0606, false, true, AccessWouldChangeReason({{GroupLabel(kNogroup)}, {}}, true), kAlice,
       kNogroup},
  };
  const TPerson bob{"bob", kBob, kBob, {kBob, kTeachers, kDaemon}};
  const mode_t mask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.mode) + (c.attribute ? " attribute" : "") +
                 (c.byBob ? " by bob, owner " + std::to_string(c.owner) : ""));
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString source = dir.filePath("src");
    ASSERT_TRUE(QDir().mkdir(source));
    ASSERT_EQ(::chown(QFile::encodeName(source).constData(), 0, kTeachers), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 02775), 0);
    const QByteArray real = QFile::encodeName(source + "/class.alw");
    ASSERT_TRUE(SaveFileAtomic(source + "/class.alw", "old"));
    if (c.byBob) {
      ASSERT_EQ(::chown(real.constData(), c.owner, c.group), 0);
    }
    ASSERT_EQ(::chmod(real.constData(), c.mode), 0);
    if (c.attribute) {
      ASSERT_EQ(::setxattr(real.constData(), "user.note", "note", 4, 0), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(real.constData(), &before), 0);

    const TBindMount mount(source, dir.filePath("mnt"), {QString::fromLatin1(c.option)});
    if (!mount.Mounted()) GTEST_SKIP() << "no bindfs mount here: " << mount.Error().toStdString();
    const QString path = dir.filePath("mnt/class.alw");
    QString error;
    ::umask(c.umask);
    const std::optional<bool> saved = SaveWithin(20, [&](QString* why) {
      return c.byBob ? SaveAs(bob, path, "new", why) : SaveFileAtomic(path, "new", why);
    }, &error);
    ::umask(022);
    ASSERT_TRUE(saved.has_value()) << "the save did not end within 20 s";
    const bool ok = *saved;
    EXPECT_EQ(ok, c.error.isEmpty()) << error.toStdString();
    if (c.error == kept) {
      EXPECT_TRUE(error.startsWith(AttributesNotKeptReason(0).chopped(SystemReasonText(0).size())))
          << error.toStdString();
    } else {
      EXPECT_EQ(error.toStdString(), c.error.toStdString());
    }
    EXPECT_EQ(ReadAll(source + "/class.alw"), QByteArray(ok ? "new" : "old"));
    struct stat after {};
    ASSERT_EQ(::stat(real.constData(), &after), 0);
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << std::oct << (after.st_mode & 07777);
    if (!ok) {
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, before.st_uid);
    }
    EXPECT_EQ(SettledNames(source), QStringList{"class.alw"});
  }
  ::umask(mask);
}

namespace {

// A file as a test makes it: its owner, group, mode and attribute user.note.
struct TFileMade {
  uid_t owner;
  gid_t group;
  mode_t mode;
  const char* note;
};

void Make(const QString& path, const QByteArray& bytes, const TFileMade& made) {
  const QByteArray file = QFile::encodeName(path);
  ASSERT_TRUE(SaveFileAtomic(path, bytes));
  ASSERT_EQ(::chown(file.constData(), made.owner, made.group), 0);
  ASSERT_EQ(::chmod(file.constData(), made.mode), 0);
  ASSERT_EQ(::setxattr(file.constData(), "user.note", made.note, std::strlen(made.note), 0), 0);
}

}  // namespace

// Another program may replace the old file at any moment, also right after a
// save opened it. What the new file gets besides its bytes is what the file
// opened had, never what its name leads to a moment later; and the writer
// may save only over a file he may write, as the file system takes him, which
// is asked of the file opened too.
TEST(AtomicFile, TheFileOpenedIsTheOneWhoseOwnerModeAttributesAndRightsCount) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of other users needs root";
  const struct {
    const char* what;
    uid_t writer;  // root, or daemon working with his own group
    TFileMade opened;
    std::optional<TFileMade> swapped;  // put in its place right after the open
    std::optional<TFileMade> saved;    // what the new file is; nullopt: refused
  } cases[] = {
      {"owner, mode and attribute of the file opened", 0, {kNobody, kNogroup, 0640, "opened"},
       TFileMade{kDaemon, kDaemon, 0604, "swapped in"}, TFileMade{kNobody, kNogroup, 0640, "opened"}},
      {"a file the writer may not write is refused", kDaemon, {kNobody, kNogroup, 0644, "opened"}, std::nullopt,
       std::nullopt},
      {"so is one he may not write with one he may put in its place", kDaemon, {kNobody, kNogroup, 0644, "opened"},
       TFileMade{kNobody, kNogroup, 0666, "swapped in"}, std::nullopt},
      {"one he may write is saved, whatever is put in its place", kDaemon, {kNobody, kNogroup, 0666, "opened"},
       TFileMade{kNobody, kNogroup, 0644, "swapped in"}, TFileMade{kDaemon, kDaemon, 0666, "opened"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString folder = MakeSharedFolder(dir, "shared", 0, 0, 0777);
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + "/class.alw", swap = folder + "/swap.alw";
    Make(path, "old", c.opened);
    if (c.swapped) Make(swap, "swapped in", *c.swapped);
    int opens = 0;
    SetOldFileOpenedHook([&] {
      if (opens++ == 0 && c.swapped) {
        ASSERT_EQ(::rename(QFile::encodeName(swap).constData(), QFile::encodeName(path).constData()), 0);
      }
    });
    QString error;
    bool ok = false;
    {
      const TFileUser user(c.writer, c.writer, {c.writer});
      ASSERT_TRUE(user.Set());
      ok = SaveFileAtomic(path, "new", &error);
    }
    SetOldFileOpenedHook(nullptr);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(ok, c.saved.has_value()) << error.toStdString();
    if (!c.saved) {
      EXPECT_EQ(error, SystemReasonText(EACCES));
      EXPECT_EQ(ReadAll(path), QByteArray(c.swapped ? "swapped in" : "old"));
      continue;
    }
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.saved->owner);
    EXPECT_EQ(st.st_gid, c.saved->group);
    EXPECT_EQ(st.st_mode & 07777, c.saved->mode) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(Xattrs(path)["user.note"], c.saved->note);
  }
}

// A file system in user space may tell the name of a file missing for a
// moment while another program renames over it: a save then is no save of a
// new file, and the new file keeps what the old one had. A local disk says a
// name is missing only when it is, which the save takes at its first word.
TEST(AtomicFile, ANameMissingForAMomentIsNoNewFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "making files of other users needs root";
  QTemporaryDir dir;
  const QString source = dir.filePath("source");
  ASSERT_TRUE(QDir().mkpath(source));
  const TBindMount mount(source, dir.filePath("mnt"), {});
  const TFileMade old{kNobody, kNogroup, 0640, "old"};
  const mode_t mask = ::umask(022);
  const struct {
    const char* what;
    bool onMount;                 // else on the local disk
    std::optional<bool> mayHide;  // what the file system is taken for; nullopt: it is asked
    int missedLooks;              // -1: the name is never back
    bool keeps;                   // the new file has the old one's mode and attribute, else a new one's
    int looks;                    // at the name
  } cases[] = {
      {"a file system that hides names", false, true, 3, true, 4},
      {"a local disk, once the name is missing", false, std::nullopt, -1, false, 1},
      {"a bindfs mount", true, std::nullopt, 3, true, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.onMount && !mount.Mounted()) {
      ::umask(mask);
      GTEST_SKIP() << "no bindfs mount here: " << mount.Error().toStdString();
    }
    const QString path = (c.onMount ? dir.filePath("mnt") : source) + "/class.alw";
    QFile::remove(path);
    Make(path, "old", old);
    albumora::test::THiddenName hidden(path, c.mayHide);
    ASSERT_TRUE(hidden.Hide(c.missedLooks));
    QString error;
    EXPECT_TRUE(SaveFileAtomic(path, "new", &error)) << error.toStdString();
    EXPECT_EQ(hidden.Looks(), c.looks);
    EXPECT_EQ(ReadAll(path), QByteArray("new"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, c.keeps ? old.owner : 0u);
    EXPECT_EQ(st.st_mode & 07777, c.keeps ? old.mode : 0644u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(Xattrs(path).count("user.note"), c.keeps ? 1u : 0u);
    QFile::remove(path + ".aside");
  }
  ::umask(mask);
}
