// Leftovers of killed writes: only names of our own shape, unlocked, with our
// content, are removed, by whoever may remove them, before a write needs the
// room; a write in progress keeps its temporary copy.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/base/atomicfile.h"
#include "core/base/stale_temps.h"
#include "tests/core/base/file_user.h"

namespace {

// The format's check: no bytes are not a file of the format, so an empty
// copy goes by the remover's own rule alone.
bool OursHead(const QByteArray& head) { return head.startsWith("OURS"); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList Names(const QString& dir) {
  return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

// Our temporary names carry a marker no user types, and stay within the
// 255 bytes a file name may have however long the file's own name is.
TEST(StaleTemps, OurNamesAreOursAloneAndFitTheFileSystem) {
  const QString longName = QString(120, QChar(u'ж')) + QStringLiteral(".alw");  // 244 bytes
  const QString longest = QString(251, u'a') + QStringLiteral(".alw");            // 255 bytes
  for (const QString& target : {QStringLiteral("class.alw"), longName, longest}) {
    const QString a = NewTempName(target), b = NewTempName(target);
    EXPECT_NE(a, b);
    EXPECT_TRUE(IsTempName(a, target)) << a.toStdString();
    EXPECT_LE(QFile::encodeName(a).size(), 255) << a.toStdString();
    EXPECT_FALSE(IsTempName(target, target));
  }
  const struct {
    const char* name;
    bool ours;
  } cases[] = {
      {"class.alw.~albumora-tmp~Uf3Ghc9q", true},
      {"class.alw.~albumora-tmp~00000000", true},
      {"class.alw.Backup", false},  // the user's names, and what older versions made
      {"class.alw.Copy01", false},
      {"class.alw.123456", false},
      {"class.alw.OTHER1", false},
      {"class.alw.UFSGhc", false},
      {"class.alw.~albumora-tmp~Uf3Ghc9", false},    // too short
      {"class.alw.~albumora-tmp~Uf3Ghc9qq", false},  // too long
      {"class.alw.~albumora-tmp~Uf3Ghc9-", false},
      {"class.alw.~albumora-tmp~Uf3Ghc9ж", false},
      {"other.alw.~albumora-tmp~Uf3Ghc9q", false},  // another file's
      {"class.alw~albumora-tmp~Uf3Ghc9q", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTempName(QString::fromUtf8(c.name), "class.alw"), c.ours) << c.name;

  // A file of the longest name is written and its leftover found.
  QTemporaryDir dir;
  const QString path = dir.filePath(longest);
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray("OURS new")));
  WriteFile(dir.filePath(NewTempName(longest)), "OURS left");
  EXPECT_EQ(RemoveStaleTemps(path, OursHead), 1);
  EXPECT_EQ(Names(dir.path()), QStringList{longest});
}

// A candidate is removed only when it is a regular file (not a pipe, not a
// link), nobody holds its lock, and its bytes are ours or it has none (a
// save killed at once); a write in progress in this process keeps its copy
// and then commits.
TEST(StaleTemps, OnlyUnlockedCopiesOfOurFormatAreRemoved) {
  QTemporaryDir dir;
  const QString path = dir.filePath("class.alw");
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray("OURS old")));
  const QString stale = "class.alw.~albumora-tmp~Stale001";
  const QString foreign = "class.alw.~albumora-tmp~Foreign1";
  const QString locked = "class.alw.~albumora-tmp~Locked01";
  const QString fifo = "class.alw.~albumora-tmp~Fifo0001";
  const QString linked = "class.alw.~albumora-tmp~Link0001";
  const QString empty = "class.alw.~albumora-tmp~Empty001";
  WriteFile(dir.filePath(stale), "OURS left by a killed save");
  WriteFile(dir.filePath(foreign), "FOREIGN, not a file of this format");
  WriteFile(dir.filePath(locked), "OURS held by some process");
  WriteFile(dir.filePath(empty), "");
  WriteFile(dir.filePath("target.alw"), "OURS the target of a link");
  ASSERT_TRUE(QFile::link("target.alw", dir.filePath(linked)));
  ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(fifo)).constData(), 0644), 0);
  const int holder = ::open(QFile::encodeName(dir.filePath(locked)).constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  // A copy named from its start, as where the system has no unnamed files, so
  // it is there to be found while it is written.
  UseUnnamedTempFiles(false);
  TAtomicFile live(path);
  const bool opened = live.Open();
  UseUnnamedTempFiles(true);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(live.Write(QByteArray("OURS new") + QByteArray(200 << 10, 'n')));  // past the buffer
  const QStringList before = Names(dir.path());
  ASSERT_EQ(before.size(), 9);

  EXPECT_EQ(RemoveStaleTemps(path, OursHead), 2);
  QStringList expected = before;
  expected.removeOne(stale);
  expected.removeOne(empty);
  EXPECT_EQ(Names(dir.path()), expected);

  EXPECT_TRUE(live.Commit()) << live.ErrorString().toStdString();
  ::close(holder);  // now a leftover like any other
  EXPECT_EQ(RemoveStaleTemps(path, OursHead), 1);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath(locked)));
  QFile result(path);
  ASSERT_TRUE(result.open(QIODevice::ReadOnly));
  EXPECT_TRUE(result.readAll().startsWith("OURS new"));
}

