#pragma once
// Working on files as another user, for the tests of files shared between
// users (root only).

#include <grp.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace albumora::test {

// Works on files as another user with the given groups, within this thread,
// for the lifetime of the object: only the file system's view of who is
// asking changes, so root can switch back. The system takes away root's
// rights over files meanwhile (giving files away, setting the setgid bit of
// another group, passing permissions).
class TFileUser {
 public:
  TFileUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    fOldGroups.resize(size_t(std::max(0, ::getgroups(0, nullptr))));
    fOldGroups.resize(size_t(std::max(0, ::getgroups(int(fOldGroups.size()), fOldGroups.data()))));
    fSet = ::setgroups(groups.size(), groups.data()) == 0;
    ::setfsgid(gid);
    ::setfsuid(uid);
    fSet = fSet && uid_t(::setfsuid(uid_t(-1))) == uid && gid_t(::setfsgid(gid_t(-1))) == gid;
  }
  ~TFileUser() {
    ::setfsuid(0);
    ::setfsgid(0);
    ::setgroups(fOldGroups.size(), fOldGroups.data());
  }
  bool Set() const { return fSet; }

 private:
  std::vector<gid_t> fOldGroups;
  bool fSet = false;
};

// A folder `name` in `dir`, owned by `owner` and `group` with `mode`, for
// files shared between users; `dir` is opened to everybody so that the others
// can reach it. Empty when it cannot be made.
inline QString MakeSharedFolder(const QTemporaryDir& dir, const char* name, uid_t owner, gid_t group, mode_t mode) {
  const QString folder = dir.filePath(QString::fromLatin1(name));
  const QByteArray folderName = QFile::encodeName(folder);
  if (::chmod(QFile::encodeName(dir.path()).constData(), 0755) != 0 || ::mkdir(folderName.constData(), 0700) != 0 ||
      ::chown(folderName.constData(), owner, group) != 0 || ::chmod(folderName.constData(), mode) != 0)
    return QString();
  return folder;
}

}  // namespace albumora::test
