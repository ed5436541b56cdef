#include "core/base/missing_name.h"

#include <sys/statfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "core/base/atomicfile.h"

namespace {

// Misses in a row that make a name gone where names may hide, and the
// longest wait between two looks: the looks span some 30 ms, many times
// the moment a file system in user space takes to rename, also on a busy
// machine.
constexpr int kMissesWhereHidden = 6;
constexpr int kLongestWaitMs = 16;

// Local file systems, which rename in one step for whoever looks at the
// name (statfs f_type).
constexpr unsigned long kLocalFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // xfs
    0x9123683E,  // btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // f2fs
    0x794C7630,  // overlayfs
    0xCA451A4E,  // bcachefs
    0x2FC12FC1,  // zfs
    0x3153464A,  // jfs
    0x52654973,  // reiserfs
    0x3434,      // nilfs2
    0x4D44,      // vfat, msdos
    0x2011BAB0,  // exfat
};

std::atomic<int> gAssumed{-1};  // -1: each file system's own answer

std::mutex gHookMutex;
std::atomic<bool> gHookSet{false};
TNameLookHook gLookHook;

// The error a test's hook answers the look with; 0: the look goes on.
int RunLookHook(const QByteArray& path, int look) {
  if (!gHookSet.load()) return 0;
  TNameLookHook hook;
  {
    const std::lock_guard lock(gHookMutex);
    hook = gLookHook;
  }
  return hook ? hook(path, look) : 0;
}

bool Missed(int err) { return err == ENOENT || err == ESTALE; }

}  // namespace

bool NamesMayHide(const QByteArray& path) {
  if (const int assumed = gAssumed.load(); assumed >= 0) return assumed != 0;
  // The folder that holds (or would hold) the file, links followed as a
  // write follows them; where it is not there, the nearest one above it.
  QByteArray folder = QFile::encodeName(AtomicWriteTarget(QFile::decodeName(path)));
  for (;;) {
    const qsizetype slash = folder.lastIndexOf('/');
    folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : folder.left(slash);
    struct statfs fs {};
    if (::statfs(folder.constData(), &fs) == 0) {
      const auto type = static_cast<unsigned long>(fs.f_type);
      return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), type) ==
             std::end(kLocalFileSystems);
    }
    // Not known: the name is given the time it may need.
    if (!Missed(errno) || folder == "/" || folder == ".") return true;
  }
}

bool TNameLook::MayHide() {
  if (!fMayHide) fMayHide = NamesMayHide(fPath);
  return *fMayHide;
}

int TNameLook::Stat(struct stat* st) {
  if (fPath.isEmpty()) return ENOENT;
  for (;;) {
    // 1 ms before the second look, twice as long before each next one, up to
    // the longest wait.
    if (fLooks > 0 && MayHide()) ::usleep(useconds_t(std::min(1000 << std::min(fLooks - 1, 8), kLongestWaitMs * 1000)));
    int err = RunLookHook(fPath, fLooks++);
    if (err == 0) {
      if (::stat(fPath.constData(), st) == 0) {
        fMissesInRow = 0;
        return 0;
      }
      err = errno;
    }
    if (!Missed(err)) return err;
    if (++fMissesInRow >= (MayHide() ? kMissesWhereHidden : 1)) return ENOENT;
  }
}

bool NameGone(const QString& path) {
  struct stat st {};
  return path.isEmpty() || TNameLook(QFile::encodeName(path)).Stat(&st) == ENOENT;
}

void AssumeNamesMayHide(std::optional<bool> answer) { gAssumed = answer ? int(*answer) : -1; }

void SetNameLookHook(TNameLookHook hook) {
  const std::lock_guard lock(gHookMutex);
  gLookHook = std::move(hook);
  gHookSet = bool(gLookHook);
}