// Through a link behind a link to a folder, the leftovers are looked for
// beside the file the system opens, never where the link's text leads when
// read as text.
TEST(StaleTemps, LeftoversAreFoundBesideTheFileALinkLeadsTo) {
  QTemporaryDir dir;
  const QString root = dir.path() + '/';
  ASSERT_TRUE(QDir().mkpath(root + "real/sub"));
  ASSERT_TRUE(QDir().mkpath(root + "real/data"));
  ASSERT_TRUE(QDir().mkpath(root + "data"));
  WriteFile(root + "real/data/class.alw", "OURS the project");
  ASSERT_TRUE(QFile::link("real/sub", root + "dirlink"));
  ASSERT_TRUE(QFile::link("../data/class.alw", root + "real/sub/class.alw"));
  const QString leftover = root + "real/data/class.alw.~albumora-tmp~Stale001";
  const QString elsewhere = root + "data/class.alw.~albumora-tmp~Stale002";
  WriteFile(leftover, "OURS left by a killed save");
  WriteFile(elsewhere, "OURS left by a killed save of another file");

  EXPECT_EQ(RemoveStaleTemps(root + "dirlink/class.alw", OursHead), 1);
  EXPECT_FALSE(QFileInfo::exists(leftover));
  EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

// A save whose copy, named from its creation, is looked at as a leftover
// before the save has locked it and given it its rights keeps it: the
// remover, be it the writer himself or a colleague who may not open the
// private copy, leaves it alone while a write of the folder is making its
// copy. Where the writer could not lock the folder (one he may only write
// to), the copy may be taken, and the save makes another. Either way the
// save succeeds and leaves nothing behind. The remover looks from a process
// of its own, as another copy of the program would.
TEST(StaleTemps, ACopyBeingMadeIsLeftAloneOrMadeAgain) {
  using albumora::test::TFileUser;
  constexpr uid_t kAlice = 2001, kBob = 2002;
  constexpr gid_t kTeachers = 3001;
  const bool root = ::geteuid() == 0;
  const uid_t me = ::geteuid();
  const struct {
    const char* what;
    bool shared;        // a folder of teachers, bob saving alice's file; root only
    mode_t folderMode;  // of the shared folder
    uid_t remover;
    std::vector<gid_t> removerGroups;
    int removed;
  } cases[] = {
      {"the writer himself looks", false, 0, me, {}, 0},
      {"a colleague who may not open the copy looks", true, 02770, kAlice, {kAlice, kTeachers}, 0},
      {"the writer may not read the folder", true, 0333, 0, {}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.shared && !root) continue;  // working as other users needs root
    QTemporaryDir dir;
    const QString folder = c.shared ? albumora::test::MakeSharedFolder(dir, "S", 0, kTeachers, c.folderMode)
                                    : dir.path();
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + "/class.alw";
    ASSERT_TRUE(SaveFileAtomic(path, QByteArray("OURS old")));
    if (c.shared) {
      ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kAlice, kTeachers), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
    }
    int removed = -1, created = 0;
    SetNamedTempCreatedHook([&] {
      if (++created != 1) return;
      const pid_t child = ::fork();
      if (child == 0) {
        const TFileUser remover(c.remover, c.remover, c.removerGroups);
        ::_exit(remover.Set() || !c.shared ? RemoveStaleTemps(path, OursHead) : 99);
      }
      int status = 0;
      if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) removed = WEXITSTATUS(status);
    });
    UseUnnamedTempFiles(false);
    QString error;
    bool ok = false;
    if (c.shared) {
      const TFileUser bob(kBob, kBob, {kBob, kTeachers});
      ok = bob.Set() && SaveFileAtomic(path, QByteArray("OURS new"), &error);
    } else {
      ok = SaveFileAtomic(path, QByteArray("OURS new"), &error);
    }
    UseUnnamedTempFiles(true);
    SetNamedTempCreatedHook(nullptr);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(removed, c.removed);
    EXPECT_EQ(created, 1 + c.removed);
    QFile result(path);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(result.readAll(), QByteArray("OURS new"));
    EXPECT_EQ(Names(folder), QStringList{"class.alw"});
  }
}

