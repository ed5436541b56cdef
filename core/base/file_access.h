#pragma once
// Who may read and write a file: its owner, group and permission bits, and
// its POSIX access list as the system keeps it in the extended attribute
// "system.posix_acl_access". A save that cannot give its new file the old
// one's owner or group (a colleague saving another's project) plans here what
// the new file needs so that everybody has exactly the rights they had:
// named entries for the old owner and the old group, the new owning group
// held to what it had before, every entry held to what the old mask let it
// have, so that widening the mask gives nobody more. Entries that change
// nobody's rights are left out where the file had no list, so that a plain
// file stays plain when nothing would change.
//
// The access list is read and written in the kernel's own format (a version
// word, then tag, permissions and id per entry, little endian), the one the
// attribute has on every file system that keeps such lists; no library is
// needed for it.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

struct TAclEntry {
  uint16_t tag;   // one of the kAcl tags below
  uint16_t perm;  // 4 read, 2 write, 1 execute
  uint32_t id;    // the user or group of a named entry; kAclNoId otherwise
  bool operator==(const TAclEntry&) const = default;
};
enum : uint16_t {
  kAclUserObj = 0x01,
  kAclUser = 0x02,
  kAclGroupObj = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};
inline constexpr uint32_t kAclNoId = 0xffffffffu;
inline constexpr char kAccessAclName[] = "system.posix_acl_access";

using TAcl = std::vector<TAclEntry>;

// The entries of an attribute value, sorted; false for a value that is not
// an access list of the known format.
bool ParseAcl(const QByteArray& value, TAcl* acl);
// The attribute value of `acl` (sorted, one entry per user or group).
QByteArray EncodeAcl(TAcl acl);
// The three entries a plain permission mode stands for.
TAcl AclOfMode(mode_t mode);

// What a new file owned by another user or group than the old one gets.
struct TAccessPlan {
  mode_t mode = 0;  // the whole mode, special bits included
  QByteArray acl;   // the access list to set; empty: none
  // Where the file system takes no access list: the mode that gives
  // everybody what they had, unless somebody would lose (or gain) what a
  // named entry gave; those are named here ("пользователь alice").
  mode_t modeWithoutAcl = 0;
  QStringList losers;
};

// The plan for a new file owned by `newOwner`:`newGroup` that replaces one
// owned by `oldOwner`:`oldGroup` with `oldMode` and the access list `oldAcl`
// (empty where it had none). With the same owner and group, the old mode and
// list as they were. False for an access list of an unknown format.
bool PlanAccess(uid_t oldOwner, gid_t oldGroup, mode_t oldMode, const QByteArray& oldAcl, uid_t newOwner,
                gid_t newGroup, TAccessPlan* plan);

// "пользователь alice" / "группа teachers", or the number where the system
// has no name for it.
QString UserLabel(uid_t uid);
QString GroupLabel(gid_t gid);