// A write given a check of its format removes the leftovers of killed writes
// of its file when it opens, before its own copy takes room on the disk (a
// full disk would otherwise stay full), and commits.
TEST(StaleTemps, AWriteRemovesLeftoversBeforeItNeedsTheRoom) {
  QTemporaryDir dir;
  const QString path = dir.filePath("class.alw");
  ASSERT_TRUE(SaveFileAtomic(path, QByteArray("OURS old")));
  const QString left = dir.filePath("class.alw.~albumora-tmp~Stale001");
  WriteFile(left, "OURS left by a killed save");
  WriteFile(dir.filePath("class.alw.~albumora-tmp~Foreign1"), "FOREIGN");

  TAtomicFile file(path, OursHead);
  ASSERT_TRUE(file.Open()) << file.ErrorString().toStdString();
  EXPECT_FALSE(QFileInfo::exists(left));
  ASSERT_TRUE(file.Write(QByteArray("OURS new")));
  EXPECT_TRUE(file.Commit()) << file.ErrorString().toStdString();
  EXPECT_EQ(Names(dir.path()), (QStringList{"class.alw", "class.alw.~albumora-tmp~Foreign1"}));
}

// In a folder shared by a group, what a colleague's killed save of the
// owner's file left is removed by the owner's next save: a copy killed as it
// was made, still private to the colleague, which the owner may not open; an
// empty one with the file's rights; one with part of the file.
TEST(StaleTemps, ALeftoverOfAColleaguesKilledSaveIsRemovedByTheNextSave) {
  if (::geteuid() != 0) GTEST_SKIP() << "working as other users needs root";
  using albumora::test::TFileUser;
  constexpr uid_t kAlice = 2001, kBob = 2002;
  constexpr gid_t kTeachers = 3001;
  const struct {
    const char* what;
    bool killedAtCreation;
    qsizetype written;
  } cases[] = {
      {"killed as it made its copy", true, 0},
      {"killed before its first byte", false, 0},
      {"killed part-way", false, 200 << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString folder = albumora::test::MakeSharedFolder(dir, "S", 0, kTeachers, 02770);
    ASSERT_FALSE(folder.isEmpty());
    const QString path = folder + "/class.alw";
    ASSERT_TRUE(SaveFileAtomic(path, QByteArray("OURS old")));
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kAlice, kTeachers), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);

    // Bob's save, its copy named from its start, as where the system has no
    // unnamed files; killed, or ended without a word once it wrote.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const TFileUser bob(kBob, kBob, {kBob, kTeachers});
      UseUnnamedTempFiles(false);
      if (c.killedAtCreation) SetNamedTempCreatedHook([] { ::raise(SIGKILL); });
      TAtomicFile file(path);
      const bool ok = bob.Set() && file.Open() && file.Write(QByteArray("OURS new") + QByteArray(c.written, 'n'));
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (c.killedAtCreation) {
      ASSERT_TRUE(WIFSIGNALED(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ASSERT_EQ(Names(folder).size(), 2);

    QString error;
    bool ok = false;
    {
      const TFileUser alice(kAlice, kAlice, {kAlice, kTeachers});
      ASSERT_TRUE(alice.Set());
      TAtomicFile file(path, OursHead);
      ok = file.Open() && file.Write(QByteArray("OURS alice's")) && file.Commit();
      error = file.ErrorString();
    }
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(Names(folder), QStringList{"class.alw"});
  }
}
